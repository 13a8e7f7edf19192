/*
 * Passes pick, camera, resize and notice requests to the platform and loads images into texture
 * widgets. A pick is split in two: the opening call stores the script callback, and OnPickFinish
 * later hands it the file name. A widget load runs as a coroutine that waits for the transfer,
 * decodes the answer and, for file addresses, falls back to reading the disk directly. Requests to
 * the platform that carry several values travel as compact JSON text.
 */
#include "platform/ImagePicker.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/render/Jpeg.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/task/Task.h"
#include "net/HttpAccessor.h"
#include "platform/PlatformSDK.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"

namespace wc {

std::unique_ptr<ImagePicker> ImagePicker::mInstance;

namespace {

std::string Compact(const nlohmann::ordered_json& j) {
    // An indent of -1 keeps the text on one line. The replace handler puts a replacement character
    // where a string is not valid UTF-8; the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Tries the texture's own loader first and falls back to the separate JPEG decoder only when the
// bytes look like a JPEG. Null stands for empty input and for bytes that neither way can read.
std::shared_ptr<engine::Texture2D> TextureFromBytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    if (texture->LoadImage(bytes)) return texture;
    if (!engine::LooksLikeJpeg(bytes)) return nullptr;
    engine::DecodedImage image;
    std::string error;
    if (!engine::DecodeJpeg(bytes, image, error)) return nullptr;
    // The raw pixels go into a new texture made at the decoded size, since the first one was made
    // as 1 by 1.
    texture = std::make_shared<engine::Texture2D>(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!texture->LoadRawTextureData(image.rgba)) return nullptr;
    texture->Apply(false, false);
    return texture;
}

constexpr std::string_view kFileScheme = "file://";

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// references could dangle by then.
engine::Task LoadTask(std::string path, ImagePicker::TextureTarget target, LuaFunctionPtr callback,
                      bool withCallback) {
    // The result is shared between the handler and the coroutine, so the handler still has a valid
    // place to write if the coroutine is gone before the answer comes.
    auto result = std::make_shared<std::optional<HttpTransferResult>>();
    HttpTransfer transfer;
    transfer.url = path;
    HttpAccessor::GetInstance().Send(std::move(transfer), [result](const HttpTransferResult& r) { *result = r; });
    // A named awaiter: a lambda temporary inside the co_await expression is
    // destroyed twice by this compiler.
    engine::WaitUntil answered{[result] { return result->has_value(); }};
    co_await answered;
    const HttpTransferResult& r = **result;
    std::shared_ptr<engine::Texture2D> texture;
    if (r.outcome == HttpOutcome::Success) texture = TextureFromBytes(r.body);
    if (!texture) {
        ZLog::Log("ReadFileByWWW {0} error, use ReadFileByPath", std::string(AddressWithoutQuery(path)));
        std::shared_ptr<engine::Texture2D> local;
        if (path.starts_with(kFileScheme)) local = ImagePicker::ReadFileByPath(path.substr(kFileScheme.size()));
        if (local) {
            // The widget may have been destroyed during the wait, so it is asked again right
            // before the texture is handed over.
            if (target.alive && target.alive() && target.replace) target.replace(local);
        } else {
            ZLog::Log("DownLoadFile error : {0} url : {1}", r.error.empty() ? std::string("no image") : r.error,
                      std::string(AddressWithoutQuery(path)));
        }
        // The callback runs only for a texture taken from the answer. On this path it is dropped
        // uncalled, even when the local file has filled the widget.
        if (withCallback) callback.reset();
        co_return;
    }
    // With the widget gone, the loaded texture is dropped and the callback is not called.
    if (!target.alive || !target.alive()) co_return;
    if (target.replace) target.replace(texture);
    if (withCallback && callback && !IsNull(callback)) callback->Call();
    callback.reset();
}

}  // namespace

ImagePicker& ImagePicker::GetInstance() {
    if (!mInstance) mInstance = std::make_unique<ImagePicker>();
    return *mInstance;
}

void ImagePicker::DestroyInstance() { mInstance.reset(); }

bool ImagePicker::OpenPhotoLibrary(LuaFunctionPtr callback) {
    ZLog::Log(">>>>>>>>>>>>> OpenPhotoLibrary");
    // Library and camera share this one slot, so a new request replaces the callback of the one
    // before. It is stored before the platform is called, so that an answer arriving during that
    // call would find it.
    mCallback = std::move(callback);
    PlatformSDK::GetInstance().CallPlatformFunc("OpenPhotoLibrary", "", "");
    return true;
}

bool ImagePicker::OpenCamera(LuaFunctionPtr callback) {
    ZLog::Log(">>>>>>>>>>>>> OpenCamera");
    mCallback = std::move(callback);
    PlatformSDK::GetInstance().CallPlatformFunc("OpenCamera", "", "");
    return true;
}

// A missing name and an empty one both mean that nothing was picked: the script gets (false, ""),
// otherwise (true, name). The call goes through a local copy of the handle, so a callback that
// opens the picker again can replace mCallback while it runs.
void ImagePicker::OnPickFinish(const std::optional<std::string>& file) {
    const std::string name = file.value_or("");
    ZLog::Log(">>>>>>>>>>>>> OnPickFinish -> {0}", name);
    if (!mCallback || IsNull(mCallback)) {
        ZLog::Log(">>>>on pickfinish failed...");
        return;
    }
    // The callback stays stored for the next pick.
    LuaFunctionPtr callback = mCallback;
    if (name.empty()) {
        ZLog::Log(">>>> file_name is nil");
        callback->Call(false, name);
    } else {
        ZLog::Log(">>>> file_name is not nil");
        callback->Call(true, name);
    }
}

// The numbers are sent as strings, so a width of 256 becomes "256". The ordered JSON type keeps
// the keys as inserted here, where the plain one would sort them.
std::string ImagePicker::ResizeRequest(const std::string& srcPath, const std::string& destPath, int width, int height,
                                       int quality) {
    nlohmann::ordered_json j;
    j["src_jpeg_file_path"] = srcPath;
    j["dest_jpeg_file_path"] = destPath;
    j["width"] = std::to_string(width);
    j["height"] = std::to_string(height);
    j["quality"] = std::to_string(quality);
    return Compact(j);
}

bool ImagePicker::ResizeJpegImage(const std::string& src_file, const std::string& dest_file, int width, int height,
                                  int quality) {
    // No separator is put between the folder and the names.
    const std::string src = getTempPath() + src_file;
    // A folder /cache and the name a.jpg give /cachea.jpg, so the name must bring its own slash
    // unless the folder ends in one.
    const std::string dest = getTempPath() + dest_file;
    ZLog::Log("ResizeJpegImage-- src_file_path = {0}", src);
    ZLog::Log("ResizeJpegImage-- dest_file_path = {0}", dest);
    PlatformSDK::GetInstance().CallPlatformFunc("ResizeJpegImage", ResizeRequest(src, dest, width, height, quality),
                                                "");
    // True says only that the request was handed over; it tells nothing about the resized file.
    return true;
}

std::shared_ptr<engine::Texture2D> ImagePicker::ReadFileByPath(const std::string& path) {
    std::error_code ec;
    // A missing path, a folder and a failed query all give null here, without an exception.
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return TextureFromBytes(bytes);
}

void ImagePicker::Load(const std::string& path, TextureTarget target, LuaFunctionPtr callback, bool withCallback) {
    engine::Task task = LoadTask(path, std::move(target), std::move(callback), withCallback);
    // A start function set in ResCommon takes precedence; the engine's own task runner serves when
    // there is none.
    if (ResCommon::instance().startCoroutineFunc)
        ResCommon::instance().startCoroutineFunc(std::move(task));
    else
        engine::Tasks::Start(std::move(task));
}

void ImagePicker::ReadFileByWWW(const std::string& path, TextureTarget target) {
    Load(path, std::move(target), nullptr, false);
}

void ImagePicker::ReadFileByWWWCallback(const std::string& path, TextureTarget target, LuaFunctionPtr callback) {
    Load(path, std::move(target), std::move(callback), true);
}

std::string ImagePicker::getTempPath() { return Util::m_temporary_cache_path; }

// ---------------------------------------------------------------- notices

std::string NoticePush::NotificationRequest(int id, int delayMinutes, const std::string& title,
                                            const std::string& content, int periodMinutes) {
    // As in ResizeRequest the numbers travel as strings: a period of 1440 minutes is sent as
    // "1440".
    nlohmann::ordered_json j;
    j["idx"] = std::to_string(id);
    j["delayMinutes"] = std::to_string(delayMinutes);
    j["title"] = title;
    j["content"] = content;
    j["periodMinutes"] = std::to_string(periodMinutes);
    return Compact(j);
}

void NoticePush::scheduleNotification(int id, int delayMinutes, const std::string& title, const std::string& content,
                                      int periodMinutes) {
    // Scheduling is left to the platform, and the caller is not told whether the notice was
    // accepted.
    PlatformSDK::GetInstance().CallPlatformFunc(
        "ScheduleNotification", NotificationRequest(id, delayMinutes, title, content, periodMinutes), "");
}

}  // namespace wc

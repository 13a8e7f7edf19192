/*
 * Moves pictures between the scripts and a web server. An upload turns a texture or a file into
 * bytes, wraps them in a form and sends them once. A download fetches an image, decodes it, writes
 * it again as PNG and tries a second time when the fetch or the decoding fails. Script callbacks
 * are first wrapped as plain Reply functions, so the script forms and the host forms share the
 * same path. Parameters are read when a transfer starts, so SetParams has to come before it.
 */
#include "net/UploadFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/render/Jpeg.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "resource/FileHelperEx.h"
#include "script/LuaFunction.h"

namespace wc {
namespace {

namespace fs = std::filesystem;

// A script callback as a reply: (true, text) for an upload, (true) for a
// download, (false, error) for a failed download. A released callback is
// none.
UploadFile::Reply ScriptReply(const LuaFunctionPtr& fn, bool download) {
    // Without a callback the result is an empty Reply, which the callers test before they use it.
    // The handle is asked again inside the lambda, because the script state may go away while the
    // transfer runs.
    if (!fn) return {};
    return [fn, download](bool ok, const std::string& text) {
        if (IsNull(fn)) return;
        if (ok && download)
            fn->Call(true);
        else
            fn->Call(ok, text);
    };
}

// Forgets the object's callback once its transfer has used it, unless a
// later transfer has put another one there.
void Release(LuaFunctionPtr& field, const LuaFunctionPtr& used) {
    // If download A is followed by download B with another callback, the field holds B when A
    // ends; the comparison fails and B stays.
    if (field && field == used) field.reset();
}

// The full path of a download target: a relative path below the writable
// folder, an absolute one only when it lies inside it. Empty when refused.
std::string WritableTarget(const std::string& path) {
    const std::string root = Util::m_persistent_data_path;
    if (path.empty() || root.empty()) return {};
    const fs::path p(path);
    if (p.is_relative()) return Util::JoinRootPath(root + "/", path);
    const fs::path normal = p.lexically_normal();
    const fs::path base = fs::path(root).lexically_normal();
    // With the root /data/app, the path /data/app/img/a.png gives img/a.png and passes, while
    // /data/app/../x is first normalised to /data/x, gives ../x and is refused. Without the
    // normalising step the second path would still seem to lie below the root.
    const auto rel = normal.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") {
        ZLog::LogError("Path refused, it leaves its root: {0}", path);
        return {};
    }
    return normal.string();
}

// The leading bytes choose the decoder, not the address or a declared content type. Bytes that
// match neither format come back as an error text, which FinishDownload treats like a failed
// transfer.
bool DecodeImage(const std::vector<std::uint8_t>& body, engine::DecodedImage& image, std::string& error) {
    if (engine::LooksLikeJpeg(body)) return engine::DecodeJpeg(body, image, error);
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first, since std::equal would read past the end of a body shorter than
    // the signature.
    if (body.size() >= 8 && std::equal(kPng, kPng + 8, body.begin())) return engine::DecodePng(body, image, error);
    error = "the answer holds no PNG or JPEG image";
    return false;
}

}  // namespace

void UploadFile::SetParams(const std::string& key, const std::string& value) {
    try {
        // An exception from Set ends here as a log line, so the calling script goes on without
        // being told.
        m_params_list.Set(key, value);
    } catch (const std::exception& e) {
        ZLog::LogError("{0}", e.what());
    }
}

std::vector<HttpFormPart> UploadFile::BuildForm(std::vector<std::uint8_t> data) const {
    std::vector<HttpFormPart> parts;
    for (const auto& [k, v] : m_params_list.Items()) parts.push_back(HttpFormPart{k, v, {}, {}, {}});
    // The picture comes last, under a fixed field name, file name and type. A file upload gets the
    // same labels whatever the file holds.
    parts.push_back(HttpFormPart{"myFile", {}, "head.jpg", "image/jpg", std::move(data)});
    return parts;
}

// The script forms: the object names the callback of the last upload
// started, until that upload has used it.
UploadFile::Reply UploadFile::ScriptUpload(LuaFunctionPtr callBack) {
    auto reply = ScriptReply(callBack, false);
    // The weak pointer lets the object go while its upload is still running. The reply still
    // reaches the script then; only the clearing of the field is skipped.
    std::weak_ptr<UploadFile> self = weak_from_this();
    return [self, callBack, reply](bool ok, const std::string& text) {
        if (reply) reply(ok, text);
        if (auto me = self.lock()) Release(me->UploadCallback, callBack);
    };
}

void UploadFile::StartUploadFile(const std::string& url, const engine::Texture2D* texture, LuaFunctionPtr callBack) {
    // The field changes only after a successful start, so a refused texture leaves the callback of
    // the earlier upload in place.
    if (StartUploadFile(url, texture, ScriptUpload(callBack))) UploadCallback = callBack;
}

void UploadFile::StartUploadFile(const std::string& url, const std::string& fileName, LuaFunctionPtr callBack) {
    if (StartUploadFile(url, fileName, ScriptUpload(callBack))) UploadCallback = callBack;
}

bool UploadFile::StartUploadFile(const std::string& url, const engine::Texture2D* texture, Reply callBack) {
    if (!texture || !texture->isReadable() || texture->GetRawTextureData().empty()) {
        ZLog::LogWarning("StartUploadFile failed, texture is null or not readable. texture = {0}",
                         texture ? texture->name() : std::string("null"));
        return false;
    }
    // The form names the picture a JPEG: it is sent as one.
    const int w = texture->width();
    const int h = texture->height();
    // Four bytes per pixel, R, G, B, A. The cast comes first so that the product is computed in
    // size_t and not in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color32 c = texture->GetPixel32(x, y);
            // Rows follow each other without padding: at width 100, pixel (5, 2) starts at (2 *
            // 100 + 5) * 4 = 820.
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::vector<std::uint8_t> jpeg = engine::EncodeJpeg(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), rgba);
    if (jpeg.empty()) {
        ZLog::LogWarning("StartUploadFile failed, texture is null or not readable. texture = {0}", texture->name());
        return false;
    }
    Upload(url, std::move(jpeg), std::move(callBack));
    return true;
}

bool UploadFile::StartUploadFile(const std::string& url, const std::string& fileName, Reply callBack) {
    std::error_code ec;
    // The error_code form reports trouble as false instead of throwing, so a missing file and a
    // folder both end here.
    if (!fs::is_regular_file(fileName, ec)) {
        ZLog::Log("Warning file:{0} is null", fileName);
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        ZLog::Log("Warning file:{0} is null", fileName);
        return false;
    }
    Upload(url, std::move(data), std::move(callBack));
    return true;
}

void UploadFile::Upload(const std::string& url, std::vector<std::uint8_t> data, Reply reply) {
    HttpTransfer t;
    t.url = url;
    t.post = true;
    t.body = HttpTransfer::Body::Multipart;
    t.parts = BuildForm(std::move(data));
    HttpAccessor::GetInstance().Send(std::move(t), [reply](const HttpTransferResult& r) {
        // A completed transfer with a status of 400 or more counts as failed too. A failure ends
        // with the log line and the reply is not called.
        if (r.outcome != HttpOutcome::Success || r.status >= 400) {
            ZLog::Log("UploadFile error : {0}", r.error);
            return;
        }
        if (reply) reply(true, DecodeUtf8(std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size())));
    });
}

void UploadFile::StartDownLoadFile(const std::string& url, LuaFunctionPtr callback, const std::string& downLoadPath) {
    DownloadCallback = callback;
    auto reply = ScriptReply(callback, true);
    // The lambda owns the object until the download has ended, its second try included.
    // shared_from_this needs an object already held by a shared_ptr, which Create provides.
    auto self = shared_from_this();
    StartDownLoadFile(
        url,
        [self, callback, reply](bool ok, const std::string& text) {
            if (reply) reply(ok, text);
            Release(self->DownloadCallback, callback);
        },
        downLoadPath);
}

void UploadFile::StartDownLoadFile(const std::string& url, Reply callback, const std::string& downLoadPath) {
    DownloadPath = downLoadPath;
    // The parameters become part of the address here, once, so the second try sends the same
    // query. DownloadPath only records the latest target; the transfer carries its own copy.
    Download(AppendQuery(url, m_params_list), downLoadPath, std::move(callback), true);
}

// The address and the path are taken by value: a second try passes strings that belong to the
// first try's handler, and the new handler needs its own.
void UploadFile::Download(std::string url, std::string path, Reply reply, bool retry) {
    HttpTransfer t;
    t.url = url;
    auto self = shared_from_this();
    HttpAccessor::GetInstance().Send(std::move(t), [self, url, path, reply, retry](const HttpTransferResult& r) {
        self->FinishDownload(url, path, r, reply, retry);
    });
}

void UploadFile::FinishDownload(const std::string& url, const std::string& path, const HttpTransferResult& r,
                                Reply reply, bool retry) {
    // The query holds the object's parameters, so the log lines show the address without it.
    const std::string shownUrl(AddressWithoutQuery(url));
    std::string error = r.error;
    engine::DecodedImage image;
    bool ok = r.outcome == HttpOutcome::Success && r.status < 400;
    // An answer that arrives well but holds no image, such as an HTML page with status 200,
    // becomes a failure here and gets the second try.
    if (ok && !DecodeImage(r.body, image, error)) ok = false;
    if (ok) {
        const std::string target = WritableTarget(path);
        std::vector<std::uint8_t> png;
        // The pixels are encoded again even if the answer was already a PNG, so the target is
        // written as PNG for a JPEG answer as well.
        if (!target.empty()) png = engine::EncodePng(image.width, image.height, image.rgba);
        if (target.empty() || png.empty() || !FileHelperEx::WriteFile(png, target, false)) {
            // Where it cannot be written, another try would not help.
            error = target.empty() ? "the target path is refused: " + path : "the image could not be written: " + path;
            ZLog::LogError("DownLoadFile error : {0}  url : {1}", error, shownUrl);
            if (reply) reply(false, error);
            return;
        }
        // Success is reported through Later and not from inside this handler, whereas the failure
        // replies are called directly.
        HttpAccessor::GetInstance().Later([path, reply] {
            ZLog::Log("Do callback when LoadData for {0} success", path);
            if (reply) reply(true, std::string());
        });
        return;
    }
    ZLog::Log("DownLoadFile error : {0}  url : {1}", error, shownUrl);
    if (retry) {
        ZLog::Log("DownLoadFile failed will try again; error : {0}  url : {1}", error, shownUrl);
        // Passing false ends the chain: if this try fails as well, FinishDownload goes on to the
        // final error reply.
        Download(url, path, std::move(reply), false);
        return;
    }
    ZLog::Log("Try download file again still failed; error : {0}  url : {1}", error, shownUrl);
    if (reply) reply(false, error);
}

}  // namespace wc

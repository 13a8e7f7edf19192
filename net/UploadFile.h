#pragma once
// Image transfers of the scripts: an upload of a picture (a texture or a
// file) as a multipart form after the object's parameters, and a download of
// a PNG or JPEG image into a PNG file below the writable folder.
//
// Each transfer keeps its own callback and target: two at once on one
// object never cross. The object's fields name the last ones started.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/HttpAccessor.h"
#include "script/LuaValue.h"

namespace engine {
class Texture2D;
}

namespace wc {

class UploadFile : public std::enable_shared_from_this<UploadFile> {
public:
    // (success, text): an upload's answer body, a download's error text.
    using Reply = std::function<void(bool ok, const std::string& text)>;

    static std::shared_ptr<UploadFile> Create() { return std::shared_ptr<UploadFile>(new UploadFile()); }

    void SetParams(const std::string& key, const std::string& value);

    // Uploads the texture's pixels as a JPEG image; a missing or unreadable
    // texture is a warning and starts nothing.
    void StartUploadFile(const std::string& url, const engine::Texture2D* texture, LuaFunctionPtr callBack);
    // The host forms answer whether the upload was started.
    bool StartUploadFile(const std::string& url, const engine::Texture2D* texture, Reply callBack);
    // Uploads the file's bytes; a missing file is a warning and starts nothing.
    void StartUploadFile(const std::string& url, const std::string& fileName, LuaFunctionPtr callBack);
    bool StartUploadFile(const std::string& url, const std::string& fileName, Reply callBack);
    // Downloads an image into downLoadPath (below the writable folder; a
    // relative path is taken from there), tried twice at most.
    void StartDownLoadFile(const std::string& url, LuaFunctionPtr callback, const std::string& downLoadPath);
    void StartDownLoadFile(const std::string& url, Reply callback, const std::string& downLoadPath);

    // The multipart form of an upload of data (tests read it).
    std::vector<HttpFormPart> BuildForm(std::vector<std::uint8_t> data) const;

    HttpParams m_params_list;
    LuaFunctionPtr UploadCallback;
    LuaFunctionPtr DownloadCallback;
    std::string DownloadPath;

private:
    UploadFile() = default;
    Reply ScriptUpload(LuaFunctionPtr callBack);
    void Upload(const std::string& url, std::vector<std::uint8_t> data, Reply reply);
    void Download(std::string url, std::string path, Reply reply, bool retry);
    void FinishDownload(const std::string& url, const std::string& path, const HttpTransferResult& r, Reply reply,
                        bool retry);
};

}  // namespace wc

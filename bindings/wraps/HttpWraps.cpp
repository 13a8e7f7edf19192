// The script face of the HTTP layer: the request builder and the image
// transfers. Thin tables: every rule lives in net/.
#include <memory>
#include <string>

#include "bindings/wraps/Wraps.h"
#include "engine/render/Texture.h"
#include "net/HttpManager.h"
#include "net/UploadFile.h"

namespace wc::bind {
namespace {

// Builds through the class's own Create rather than make_shared, and the script shares ownership
// of the result.
std::shared_ptr<HttpManager> HmNew() { return HttpManager::Create(); }
// Gives scripts the no-argument form of the request and returns nothing to them.
void HmAsyncHttpRequest(HttpManager& m) { m.AsyncHttpRequest(); }

std::shared_ptr<UploadFile> UfNew() { return UploadFile::Create(); }
// Shares the script name StartUploadFile with UfUploadFileName; the second argument, a texture or
// a file name string, tells them apart. The texture pointer is passed on unchanged.
void UfUploadTexture(UploadFile& u, const std::string& url, const engine::Texture2D* texture, LuaFunctionPtr fn) {
    u.StartUploadFile(url, texture, std::move(fn));
}
void UfUploadFileName(UploadFile& u, const std::string& url, const std::string& fileName, LuaFunctionPtr fn) {
    u.StartUploadFile(url, fileName, std::move(fn));
}
// The callback comes before the path here, whereas both uploads take it last, so arguments cannot
// be copied from one call to the other.
void UfDownload(UploadFile& u, const std::string& url, LuaFunctionPtr fn, const std::string& path) {
    u.StartDownLoadFile(url, std::move(fn), path);
}

}  // namespace

// A script constructs the manager, fills in the address, parameters and callback through the
// setters, then starts one of the two requests on that same object.
ClassReg HttpManagerWrap() {
    using H = HttpManager;
    LuaType::Declare<H>("HttpManager");
    return {LuaType::Of<H>(), LuaType::Root(), "HttpManager", false,
            {
                Fn<H, "SetConnectTimeOut", &H::SetConnectTimeOut>(),
                Fn<H, "SetUrl", &H::SetUrl>(),
                Fn<H, "SetRetryCount", &H::SetRetryCount>(),
                Fn<H, "SetIsPost", &H::SetIsPost>(),
                Fn<H, "SetCallBackFunc", &H::SetCallBackFunc>(),
                Fn<H, "SetLoadPriority", &H::SetLoadPriority>(),
                Fn<H, "SetParams", &H::SetParams>(),
                Fn<H, "SetHeadParams", &H::SetHeadParams>(),
                Fn<H, "AsyncHttpGetRequest", &H::AsyncHttpGetRequest>(),
                Fn<H, "AsyncHttpRequest", &HmAsyncHttpRequest>(),
                Ctor<H, &HmNew>(),
                ToStringFn(),
                ClassTypeEntry<H>(),
            }};
}

// Uploads and downloads start from the same object, and each start call carries its own address
// and callback, so only SetParams is separate setup.
ClassReg UploadFileWrap() {
    using U = UploadFile;
    LuaType::Declare<U>("UploadFile");
    return {LuaType::Of<U>(), LuaType::Root(), "UploadFile", false,
            {
                Fn<U, "SetParams", &U::SetParams>(),
                Fn<U, "StartUploadFile", &UfUploadTexture, &UfUploadFileName>(),
                Fn<U, "StartDownLoadFile", &UfDownload>(),
                Ctor<U, &UfNew>(),
                ToStringFn(),
                ClassTypeEntry<U>(),
            }};
}

}  // namespace wc::bind

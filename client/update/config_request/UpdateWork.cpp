/*
 * Builds the update's download manager, unzipper and three state bodies, hooks the bodies into the
 * controller's states as raw pointers, and unhooks them before the objects are destroyed.
 */
#include "client/update/config_request/UpdateWork.h"

#include "client/update/UpdateControllerEx.h"

namespace wc {

UpdateWork::UpdateWork(UpdateControllerEx& controller, ResService& service, std::function<lua_State*()> lua,
                       DownloadManager::Clock clock)
    : controller_(controller),
      downloads_(std::make_unique<DownloadManager>(service, std::move(clock))),
      unzipper_(std::make_unique<ZipLoader>(service)),
      request_(std::make_unique<ConfigRequestWork>(controller, service, *downloads_, std::move(lua))),
      download_(std::make_unique<FileDownloadWork>(controller, service, *downloads_)),
      extract_(std::make_unique<FileExtractWork>(controller, *unzipper_)) {
    // Asked at call time, so a LoginMode changed later in the request's env is seen.
    download_->loginMode = [this] { return request_->env.LoginMode; };
    // A controller may lack a state, which is then skipped; ownership of the bodies stays here.
    if (controller_.m_config_request) controller_.m_config_request->body = request_.get();
    if (controller_.m_file_download) controller_.m_file_download->body = download_.get();
    if (controller_.m_file_extract) controller_.m_file_extract->body = extract_.get();
}

// Only a body that is still ours is cleared, so one installed since by someone else stays. The
// controller must still exist here.
UpdateWork::~UpdateWork() {
    if (controller_.m_config_request && controller_.m_config_request->body == request_.get())
        controller_.m_config_request->body = nullptr;
    if (controller_.m_file_download && controller_.m_file_download->body == download_.get())
        controller_.m_file_download->body = nullptr;
    if (controller_.m_file_extract && controller_.m_file_extract->body == extract_.get())
        controller_.m_file_extract->body = nullptr;
}

}  // namespace wc

#pragma once
// Everything the hot update's request, download and extraction states need,
// made together and installed into a controller: the batch download, the
// pack unzipper and the three states' work. The driver keeps one of these
// for as long as the controller runs; destroying it takes the work out of
// the controller again.
#include <functional>
#include <memory>

#include "client/update/config_request/ConfigRequestWork.h"
#include "client/update/download/DownloadManager.h"
#include "client/update/download/UpdateDownloadStates.h"
#include "client/update/download/ZipLoader.h"

namespace wc {

class UpdateControllerEx;
class ResService;

class UpdateWork {
public:
    // lua answers the Lua state the reply's script part runs in; clock the
    // engine time in seconds (a steady clock when none is given).
    UpdateWork(UpdateControllerEx& controller, ResService& service, std::function<lua_State*()> lua,
               DownloadManager::Clock clock = nullptr);
    ~UpdateWork();
    UpdateWork(const UpdateWork&) = delete;
    UpdateWork& operator=(const UpdateWork&) = delete;

    ConfigRequestEnv& Env() { return request_->env; }
    ConfigRequestWork& Request() { return *request_; }
    DownloadManager& Downloads() { return *downloads_; }
    FileDownloadWork& Download() { return *download_; }
    ZipLoader& Unzipper() { return *unzipper_; }

private:
    UpdateControllerEx& controller_;
    std::unique_ptr<DownloadManager> downloads_;
    std::unique_ptr<ZipLoader> unzipper_;
    std::unique_ptr<ConfigRequestWork> request_;
    std::unique_ptr<FileDownloadWork> download_;
    std::unique_ptr<FileExtractWork> extract_;
};

}  // namespace wc

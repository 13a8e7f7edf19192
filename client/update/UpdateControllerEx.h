#pragma once
// The hot-update controller: one state machine with the sink "update_main"
// and seven states, walked ShowLoadingPanel -> FirstTimeGame ->
// ConfigRequest -> (FileDownload -> (FileExtract ->)) UpdateFinish, with
// UpdateError reachable from every state. It brings the installed resources
// and script packages up to date before the scripts start, and again when
// the platform asks for a fresh update while the game runs.
//
// Main thread only.
#include <typeinfo>

#include "core/util/RequiredHooks.h"
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/statemachine/GameStateMachine.h"
#include "client/update/LoadingError.h"
#include "client/update/UpdateLoadView.h"
#include "client/update/UpdateStates.h"

namespace wc {

class ResService;

class UpdateControllerEx {
public:
    static UpdateControllerEx& GetInstance();
    // Drops the instance (tests); the next GetInstance starts afresh.
    static void DestroyInstance();
    // The [required] fields of the instance's hooks, each with its
    // still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Over the process-wide resource service.
    UpdateControllerEx();
    // Over the resource service its owner gives it; the service outlives
    // the controller.
    explicit UpdateControllerEx(ResService& resources);
    ~UpdateControllerEx();
    UpdateControllerEx(const UpdateControllerEx&) = delete;
    UpdateControllerEx& operator=(const UpdateControllerEx&) = delete;

    void Init();
    void ToShowPanel();
    void ToFirstTimeGame();
    void ToConfigRequest();
    void ToFileDownload(std::any downloadList, int fileType);
    void SetZipFileList(std::vector<std::string> zip_file_list);
    void ToFileExtract();
    void ToUpdateFinish();
    void ToUpdateError(LoadingError error);
    bool IsUpdateError();
    void Update(float deltaTime);

    // Restart after an error: reset the resource service and go to
    // "FirstTimeGame".
    void RestartResUpdate();
    // The application regained (true) or lost focus; a regained focus
    // restarts the update while the error state is current.
    void OnApplicationFocus(bool focus);
    // The configuration request took a reply this run: only then does the
    // finish state commit the remote version.
    void MarkConfigReplyTaken() { m_config_reply_taken = true; }
    bool ConfigReplyTaken() const { return m_config_reply_taken; }

    // What goes up to the driver, installed in place (the driver, tests).
    // Everything below the update (the resource service with its download
    // queue, the script package loader, the writable files, the loading
    // panel) is called directly.
    struct Hooks {
        // The driver's Reload: reopen the script packages, start or reconnect
        // the scripts. The default starts them through the script start-up
        // itself (the first reload is the first start, every later one a
        // reconnect).
        std::function<void()> Reload;  // [required]
    } hooks;
    // The loading panel, called directly.
    UpdateLoadView LoadPanel() { return {}; }
    // The resource service the update brings up to date; its global version
    // is the configuration's local resource version, its local level the
    // full-package flag. Its update database, its reset and its download
    // queue are the update's too.
    ResService& Service() { return *service_; }

    // Whether the device reaches the content: the configured content root,
    // or the configuration service until a reply names the root.
    static bool IsContentReachable();

    // A text of "LoadingModule", else its built-in default.
    std::string LoadingText(const std::string& key, const std::string& defaultText);

    StateMachine::GameStateMachine* Machine() { return m_state_machine.get(); }
    // The name of the current state of "update_main" (empty for none).
    std::string CurrentStateName();

    static inline std::unique_ptr<UpdateControllerEx> mInstance;
    bool m_is_inited = false;
    bool isUpdateFinish = false;
    std::unique_ptr<StateMachine::GameStateMachine> m_state_machine;
    std::unique_ptr<ShowLoadingPanelState> m_show_loading_panel;
    std::unique_ptr<FirstTimeGameState> m_first_time_game;
    std::unique_ptr<ConfigRequestState> m_config_request;
    std::unique_ptr<FileDownloadState> m_file_download;
    std::unique_ptr<FileExtractState> m_file_extract;
    std::unique_ptr<UpdateFinishState> m_update_finish;
    std::unique_ptr<UpdateErrorState> m_update_error;
    std::string m_main_sink_name;
    bool bHasUpdate = false;

private:
    friend class FirstTimeGameState;
    ResService* service_;
    const std::type_info* defaultReload_ = nullptr;
    void Force(const char* stateName);

    bool m_config_reply_taken = false;
    // "FirstTimeGame" has done its records in this run of the update.
    bool m_first_time_done = false;
};

}  // namespace wc

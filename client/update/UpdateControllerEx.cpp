/*
 * Drives the hot update as a one-sink state machine whose states call back into listener objects
 * owned by this controller. Init builds the machine and must come before the To... methods, which
 * otherwise have no machine to act on. ToShowPanel begins a run, the other To... methods force the
 * later steps, and Update ticks the current state until isUpdateFinish is set. After an error,
 * RestartResUpdate resets the resource service and goes back to FirstTimeGame.
 */
#include "client/update/UpdateControllerEx.h"

#include "client/reload/ScriptStartup.h"
#include "client/config/ClientInfo.h"
#include "core/log/ZLog.h"
#include "native/activity/HostActivity.h"
#include "platform/WDevice.h"
#include "resource/ResService.h"

namespace wc {

UpdateControllerEx& UpdateControllerEx::GetInstance() {
    if (!mInstance) mInstance = std::make_unique<UpdateControllerEx>();
    return *mInstance;
}

// References from GetInstance dangle after this. The next GetInstance builds a new controller with
// default hooks, which needs Init again.
void UpdateControllerEx::DestroyInstance() { mInstance.reset(); }

UpdateControllerEx::UpdateControllerEx() : UpdateControllerEx(ResService::GetInstance()) {}

UpdateControllerEx::UpdateControllerEx(ResService& resources) : service_(&resources) {
    // Both counters live inside the closure and survive between calls; loadMainLua goes by
    // reference so that the script start can remember that "main.lua" has run.
    hooks.Reload = [this, reloads = 0, loadMainLua = false]() mutable {
        // The first call sees 0 and is a first start; the second sees 1 and counts as a reconnect.
        const bool reconnect = reloads++ > 0;
        ScriptStartup::Request request;
        request.isReConnect = reconnect;
        ScriptStartup::Reload(request, loadMainLua, bHasUpdate);
    };
    // Remembers the type of the default closure, so RequiredHooks can tell whether Reload has been
    // replaced.
    defaultReload_ = &hooks.Reload.target_type();
}

// The check yields true while Reload still holds the default closure. It goes through GetInstance
// and so creates the controller if there is none.
RequiredHookList UpdateControllerEx::RequiredHooks() {
    return {{"UpdateControllerEx::hooks.Reload",
             [] { return GetInstance().hooks.Reload.target_type() == *GetInstance().defaultReload_; }}};
}

UpdateControllerEx::~UpdateControllerEx() {
    // The machine goes first: its states let their listeners go while the
    // listeners still exist.
    m_state_machine.reset();
}

void UpdateControllerEx::Init() {
    ZLog::Log("Init Update StateMachine");
    // On a repeated Init the old machine has to go before the listeners below are replaced, since
    // its states hold plain pointers to them.
    m_state_machine.reset();
    m_state_machine = std::make_unique<StateMachine::GameStateMachine>();
    m_main_sink_name = "update_main";
    m_state_machine->CreateSink(m_main_sink_name);

    // The machine owns the state and the controller owns the listener. The name from StateName()
    // is the one Force must be given to reach that state.
    auto install = [this](UpdateStateBase& listener) {
        StateMachine::StateMachineState* state = m_state_machine->CreateNormalState(listener.StateName(), m_main_sink_name);
        if (state) state->SetCallbackAsCListner(&listener);
        return state;
    };
    m_show_loading_panel = std::make_unique<ShowLoadingPanelState>(*this);
    install(*m_show_loading_panel);
    m_first_time_game = std::make_unique<FirstTimeGameState>(*this);
    install(*m_first_time_game);
    m_config_request = std::make_unique<ConfigRequestState>(*this);
    install(*m_config_request);
    m_file_download = std::make_unique<FileDownloadState>(*this);
    install(*m_file_download);
    m_file_extract = std::make_unique<FileExtractState>(*this);
    install(*m_file_extract);
    m_update_finish = std::make_unique<UpdateFinishState>(*this);
    install(*m_update_finish);
    m_update_error = std::make_unique<UpdateErrorState>(*this);
    // Lets a second error that arrives during UpdateError run the quit and enter callbacks again
    // instead of being refused.
    if (StateMachine::StateMachineState* error = install(*m_update_error)) error->SetStateCanReEnter(true);
    m_is_inited = true;
}

// Does nothing without a machine, and drops the result, so a refused change goes unreported.
void UpdateControllerEx::Force(const char* stateName) {
    if (m_state_machine) m_state_machine->ChangeStateForce(std::string(stateName));
}

void UpdateControllerEx::ToShowPanel() {
    // Update returns early while this is set, so a new run would never be stepped.
    isUpdateFinish = false;
    // A new run: its own reply and its own first-run records.
    m_config_reply_taken = false;
    m_first_time_done = false;
    Force("ShowLoadingPanel");
}

void UpdateControllerEx::ToFirstTimeGame() { Force("FirstTimeGame"); }

void UpdateControllerEx::ToConfigRequest() { Force("ConfigRequest"); }

// The list and type are stored first because Force runs the enter callback before it returns.
void UpdateControllerEx::ToFileDownload(std::any downloadList, int fileType) {
    if (m_file_download) {
        m_file_download->DownloadList = std::move(downloadList);
        m_file_download->fileType = fileType;
    }
    Force("FileDownload");
}

// Call after Init, or the list is dropped, and before ToFileExtract, whose enter callback runs at
// once.
void UpdateControllerEx::SetZipFileList(std::vector<std::string> zip_file_list) {
    if (m_file_extract) m_file_extract->extractList = std::move(zip_file_list);
}

void UpdateControllerEx::ToFileExtract() { Force("FileExtract"); }

void UpdateControllerEx::ToUpdateFinish() {
    // Straight from start-up (the store review skips the request and the
    // download): the first-run and re-install records are still kept, so
    // the next normal start does not take itself for a first start.
    if (m_first_time_game && !m_first_time_done && CurrentStateName() != "UpdateFinish") {
        ZLog::Log("[keypath] update finish without first time game, keep the install records");
        m_first_time_game->DoFirstTimeBookkeeping();
    }
    Force("UpdateFinish");
}

void UpdateControllerEx::ToUpdateError(LoadingError error) {
    // The code is handed over before the change so that it is in place when the enter callback
    // runs.
    if (m_update_error) m_update_error->UpdateError(error);
    Force("UpdateError");
    WDevice::GetInstance().PostUploadLog(m_main_sink_name);
    ZLog::Log("[Key-Path] ToUpdateError , upload log");
}

bool UpdateControllerEx::IsUpdateError() { return m_is_inited && CurrentStateName() == "UpdateError"; }

// Gives an empty string before Init and while no state is current, so callers can compare names
// without a separate check.
std::string UpdateControllerEx::CurrentStateName() {
    if (!m_state_machine) return {};
    return m_state_machine->GetSinkRunState(m_main_sink_name).value_or(std::string());
}

void UpdateControllerEx::Update(float deltaTime) {
    if (isUpdateFinish) return;
    if (m_state_machine) m_state_machine->Update(deltaTime);
}

// The service is reset before the enter callback of FirstTimeGame runs. Unlike ToShowPanel, this
// leaves m_config_reply_taken and m_first_time_done as they are.
void UpdateControllerEx::RestartResUpdate() {
    LoadPanel().OnRestartResUpdate();
    Service().Reset();
    ToFirstTimeGame();
}

// Losing focus, or regaining it outside the error state, changes nothing.
void UpdateControllerEx::OnApplicationFocus(bool focus) {
    if (focus && IsUpdateError()) {
        ZLog::Log("[KeyPath] application focus back, restart resource update");
        RestartResUpdate();
    }
}

// Tests the resource root, or the configuration URL if the root is unset or empty.
bool UpdateControllerEx::IsContentReachable() {
    std::string root = ClientInfo::resRootValue.value_or("");
    if (root.empty()) root = ClientInfo::ConfigUrl.value_or("");
    return native::HostActivity::IsNetworkReachable(root);
}

std::string UpdateControllerEx::LoadingText(const std::string& key, const std::string& defaultText) {
    // Filled with the default first, so that text stands if the lookup leaves it unchanged.
    std::string text = defaultText;
    LoadPanel().ReadLoadingModuleString(key, text);
    return text;
}

}  // namespace wc

#pragma once
// The seven listener objects of the hot update, one per state of the sink
// "update_main". Each logs its enter and quit; the work is in the enter and
// update steps.
#include <any>
#include <string>
#include <vector>

#include "client/statemachine/GameStatePredependency.h"
#include "client/update/LoadingError.h"

namespace wc {

class UpdateControllerEx;

// A listener that knows its state name and its controller.
class UpdateStateBase : public StateMachine::IGameStateListner {
public:
    explicit UpdateStateBase(UpdateControllerEx& owner) : owner_(owner) {}
    virtual const char* StateName() const = 0;
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    void OnStateQuit(StateMachine::StateMachineState* pCurState) override;

protected:
    UpdateControllerEx& owner_;
};

class ShowLoadingPanelState : public UpdateStateBase {
public:
    using UpdateStateBase::UpdateStateBase;
    const char* StateName() const override { return "ShowLoadingPanel"; }
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    void OnStateUpdate(StateMachine::StateMachineState* pCurState, float elapseTime) override;
};

class FirstTimeGameState : public UpdateStateBase {
public:
    using UpdateStateBase::UpdateStateBase;
    const char* StateName() const override { return "FirstTimeGame"; }
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    // The first-run and re-install records; answers the install number to
    // report. Also run on its own by the store-review finish.
    int DoFirstTimeBookkeeping();
};

// A state whose work belongs to a body installed later (the configuration
// request, the download, the extraction): enter, quit and update go to the
// body (not owned); without one, enter and quit are logged as for any state
// and the update does what the state does when nothing can do its work.
class DelegatingUpdateState : public UpdateStateBase {
public:
    using UpdateStateBase::UpdateStateBase;
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    void OnStateQuit(StateMachine::StateMachineState* pCurState) override;
    void OnStateUpdate(StateMachine::StateMachineState* pCurState, float elapseTime) override;
    StateMachine::IGameStateListner* body = nullptr;

protected:
    virtual void UpdateWithoutBody() = 0;
};

// Null body: no configuration service is known, and the first update skips
// the update.
class ConfigRequestState : public DelegatingUpdateState {
public:
    using DelegatingUpdateState::DelegatingUpdateState;
    const char* StateName() const override { return "ConfigRequest"; }

protected:
    void UpdateWithoutBody() override;
};

// Null body: nothing can download, and the first update raises the download
// error.
class FileDownloadState : public DelegatingUpdateState {
public:
    using DelegatingUpdateState::DelegatingUpdateState;
    const char* StateName() const override { return "FileDownload"; }
    // The difference list and its file type, as the configuration request
    // handed them over (the download queue's own list type).
    std::any DownloadList;
    int fileType = 0;

protected:
    void UpdateWithoutBody() override;
};

// Null body: nothing can unpack, and the first update raises the extraction
// error.
class FileExtractState : public DelegatingUpdateState {
public:
    using DelegatingUpdateState::DelegatingUpdateState;
    const char* StateName() const override { return "FileExtract"; }
    std::vector<std::string> extractList;

protected:
    void UpdateWithoutBody() override;
};

class UpdateFinishState : public UpdateStateBase {
public:
    using UpdateStateBase::UpdateStateBase;
    const char* StateName() const override { return "UpdateFinish"; }
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    void Reload();

    // "dll_status.txt" in the writable folder.
    struct DllStatus {
        bool Replace = false;
        bool Update = false;
    };
    static std::string DllStatusJson(const DllStatus& status);
};

class UpdateErrorState : public UpdateStateBase {
public:
    using UpdateStateBase::UpdateStateBase;
    const char* StateName() const override { return "UpdateError"; }
    void OnStateEnter(StateMachine::StateMachineState* pCurState) override;
    void OnStateUpdate(StateMachine::StateMachineState* pCurState, float elapseTime) override;
    void Free() override { mErrorList.clear(); }
    void UpdateError(LoadingError error) { m_update_error = error; }
    LoadingError CurrentError() const { return m_update_error; }

    std::vector<LoadingErrorText> mErrorList;
    LoadingError m_update_error = LoadingError::LS_FILE_RELEASE_FAILED;
    // The text last shown (with label and code where they belong).
    std::string shownText;
};

}  // namespace wc

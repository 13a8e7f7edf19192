#include "client/update/UpdateStates.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "client/config/ClientInfo.h"
#include "client/update/UpdateControllerEx.h"
#include "client/update/UpdateFiles.h"
#include "core/helpers/StringUtil.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/json/JsonHelper.h"
#include "core/util/Util.h"
#include "platform/Mirel3DHelper.h"
#include "platform/PlatformMsgHandler.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"
#include "script/LuaLoader.h"

namespace wc {

namespace {

// A packaged text file; nothing when it cannot be read.
std::optional<std::string> PackagedText(const std::string& path) {
    std::optional<Bytes> bytes = FileHelperEx::Instance().ReadAllBytesInStreamingAsset(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// A packaged version or level file; nothing when it is missing or holds
// anything but the number.
std::optional<int> ParseDecimal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return StringUtil::ParseVersionText(*text);
}

constexpr const char* kVersionFile = "version/version.txt";
constexpr const char* kLevelFile = "version/level.txt";

// The storage error that keeps the update database closed (its file left
// in place), or nothing.
std::optional<LoadingError> StorageErrorOf(const ResService& service) {
    switch (service.InfoDbFault()) {
        case DbFault::NoSpace: return LoadingError::LS_SPACE_NOT_ENOUGH;
        case DbFault::Storage: return LoadingError::LS_SD_CARD_UNMOUNT;
        default: return std::nullopt;
    }
}

// The packaged script packages copied aside, as a first start or a
// re-install does.
void ExportPackagedScripts() { LuaLoader::GetInstance().ExportLuaPak(""); }

// Drops the waiting downloads and stops the workers; the next
// configuration request starts them again.
void StopDownloads(ResService& service) { service.DownloadQueue().StopDownloadOrWriteFile(); }

}  // namespace

// ---------------------------------------------------------------- base

void UpdateStateBase::OnStateEnter(StateMachine::StateMachineState*) { ZLog::Log("Enter State: {0}", StateName()); }

void UpdateStateBase::OnStateQuit(StateMachine::StateMachineState*) { ZLog::Log("Quit State: {0}", StateName()); }

// ---------------------------------------------------------------- ShowLoadingPanel

void ShowLoadingPanelState::OnStateEnter(StateMachine::StateMachineState* s) {
    UpdateStateBase::OnStateEnter(s);
    owner_.LoadPanel().ClearProcessEnd();
}

void ShowLoadingPanelState::OnStateUpdate(StateMachine::StateMachineState*, float) {
    if (owner_.LoadPanel().IsShowComplete()) owner_.ToFirstTimeGame();
}

// ---------------------------------------------------------------- FirstTimeGame

void FirstTimeGameState::OnStateEnter(StateMachine::StateMachineState* s) {
    UpdateStateBase::OnStateEnter(s);
    // Without its records (the storage failed, the file kept for later) the
    // client would take itself for a first start and fetch everything again.
    if (std::optional<LoadingError> error = StorageErrorOf(owner_.Service())) {
        ZLog::LogError("[keypath] the update database is on unusable storage, the update waits ({0})",
                       static_cast<int>(*error));
        owner_.ToUpdateError(*error);
        return;
    }
    const int installed = DoFirstTimeBookkeeping();
    ZLog::Log("[keypath] the user installed number is {0}", installed);
    owner_.ToConfigRequest();
}

int FirstTimeGameState::DoFirstTimeBookkeeping() {
    owner_.m_first_time_done = true;
    ResService& service = owner_.Service();
    const std::optional<int> version = ParseDecimal(PackagedText(kVersionFile));
    const std::optional<int> level = ParseDecimal(PackagedText(kLevelFile));
    if (!version || !level) {
        // Without the packaged numbers nothing can be compared or recorded;
        // the stored records stay as they are (a first start stays one).
        ZLog::LogError("[keypath] packaged version or level unreadable: {0} {1}", kVersionFile, kLevelFile);
        return 0;
    }
    int installed = 0;
    if (service.CheckFirstEnterGame()) {
        PlatformMsgHandler::WebLog("FirstEnterGame", 0);
        ZLog::Log("[keypath] First Time Enter Game. origin_version[{0}] origin_level[{1}]", *version, *level);
        owner_.LoadPanel().ShowTips(owner_.LoadingText("first_enter_game", "如果您是第一次打开游戏,请耐心等待加载"));
        service.SetOriginLevel(*level);
        service.SetOriginVersion(*version);
        service.SetGlobalVersion(*version);
        service.SetLocalLevel(*level);
        service.SetTempVersion(*version);
        service.SetInstallNumber(0);
        ExportPackagedScripts();
        service.SetFirstEnterGameFlag(false);
    } else {
        const int originLevel = service.GetOriginLevel();
        const int originVersion = service.GetOriginVersion();
        ZLog::Log("level_in_package[{0}] version_in_package[{1}]", *level, *version);
        ZLog::Log("level_in_db[{0}] version_in_db[{1}]", originLevel, originVersion);
        if (*level != originLevel || *version != originVersion) {
            installed = service.getInstallNumber() + 1;
            service.SetInstallNumber(installed);
            service.SetOriginVersion(*version);
            service.SetOriginLevel(*level);
            service.SetGlobalVersion(*version);
            service.SetLocalLevel(*level);
            service.SetTempVersion(-1);
            ExportPackagedScripts();
        }
    }
    return installed;
}

// ---------------------------------------------------------------- request, download, extraction shells

void DelegatingUpdateState::OnStateEnter(StateMachine::StateMachineState* s) {
    if (body) return body->OnStateEnter(s);
    UpdateStateBase::OnStateEnter(s);
}

void DelegatingUpdateState::OnStateQuit(StateMachine::StateMachineState* s) {
    if (body) return body->OnStateQuit(s);
    UpdateStateBase::OnStateQuit(s);
}

void DelegatingUpdateState::OnStateUpdate(StateMachine::StateMachineState* s, float elapseTime) {
    if (body) return body->OnStateUpdate(s, elapseTime);
    UpdateWithoutBody();
}

void ConfigRequestState::UpdateWithoutBody() {
    // No configuration service: the installed content is what runs. No reply
    // was read, so no version is committed.
    ZLog::Log("[KeyPath] no configuration service, skip update");
    owner_.LoadPanel().ShowTips(owner_.LoadingText("enter_game", "进入游戏中.."));
    owner_.LoadPanel().SetProgress(1);
    owner_.ToUpdateFinish();
}

void FileDownloadState::UpdateWithoutBody() {
    ZLog::LogError("[KeyPath] no download service, the listed files cannot be fetched");
    owner_.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
}

void FileExtractState::UpdateWithoutBody() {
    ZLog::LogError("[KeyPath] no unzipper, the downloaded packs cannot be unpacked");
    owner_.ToUpdateError(LoadingError::LS_EXTRACT_ERROR);
}

// ---------------------------------------------------------------- UpdateFinish

std::string UpdateFinishState::DllStatusJson(const DllStatus& status) {
    nlohmann::ordered_json j;
    j["Replace"] = status.Replace;
    j["Update"] = status.Update;
    return j.dump(4);
}

void UpdateFinishState::OnStateEnter(StateMachine::StateMachineState* s) {
    UpdateStateBase::OnStateEnter(s);
    Mirel3DHelper::closeProgress();
    const std::string text = owner_.LoadingText("enter_game", "进入游戏中..");
    if (owner_.Service().IsFullPackage()) {
        owner_.LoadPanel().ShowTips(text);
        owner_.LoadPanel().SetProgress(1);
    } else {
        owner_.LoadPanel().ShowTopTips(text);
    }
    Reload();
}

void UpdateFinishState::Reload() {
    ResService& service = owner_.Service();
    if (!ClientInfo::bSkipUpdate) {
        if (owner_.ConfigReplyTaken()) {
            // What was fetched must be usable before its version is recorded:
            // a refused package or an unreadable list ends the update, and
            // the next one fetches them again.
            if (std::optional<std::string> refused = RefuseBadScriptPackage(service)) {
                ZLog::LogError("[keypath] script package {0} is refused, the version stays {1}", *refused,
                               service.GetGlobalVersion());
                owner_.ToUpdateError(LoadingError::LS_FILE_DOWNLOAD_ERROR);
                return;
            }
            // With checksums on the list was checked; without them it must
            // at least parse.
            if (!service.IsFullPackage() && !service.BCheckMd5 && !service.RemoteVersionListReads()) {
                ZLog::LogError("[keypath] the remote version list does not read, the version stays {0}",
                               service.GetGlobalVersion());
                owner_.ToUpdateError(LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
                return;
            }
            service.SetGlobalVersion(ClientInfo::remoteResVersion);
            service.OnUpdateFinish();
        } else {
            // Without a reply the remote version is unknown (0): committing it
            // would record the installed content as version 0.
            ZLog::Log("[keypath] no config reply in this run, local version stays {0}", service.GetGlobalVersion());
        }
        const std::string platform = Util::GetResPlatform();
        const std::string current = FormatText("misc/{0}/w4k.bytes", platform);
        const std::string next = FormatText("misc/{0}/w4k.bytes.new", platform);
        if (ClientInfo::IsOpenDllUpdate && WritableExists(current)) {
            WriteWritableText("dll_status.txt", DllStatusJson({true, false}));
            DeleteWritable(next);
            MoveWritable(current, next);
        } else if (WritableExists(next)) {
            WriteWritableText("dll_status.txt", DllStatusJson({false, true}));
        }
    }
    PlatformMsgHandler::WebLog("update_res_end", 0);
    owner_.hooks.Reload();
    if (service.IsFullPackage()) StopDownloads(service);
    owner_.isUpdateFinish = true;
}

// ---------------------------------------------------------------- UpdateError

void UpdateErrorState::OnStateEnter(StateMachine::StateMachineState* s) {
    UpdateStateBase::OnStateEnter(s);
    mErrorList.assign(LoadingErrorTable().begin(), LoadingErrorTable().end());
    std::string text;
    for (const LoadingErrorText& row : mErrorList) {
        if (row.code == m_update_error) {
            text = owner_.LoadingText(row.key, row.defaultText);
            break;
        }
    }
    const int code = static_cast<int>(m_update_error);
    Mirel3DHelper::closeProgress();
    PlatformMsgHandler::WebLog("update_res_error", code);
    if (m_update_error == LoadingError::LS_USER_CANCEL_UPDATE) {
        shownText = text;
        owner_.LoadPanel().ShowTips(shownText);
    } else {
        const std::string label = owner_.LoadingText("error_code", "错误码");
        shownText = FormatText("{0}   {1}({2})", text, label, code);
        owner_.LoadPanel().ShowErrTips(shownText);
    }
    StopDownloads(owner_.Service());
}

void UpdateErrorState::OnStateUpdate(StateMachine::StateMachineState*, float) {
    if (m_update_error != LoadingError::LS_NO_INTERNET_ERROR) return;
    if (!UpdateControllerEx::IsContentReachable()) return;
    ZLog::Log("[KeyPath] Network back to normal, quit update error state, net type is {0}",
              PlatformMsgHandler::GetNetType());
    owner_.RestartResUpdate();
}

}  // namespace wc

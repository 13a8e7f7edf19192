/*
 * Carries out the configuration request of the hot update through frame updates and callbacks.
 * Entry checks the preconditions and sends the first request; the update step resends until a
 * reply is taken, and later steps the resource check. MobileConfigCallBack takes the first usable
 * reply, stores its values and then finishes, raises an error or goes on to DoUpdateStaff, which
 * chooses between a resource check and GoToDownload. These steps share env, check_ and the run
 * counter, by which late callbacks learn that their run is over.
 */
#include "client/update/config_request/ConfigRequestWork.h"

#include <algorithm>
#include <filesystem>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "client/update/UpdateControllerEx.h"
#include "client/update/download/DownloadManager.h"
#include "core/http/AddressPolicy.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "native/activity/NetInterfaces.h"
#include "net/ConfuseParamUtil.h"
#include "net/HTTPParser.h"
#include "platform/Mirel3DHelper.h"
#include "platform/PlatformMsgHandler.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"

namespace wc {

// ------------------------------------------------------------ the state

ConfigRequestWork::ConfigRequestWork(UpdateControllerEx& owner, ResService& service, DownloadManager& downloads,
                                     std::function<lua_State*()> lua)
    : owner_(owner), service_(service), downloads_(downloads), lua_(std::move(lua)) {}

void ConfigRequestWork::OnStateEnter(StateMachine::StateMachineState*) {
    ZLog::Log("Enter State: {0}", "ConfigRequest");
    // Refreshed before the tests below, because they read the addresses and the bIsAppstore switch
    // from env.
    if (env.refresh) env.refresh(env);
    // Callbacks keep the run number they were created with, so those of an earlier entry no longer
    // match once this has gone up.
    ++run_;
    current_ = true;
    check_ = Check{};
    _isConfirmingUpdate = false;
    _tipsConfig = owner_.LoadingText("request_mobile_config", "正在发送更新请求");
    _bConfigResponsed = false;
    _bConfigResponseFailedTimes = 0;
    _resendConfig = false;
    _requestCount = 0;
    // With bIsAppstore set, an unreachable network is no error at this point: the request is still
    // sent and the timers decide.
    if (!UpdateControllerEx::IsContentReachable() && !env.bIsAppstore) {
        owner_.ToUpdateError(LoadingError::LS_NO_INTERNET_ERROR);
        return;
    }
    if (!env.checkSDCardUsable()) {
        owner_.ToUpdateError(LoadingError::LS_SD_CARD_UNMOUNT);
        return;
    }
    // One acceptable address is enough to go on; StartMobileConfigReqGet tests each address again
    // and skips a refused one.
    if (!SecureOrAllowedAddress(env.ConfigUrl, kUpdateAllowPlainHttp) &&
        !SecureOrAllowedAddress(env.ConfigUrl2, kUpdateAllowPlainHttp)) {
        ZLog::LogError("[EngineKeyPath] mobile config refused: the configuration addresses are not HTTPS");
        owner_.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
        return;
    }
    owner_.LoadPanel().ShowTips(_tipsConfig);
    // Reached only when all the tests above have passed, so an entry that ends in an error does
    // not reset or stop the downloads here.
    downloads_.Reset();
    service_.DownloadQueue().StopDownloadOrWriteFile();
    service_.Start();
    StartMobileConfigReqGet(env.ConfigUrl);
}

void ConfigRequestWork::OnStateQuit(StateMachine::StateMachineState*) {
    ZLog::Log("Quit State: {0}", "ConfigRequest");
    // From now on OnStateUpdate returns at once, and replies or button answers still under way are
    // ignored.
    current_ = false;
    check_.active = false;
}

void ConfigRequestWork::StartMobileConfigReqGet(const std::string& configUrl) {
    if (!SecureOrAllowedAddress(configUrl, kUpdateAllowPlainHttp)) {
        // The other address may still be HTTPS; the resend timers go on.
        ZLog::LogWarning("[EngineKeyPath] mobile config refused, not HTTPS: {0}",
                         std::string(AddressWithoutQuery(configUrl)));
        return;
    }
    PlatformMsgHandler::WebLog("config_request_s1", 0);
    // Works on a copy, so the versions filled in below do not change env.query.
    ConfigQueryValues q = env.query;
    // A package that is not full reports 0 here and its true version in the next member: at
    // version 57 the query carries local_res_version=0 and real_local_res_version=57.
    q.local_res_version = owner_.Config().GetIsFullPackage() ? owner_.Config().GetLocalResVersion() : 0;
    q.real_local_res_version = owner_.Config().GetLocalResVersion();
    lastUrl = BuildConfigRequestUrl(configUrl, q);
    // The query stays out of the Info log (the encrypted mode exists to hide it).
    ZLog::Log("[EngineKeyPath] mobile config  : {0}", std::string(AddressWithoutQuery(lastUrl)));
    ZLog::LogDebug("[EngineKeyPath] mobile config  : {0}", AddressForLog(lastUrl));
    std::string target = lastUrl;
    EncryptedForm form;
    const bool encrypted = env.confuseLink;
    if (encrypted) {
        auto block = ConfuseParamUtil::EncryptLinkParametersPost(lastUrl);
        if (!block) {
            // Never in the clear instead: the resend timers go on.
            ZLog::LogError("[EngineKeyPath] conf_mobile config: the parameters could not be encrypted, nothing sent");
            return;
        }
        form.needSendOutData = std::move(*block);
        // In encrypted mode the target has no query at all; the parameters travel only in the
        // encrypted block of the form.
        target = ConfuseParamUtil::ReplaceLinkInterfaceName(AddressWithoutQuery(lastUrl));
        ZLog::Log("[EngineKeyPath] conf_mobile config ------->: {0}", target);
    } else {
        ZLog::Log("[EngineKeyPath] conf_http closed");
    }
    // Both are captured by value, so the callback can compare them with the object's state at the
    // time the reply arrives.
    const std::uint64_t run = run_;
    std::weak_ptr<bool> alive = alive_;
    HttpAccessor::GetInstance().StartRequestGetAnswer(
        target,
        [this, alive, run, encrypted](const HttpRequestResult& r) {
            // Tested before any member is read, since the object may be gone by then. The next
            // line drops replies for a state that has been left or entered again.
            if (alive.expired()) return;
            if (run == run_ && current_) MobileConfigCallBack(r, encrypted);
        },
        15000, 3, form);
}

void ConfigRequestWork::OnStateUpdate(StateMachine::StateMachineState*, float elapseTime) {
    if (!current_) return;
    _processTime += elapseTime;
    // About once a second the tip gets one more dot, except while the download question is
    // showing, which this text would overwrite.
    if (_processTime > 1.0f && !_isConfirmingUpdate) {
        std::string text = _tipsConfig + std::string(static_cast<std::size_t>(_pointCount), '.');
        // The text is built before the reset and the count goes up after it, so six dots are
        // followed by one, not by none.
        if (_pointCount > 5) _pointCount = 0;
        owner_.LoadPanel().ShowTips(text);
        _processTime = 0;
        ++_pointCount;
    }
    if (!_bConfigResponsed) {
        _requestTime += elapseTime;
        // Each wait of 15 seconds without a usable reply asks the first address again, three times
        // at most; the next expiry raises the error. Counted from 0, the resends come at about 15,
        // 30 and 45 seconds and the error at about 60.
        if (_requestTime > 15.0f) {
            if (_requestCount >= 3) {
                owner_.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
                return;
            }
            StartMobileConfigReqGet(env.ConfigUrl);
            _requestTime = 0;
            ++_requestCount;
        } else if (_requestTime < 10.0f) {
            // Waiting moves the bar to just under 10 / 100 = 0.1, the value that
            // MobileConfigCallBack sets when it takes a reply.
            owner_.LoadPanel().SetProgress(_requestTime / 100.0f);
        }
        // The second address is asked once per entry, after a little over a second and without
        // waiting for the first to fail. Whichever usable reply comes first is taken.
        if (!_resendConfig) {
            _resendConfigTime += elapseTime;
            if (_resendConfigTime > 1.0f) {
                _resendConfig = true;
                _resendConfigTime = 0;
                if (!env.ConfigUrl2.empty()) StartMobileConfigReqGet(env.ConfigUrl2);
            }
        }
    }
    // StartResourceCheck sets this only after a reply was taken, when the resend timers above have
    // stopped.
    if (check_.active) StepResourceCheck();
}

// A reply dropped before _bConfigResponsed is set leaves the resend timers running, so a later one
// can still be taken. A second 404 and the statuses 1 and 2 are the exceptions: they raise an
// error at once.
void ConfigRequestWork::MobileConfigCallBack(const HttpRequestResult& result, bool encrypted) {
    ZLog::Log("key-path>> MobileConfigCallBack nCode: {0}", result.Status);
    ZLog::Log("key-path>> MobileConfigCallBack error: {0}", result.Error);
    // Once a reply is taken, a later one (whatever it says) changes nothing.
    if (_bConfigResponsed) {
        ZLog::Log("[KeyPath] mobile config already success, ignore the second config");
        return;
    }
    if (result.Status == 404) {
        // Two addresses may be asked side by side, so a single 404 is not final. The count covers
        // both of them, and the comparison with exactly 2 keeps a third 404 from raising the error
        // again.
        if (++_bConfigResponseFailedTimes == 2) {
            ZLog::Log("[KeyPath] 404 at first two times, directory to config error");
            owner_.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
        }
        return;
    }
    if (result.Status != 200) return;
    PlatformMsgHandler::WebLog("start_update_res_s1", 0);
    std::string body = result.Content;
    // Decryption follows how this request was sent, not the present value of the switch. An
    // encrypted request whose reply has an empty buffer falls back to the plain content.
    if (encrypted && !result.Buffer.empty()) {
        auto plain = ConfuseParamUtil::GetResultFromBinaryEncryptData(result.Buffer);
        if (!plain) {
            ZLog::LogWarning("key-path>> MobileConfigCallBack: the reply does not decrypt");
            return;
        }
        body = std::move(*plain);
    }
    if (body.empty()) {
        ZLog::Log("key-path>> MobileConfigCallBack empry response");
        return;
    }
    auto dropped = [](const std::string& why) {
        ZLog::LogError("key-path>>>>>>>>http请求更新失败:");
        ZLog::LogError("key-path>>>>>>>> {0}", why);
    };
    auto json = HTTPParser::ParseZerlithJson(body);
    if (!json) return dropped("the reply has no JSON part");
    std::string error;
    auto table = ParseMobileJson(*json, error);
    if (!table) return dropped(error);
    if (table->status == 1) {
        owner_.ToUpdateError(LoadingError::LS_CONFIG_FILE_ERROR);
        return;
    }
    if (table->status == 2) {
        owner_.ToUpdateError(LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
        return;
    }
    // The script is looked for only after the JSON part has passed, so a reply refused there never
    // runs in the Lua state.
    auto script = HTTPParser::ParseZerlithLua(body);
    if (!script) return dropped("the reply has no script part");
    lua_State* L = lua_ ? lua_() : nullptr;
    if (L == nullptr) return dropped("no Lua state");
    if (!RunMobileTableScript(L, *script, error)) return dropped(error);
    // The script sets addresses and switches of this client: named, not shown.
    ZLog::Log("[keypath]MobileTable_______   {0}", ValueSummary(*script));
    ZLog::Log("[keypath]remote_version_______{0}", MobileTableInt(L, "remote_version").value_or(0));
    // From here on the timers stop resending and later replies are ignored. Each path below must
    // therefore end in a finish, an error or the download decision, or the state would wait with
    // nothing left to move it on.
    _bConfigResponsed = true;
    owner_.MarkConfigReplyTaken();

    owner_.LoadPanel().SetProgress(0.1f);
    const int local = owner_.Config().GetLocalResVersion();
    FillFromMobileTable(L);
    if (!ResourceRootsAllowed()) {
        ZLog::LogError("[KeyPath] the reply's resource roots are refused, not HTTPS: {0} {1}",
                       std::string(AddressWithoutQuery(env.resRoot)), std::string(AddressWithoutQuery(env.resRootBak)));
        // FillFromMobileTable has already handed the refused roots to onMobileTable, so they are
        // cleared and the hook is run again to overwrite them with empty text.
        env.resRoot.clear();
        env.resRootBak.clear();
        if (env.onMobileTable) env.onMobileTable(env);
        owner_.ToUpdateError(LoadingError::LS_CONFIG_PARAMTER_ERROR);
        return;
    }
    ZLog::Log("[keypath] res_root {0}", env.resRoot);
    ZLog::Log("key-path>>localVersion[{0}]  remoteVersion[{1}]  tempVersion[{2}]", local,
              owner_.Config().GetRemoteResVersion(), service_.GetTempVersion());
    downloads_.remoteResVersion = owner_.Config().GetRemoteResVersion();

    // With IsUpdateAfterLogin set, option 2 marks the update as skipped, which ends in the finish
    // below. Without it, the same option raises LS_SDK_ERROR, provided the version check agrees;
    // where no such check is installed the option alone decides.
    if (env.IsUpdateAfterLogin) {
        if (env.UpdateOption == 2) owner_.Config().SetSkipUpdate(true);
    } else {
        const bool needed = env.checkClientNeedUpdate ? env.checkClientNeedUpdate(env) : env.UpdateOption == 2;
        if (needed && env.UpdateOption == 2) {
            owner_.ToUpdateError(LoadingError::LS_SDK_ERROR);
            return;
        }
    }
    if (owner_.Config().GetSkipUpdate()) {
        ZLog::Log("skip update");
        owner_.LoadPanel().ShowTips(owner_.LoadingText("enter_game", "进入游戏中.."));
        owner_.LoadPanel().SetProgress(1);
        owner_.ToUpdateFinish();
        return;
    }
    Mirel3DHelper::closeProgress();
    if (env.LoginMode == 1 && env.login_in_loading && prelogin_flag) {
        ZLog::Log("login_in_loading");
        PlatformMsgHandler::WebLog("arouse_sdk", 0);
        // Cleared so that later replies do not report the event again while the flag stays false.
        prelogin_flag = false;
    }
    if (owner_.Config().GetIsFullPackage()) {
        ZLog::Log("[KeyPath]no need to open resource download");
        // Only a full package may finish on equal versions alone. Any other package goes on to
        // DoUpdateStaff even then, where its files are checked against the list.
        if (owner_.Config().GetRemoteResVersion() == local) {
            ZLog::Log("[KeyPath]MobileConfigCallBack set remote version download is true ");
            owner_.ToUpdateFinish();
            return;
        }
    }
    owner_.bHasUpdate = true;
    DoUpdateStaff(std::move(*table));
}

// A missing member falls back to 0, false or empty text instead of keeping the earlier value. The
// exceptions are ignore_remain_json, which leaves the service's setting alone when absent, and the
// log address, which stays unset.
void ConfigRequestWork::FillFromMobileTable(lua_State* L) {
    auto& c = owner_.Config();
    c.SetRemoteResVersion(MobileTableInt(L, "remote_version").value_or(0));
    env.resRoot = MobileTableText(L, "res_root").value_or("");
    env.resRootBak = MobileTableText(L, "res_root_bak").value_or("");
    env.UpdateOption = MobileTableInt(L, "force_update").value_or(0);
    // The member name depends on the platform: an os_type of "android" reads "android_update_url".
    env.forceUpdateUrl = MobileTableText(L, (env.query.os_type + "_update_url").c_str()).value_or("");
    env.error_url = UploadAddress(MobileTableText(L, "error_url").value_or(""), "error_url");
    env.upLoad_clientLog_url = MobileTableText(L, "upLoad_clientLog_url");
    if (env.upLoad_clientLog_url)
        env.upLoad_clientLog_url = UploadAddress(*env.upLoad_clientLog_url, "upLoad_clientLog_url");
    env.upLoad_last_clientLog_flag = MobileTableInt(L, "upLoad_last_clientLog_flag").value_or(0) != 0;
    env.bOpenUrlRewrite = MobileTableInt(L, "open_urlrewrite").value_or(0) == 1;
    c.SetIsOpenDllUpdate(MobileTableInt(L, "open_dllupdate").value_or(0) == 1);
    env.IsUpdateAfterLogin = MobileTableInt(L, "update_after_login").value_or(0) == 1;
    env.IsCheckServer = MobileTableInt(L, "is_shenhe").value_or(0) == 1;
    // The reply can only switch this off: once it is false in the client configuration, the member
    // is not even read.
    if (env.login_in_loading) env.login_in_loading = MobileTableInt(L, "login_in_loading").value_or(0) == 1;
    if (auto ign = MobileTableInt(L, "ignore_remain_json")) service_.ignoreRemainJson = *ign == 1;
    if (env.onMobileTable) env.onMobileTable(env);
}

// An empty root passes, so a reply that names none is not refused here, while one bad root is
// enough to refuse both.
bool ConfigRequestWork::ResourceRootsAllowed() const {
    for (const std::string* root : {&env.resRoot, &env.resRootBak})
        if (!root->empty() && !SecureOrAllowedAddress(*root, kUpdateAllowPlainHttp)) return false;
    return true;
}

// Gives back the address unchanged, or empty text when it must not be used. Both conditions have
// to hold: the host is loopback or listed in uploadHosts, and the address passes the HTTPS rule.
// An HTTPS address on an unlisted host is therefore dropped.
std::string ConfigRequestWork::UploadAddress(const std::string& url, const char* member) const {
    if (url.empty()) return url;
    const std::string host = native::HostOfAddress(url);
    const bool hostAllowed = native::IsLoopbackAddress(url) ||
                             std::find(env.uploadHosts.begin(), env.uploadHosts.end(), host) != env.uploadHosts.end();
    if (hostAllowed && SecureOrAllowedAddress(url, kReportAllowPlainHttp)) return url;
    ZLog::LogWarning("[KeyPath] the reply's {0} is not used: not HTTPS on a host the packaged configuration names",
                     member);
    return {};
}

void ConfigRequestWork::DoUpdateStaff(MobileJsonTable table) {
    const auto fileType = table.zip_mode == 1 ? FileType::ZipFile : FileType::NormalFile;
    if (fileType == FileType::ZipFile) {
        std::vector<std::string> zips;
        if (table.diff_file_list)
            for (const auto& [path, info] : table.diff_file_list->list) zips.push_back(path);
        // Stored even when the reply has no difference list, so an earlier list of zip files is
        // replaced by an empty one.
        owner_.SetZipFileList(std::move(zips));
    }
    const int T = service_.GetTempVersion();
    const int R = owner_.Config().GetRemoteResVersion();
    const int L = owner_.Config().GetLocalResVersion();
    // The temporary, local and remote versions choose the way. T=12, R=12, L=10 resumes from the
    // saved list, whatever the package kind. For a full package, T=10, L=10, R=12 downloads the
    // reply's list directly, while T=11, L=10, R=12 has it checked file by file first.
    if (T == R && T != L) {
        std::error_code ec;
        const std::string resume = Util::GetWritablePath(kTmpDownloadFile);
        // The overload with an error code does not throw; a query that fails counts as a missing
        // file and leads to the resource check.
        if (!resume.empty() && std::filesystem::exists(resume, ec)) {
            ZLog::Log("[keypath] update with tmp_download.json");
            const std::string text = FileHelperEx::Instance().ReadAllText(kTmpDownloadFile);
            auto j = nlohmann::json::parse(text, nullptr, false);
            bool ok = false;
            if (!j.is_discarded() && j.is_object()) {
                try {
                    DiffFileList list = j.get<DiffFileList>();
                    ok = true;
                    for (const auto& [path, info] : list.list) {
                        (void)info;
                        // The saved list must meet the same path rule as a reply's list. One bad
                        // key rejects all of it, and the reply's own list stays in the table for
                        // the download.
                        if (path.empty() || !Util::IsSafeRelativePath(path)) ok = false;
                    }
                    if (ok) table.diff_file_list = std::move(list);
                } catch (const std::exception&) {
                    ok = false;
                }
            }
            if (!ok) ZLog::Log("[KeyPath] tmp_download.json is broken, go to download diff list");
            GoToDownload(std::move(table), fileType);
        } else {
            ZLog::Log("[KeyPath] Can't find tmp_download.json");
            StartResourceCheck(std::move(table), fileType);
        }
    } else if (!owner_.Config().GetIsFullPackage()) {
        ZLog::Log("[keypath] mini packege resource check diff_file_list");
        StartResourceCheck(std::move(table), fileType);
    } else if (T != R && T == L) {
        ZLog::Log("[keypath] update with diff_file_list");
        GoToDownload(std::move(table), fileType);
    } else {
        ZLog::Log("[keypath] resource check diff_file_list");
        StartResourceCheck(std::move(table), fileType);
    }
}

// Settles two cases at once: a list without entries, and zip files, which are not compared one by
// one. Only a list of normal files is queued for StepResourceCheck.
void ConfigRequestWork::StartResourceCheck(MobileJsonTable table, FileType fileType) {
    check_ = Check{};
    check_.active = true;
    check_.table = std::move(table);
    check_.fileType = fileType;
    const bool hasEntries = check_.table.diff_file_list && !check_.table.diff_file_list->list.empty();
    const int L = owner_.Config().GetLocalResVersion();
    const int R = owner_.Config().GetRemoteResVersion();
    if (!hasEntries) {
        // Switched off before the table is moved away, so that OnStateUpdate does not step a check
        // that has lost its data.
        check_.active = false;
        if (L == R) {
            owner_.LoadPanel().SetProgress(1);
            owner_.ToUpdateFinish();
        } else {
            ZLog::Log("[keypath] GoToDownload  ClientInfo.localResVersion[{0}] ClientInfo.remoteResVersion[{1}]", L, R);
            GoToDownload(std::move(check_.table), fileType);
        }
        return;
    }
    if (fileType == FileType::ZipFile) {
        check_.active = false;
        GoToDownload(std::move(check_.table), fileType);
        return;
    }
    owner_.LoadPanel().ShowSimpleTipsPanel(owner_.LoadingText("resource_check", "正在检查资源"));
    // Copied into a vector so that the check can go on by index from one frame to the next.
    for (auto& e : check_.table.diff_file_list->list) check_.entries.emplace_back(e.first, e.second);
    check_.out.file_type = check_.table.diff_file_list->file_type;
    // The check itself begins in the next frame.
}

void ConfigRequestWork::StepResourceCheck() {
    if (!check_.started) {
        ZLog::Log("[keypath] ResourceCheck begin");
        check_.started = true;
    }
    std::size_t examined = 0;
    // At most 100 entries are examined per frame, which spreads the work: 250 entries take three
    // frames of 100, 100 and 50, and the last of them also goes on to the result.
    while (check_.next < check_.entries.size() && examined < 100) {
        const auto& [path, info] = check_.entries[check_.next++];
        ++examined;
        if (service_.CheckIsNeedUpdate(path, info.version)) {
            check_.out.list.emplace(path, info);
            // Keeps the total in step with the list, because GoToDownload compares it with the
            // free space.
            check_.out.AddSize(info.size);
        }
    }
    if (check_.next < check_.entries.size()) return;
    check_.active = false;
    const int L = owner_.Config().GetLocalResVersion();
    const int R = owner_.Config().GetRemoteResVersion();
    // An empty result is enough to finish only when the versions agree. Otherwise GoToDownload
    // decides, since a package that is not full still has to fetch its version files.
    if (check_.out.list.empty() && L == R) {
        owner_.LoadPanel().SetProgress(1);
        owner_.ToUpdateFinish();
    } else {
        ZLog::Log(
            "[keypath] GoToDownload  outResList.list.Count[{0}]  ClientInfo.localResVersion[{1}] "
            "ClientInfo.remoteResVersion[{2}]",
            check_.out.list.size(), L, R);
        // Only the entries that need an update replace the reply's list; the checksums and sizes
        // of the version files stay in the table.
        check_.table.diff_file_list = check_.out;
        GoToDownload(check_.table, check_.fileType);
    }
    ZLog::Log("[keypath] ResourceCheck end");
    owner_.LoadPanel().CloseSimpletipsPanel();
}

// The last gate before the download: it completes the list, compares its size with the free space
// and, if env asks for it, waits for the player's consent. Every path ends in a state change
// except the one that waits for the button.
void ConfigRequestWork::GoToDownload(MobileJsonTable table, FileType fileType) {
    const int L = owner_.Config().GetLocalResVersion();
    const int R = owner_.Config().GetRemoteResVersion();
    const bool empty = !table.diff_file_list || table.diff_file_list->list.empty();
    if (empty && L == R) {
        owner_.LoadPanel().SetProgress(1);
        owner_.ToUpdateFinish();
        return;
    }
    owner_.LoadPanel().ShowTopTips(owner_.LoadingText("downing_files", "正在下载最新文件"));
    DiffFileList list = table.diff_file_list.value_or(DiffFileList{});
    // A full package with nothing to fetch finishes even when the versions differ. Any other
    // package gets its version files added, so its list is never empty after this block.
    if (owner_.Config().GetIsFullPackage()) {
        if (list.list.empty()) {
            owner_.LoadPanel().SetProgress(1);
            owner_.ToUpdateFinish();
            return;
        }
    } else {
        const std::string platform = Util::GetResPlatform(false);
        auto add = [&](const std::string& path, const std::string& md5, std::int64_t size) {
            // A path the list already names keeps its entry, and its size is not counted twice.
            if (list.list.count(path) != 0) return;
            DataInfo d;
            d.priority = 0;
            d.md5 = md5;
            d.version = R;
            d.size = size;
            list.list.emplace(path, d);
            list.AddSize(size);
        };
        add("/version/remote/" + platform + "_remote_file.json", table.remote_file_md5, table.remote_file_size);
        if (!service_.ignoreRemainJson)
            add("/version/remote/" + platform + "_remain_file.json", table.remain_file_md5, table.remain_file_size);
    }
    const std::int64_t space = env.getSDCardAvailaleSize();
    ZLog::Log("[KeyPath] Available system space: {0}", space);
    // The size includes the version files added above. Space equal to the size is enough; only
    // less raises the error.
    if (space < list.size) {
        owner_.ToUpdateError(LoadingError::LS_SPACE_NOT_ENOUGH);
        return;
    }
    if (env.nowifi_download_tips) {
        // Keeps the dotted tip of OnStateUpdate from overwriting the question; the next entry of
        // the state clears it.
        _isConfirmingUpdate = true;
        owner_.LoadPanel().ShowTips(
            owner_.LoadingText("confirm_update_tips", "你当前未使用Wifi，，是否使用手机流量下载资源?"));
        // The answer comes in a later call, so the list and its type are kept in members for
        // OnWifiConfirm.
        pendingList_ = list;
        pendingType_ = fileType;
        const std::uint64_t run = run_;
        owner_.LoadPanel().ShowConfirmUpdateButton(true, static_cast<long long>(list.size), [this, run](bool yes) {
            // An answer given after the state was left or entered again is ignored, since the
            // pending list belongs to the earlier run.
            if (run == run_ && current_) OnWifiConfirm(yes);
        });
        return;
    }
    owner_.ToFileDownload(list, static_cast<int>(fileType));
}

// Relies on the pending list and type that GoToDownload stored before it showed the button. A
// refusal starts no download and raises LS_USER_CANCEL_UPDATE.
void ConfigRequestWork::OnWifiConfirm(bool download) {
    if (download) {
        ZLog::Log("[KeyPath]GoToDownload User sure to download resource without wifi");
        owner_.ToFileDownload(pendingList_, static_cast<int>(pendingType_));
    } else {
        ZLog::Log("[KeyPath]GoToDownload User cancel download");
        owner_.ToUpdateError(LoadingError::LS_USER_CANCEL_UPDATE);
    }
}

}  // namespace wc

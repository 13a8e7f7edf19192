#pragma once
// The work of the state "ConfigRequest": ask the configuration service what
// to update, take the first good reply, fill the client configuration from
// its script table and decide: finish, download the difference list, resume
// an interrupted download, or check every listed file first.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/statemachine/GameStatePredependency.h"
#include "client/update/config_request/ConfigReply.h"
#include "core/settings/Settings.h"
#include "net/HttpAccessor.h"

namespace wc {

class UpdateControllerEx;
class ResService;
class DownloadManager;

// "true" lets the configuration and resource addresses be plain HTTP off
// the loopback interface; otherwise they must be HTTPS.
inline constexpr Setting kUpdateAllowPlainHttp{"update.allow_plain_http", "false"};

// What the request reads of the client configuration and the device, and
// where it leaves what the reply set.
struct ConfigRequestEnv {
    std::string ConfigUrl;
    std::string ConfigUrl2;
    ConfigQueryValues query;
    bool bIsAppstore = false;
    // Both encrypted-link switches are set: the query travels encrypted to
    // the gateway and the reply comes back encrypted.
    bool confuseLink = false;
    int LoginMode = 0;
    bool login_in_loading = false;
    bool nowifi_download_tips = false;
    std::function<bool()> checkSDCardUsable = [] { return true; };
    std::function<std::int64_t()> getSDCardAvailaleSize = [] { return INT64_MAX; };

    // Called on every entry of the state, before anything is read, so the
    // values above can follow the client configuration.
    std::function<void(ConfigRequestEnv&)> refresh;
    // Called once the members below were read from a taken reply.
    std::function<void(const ConfigRequestEnv&)> onMobileTable;
    // The client version check of a taken reply (the optional or forced
    // alert); answers whether a new client is needed. Without one, only a
    // forced update needs one.
    std::function<bool(const ConfigRequestEnv&)> checkClientNeedUpdate;

    // Filled from `MobileTable`.
    std::string resRoot;
    std::string resRootBak;
    int UpdateOption = 0;
    std::string forceUpdateUrl;
    std::string error_url;
    std::optional<std::string> upLoad_clientLog_url;
    // Hosts the packaged configuration names for uploads: the reply's
    // upload addresses are taken only on one of them (or on loopback).
    std::vector<std::string> uploadHosts;
    bool upLoad_last_clientLog_flag = false;
    bool bOpenUrlRewrite = false;
    bool IsUpdateAfterLogin = false;
    bool IsCheckServer = false;
};

class ConfigRequestWork : public StateMachine::IGameStateListner {
public:
    // The request goes through the one HTTP layer (HttpAccessor); every
    // answer that comes, 404 included, reaches MobileConfigCallBack.
    ConfigRequestWork(UpdateControllerEx& owner, ResService& service, DownloadManager& downloads,
                      std::function<lua_State*()> lua);

    void OnStateEnter(StateMachine::StateMachineState* s) override;
    void OnStateQuit(StateMachine::StateMachineState* s) override;
    void OnStateUpdate(StateMachine::StateMachineState* s, float elapseTime) override;

    void StartMobileConfigReqGet(const std::string& configUrl);
    // encrypted: the request went in the encrypted-link mode, so the body
    // is deciphered first.
    void MobileConfigCallBack(const HttpRequestResult& result, bool encrypted = false);
    void DoUpdateStaff(MobileJsonTable table);
    void GoToDownload(MobileJsonTable table, FileType fileType);
    void OnWifiConfirm(bool download);

    ConfigRequestEnv env;
    // The address last sent (tests read it).
    std::string lastUrl;

private:
    void StartResourceCheck(MobileJsonTable table, FileType fileType);
    void StepResourceCheck();
    void FillFromMobileTable(lua_State* L);
    // The reply's resource roots may be used (HTTPS, or allowed plain HTTP).
    bool ResourceRootsAllowed() const;
    // url when the reply may name it as an upload address, else empty.
    std::string UploadAddress(const std::string& url, const char* member) const;

    UpdateControllerEx& owner_;
    ResService& service_;
    DownloadManager& downloads_;
    std::function<lua_State*()> lua_;
    // Answers check it: one that comes after this object is gone is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool _bConfigResponsed = false;
    int _bConfigResponseFailedTimes = 0;
    std::string _tipsConfig;
    float _processTime = 0;
    float _requestTime = 0;
    int _pointCount = 0;
    bool _resendConfig = false;
    float _resendConfigTime = 0;
    bool _isConfirmingUpdate = false;
    int _requestCount = 0;
    bool prelogin_flag = true;
    // Replies belong to the run that sent them; a reply of an earlier run
    // (or one after the state was left) is dropped.
    std::uint64_t run_ = 0;
    bool current_ = false;

    // The resource check spread over frames.
    struct Check {
        bool active = false;
        bool started = false;
        MobileJsonTable table;
        FileType fileType = FileType::NormalFile;
        std::vector<std::pair<std::string, DataInfo>> entries;
        std::size_t next = 0;
        DiffFileList out;
    } check_;
    // The list and type waiting for the mobile-data answer.
    DiffFileList pendingList_;
    FileType pendingType_ = FileType::NormalFile;
};

}  // namespace wc

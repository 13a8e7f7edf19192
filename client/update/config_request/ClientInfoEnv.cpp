/*
 * Copies values between the static client configuration and the request environment, so that the
 * request code can work on a plain struct. Reading fills the addresses, the query and the switches
 * before a request; storing writes back what a reply's script set. The binding function puts both
 * directions and the version check into the environment's hooks, which ConfigRequestWork calls on
 * entry and after a reply.
 */
#include "client/update/config_request/ClientInfoEnv.h"

#include "client/config/ClientInfo.h"
#include "core/util/Util.h"
#include "native/activity/NetInterfaces.h"
#include "script/LuaScriptMgr.h"

namespace wc {

void ReadRequestEnvFromClientInfo(ConfigRequestEnv& env) {
    env.ConfigUrl = ClientInfo::ConfigUrl.value_or("");
    env.ConfigUrl2 = ClientInfo::ConfigUrl2.value_or("");
    env.bIsAppstore = ClientInfo::bIsAppstore;
    // Both switches must be on before the request goes out encrypted; either one alone leaves it
    // in the clear.
    env.confuseLink = ClientInfo::IsPrivateCfuLink && ClientInfo::IsTimeCfuLink;
    env.LoginMode = ClientInfo::LoginMode;
    env.login_in_loading = ClientInfo::login_in_loading;
    env.nowifi_download_tips = ClientInfo::nowifi_download_tips;
    // The two resource versions are not set here: StartMobileConfigReqGet fills them in for each
    // request.
    auto& q = env.query;
    q.ditch_name = ClientInfo::DitchName.value_or("");
    q.os_type = Util::GetPlatForm();
    q.level = ClientInfo::LevelForRequest();
    q.real_level = ClientInfo::ResLevel();
    q.sdk_version = ClientInfo::LocalSDKVersion.value_or("");
    q.allow_download_sqlite = ClientInfo::AllowDownloadSqlite();
    q.res_config_ver = ClientInfo::ResConfigVer;
    // The hosts of the packaged platform file's own upload addresses.
    env.uploadHosts.clear();
    // A missing table or a member that is not text adds no host; with an empty list, UploadAddress
    // accepts only loopback addresses.
    if (LuaTablePtr common = LuaScriptMgr::GetInstance().GetLuaTable("PlatformTable.common", false)) {
        for (const char* key : {"upload_error_url", "upLoad_clientLog_url"}) {
            LuaValue v = common->Get(key);
            if (v.Is<std::string>()) {
                const std::string host = native::HostOfAddress(v.String());
                if (!host.empty()) env.uploadHosts.push_back(host);
            }
        }
    }
}

void StoreReplyInClientInfo(const ConfigRequestEnv& env) {
    ClientInfo::SetResRoot(env.resRoot);
    ClientInfo::resRootBak = env.resRootBak;
    ClientInfo::UpdateOption = static_cast<ForceUpdateOption>(env.UpdateOption);
    ClientInfo::forceUpdateUrl = env.forceUpdateUrl;
    ClientInfo::SetErrorUrl(env.error_url);
    ClientInfo::upLoad_clientLog_url = env.upLoad_clientLog_url.value_or("");
    ClientInfo::upLoad_last_clientLog_flag = env.upLoad_last_clientLog_flag;
    ClientInfo::bOpenUrlRewrite = env.bOpenUrlRewrite;
    ClientInfo::IsUpdateAfterLogin = env.IsUpdateAfterLogin;
    ClientInfo::IsCheckServer = env.IsCheckServer;
    ClientInfo::login_in_loading = env.login_in_loading;
}

void BindRequestEnvToClientInfo(ConfigRequestEnv& env) {
    // The hooks get the environment as an argument and capture nothing, so they stay valid when
    // the environment is copied or moved.
    env.refresh = [](ConfigRequestEnv& e) { ReadRequestEnvFromClientInfo(e); };
    env.onMobileTable = [](const ConfigRequestEnv& e) { StoreReplyInClientInfo(e); };
    env.checkClientNeedUpdate = [](const ConfigRequestEnv&) { return ClientInfo::CheckClientNeedUpdate(); };
}

}  // namespace wc

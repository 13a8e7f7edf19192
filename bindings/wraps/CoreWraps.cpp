// The logger's script channel and the general utilities.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/core/GameObject.h"
#include "platform/UtilPlatform.h"
#include "script/LuaScriptMgr.h"
#include "script/cookies/CookieManager.h"

namespace wc::bind {
namespace {

// ---- ZLog -------------------------------------------------------------------------------------

void ZLogLuaLog(int level, std::string_view text) { ZLog::LuaLog(level, text); }
std::shared_ptr<ZLog> ZLogNew() { return std::make_shared<ZLog>(); }

// ---- Util ---------------------------------------------------------------------------------------

std::string UtGetResPlatform() { return Util::GetResPlatform(); }
std::string UtGetResPlatformPC(bool needPCWXRes) { return Util::GetResPlatform(needPCWXRes); }
// The buffer is passed by reference: the digest and the buffer come back.
std::tuple<std::string, std::string> UtMD5Buffer(std::string buffer) {
    std::string digest = Util::MD5Buffer(std::vector<std::uint8_t>(buffer.begin(), buffer.end()));
    return {digest, buffer};
}
std::string UtMd5file(std::string file) { return Util::Md5file(file); }
void UtSetObjectAndChildrenLayer(engine::GameObject* go, int layer) {
    if (!go) return;
    go->set_layer(layer);
    engine::Transform* t = go->transform();
    for (int i = 0; t && i < t->childCount(); ++i) UtSetObjectAndChildrenLayer(t->GetChild(i)->gameObject(), layer);
}
// Runs a chunk in the script manager's state; its results are not returned.
void UtDoLuaString(std::string_view chunk) { LuaScriptMgr::GetInstance().DoString(chunk); }
int UtGetLuaObjectCount() { return LuaScriptMgr::GetInstance().lua->translator->GetObjCnt(); }
int UtGetLuaNullObjectCount() { return LuaScriptMgr::GetInstance().lua->translator->GetNullObjCnt(); }
void UtPrintLuaObject() { LuaScriptMgr::GetInstance().lua->translator->PrintLuaObject(); }
std::shared_ptr<Util> UtNew() { return std::make_shared<Util>(); }
// The video overloads: the shorter ones pass a zero position and size.
void UtLoadVideo3(const std::string& v, engine::GameObject* p, LuaFunctionPtr play) {
    UtilPlatform::LoadVideo(v, p, std::move(play), nullptr, nullptr, {}, {});
}
void UtLoadVideo4(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end) {
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), nullptr, {}, {});
}
void UtLoadVideo5(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end,
                  LuaFunctionPtr err) {
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), std::move(err), {}, {});
}
void UtLoadVideo9(const std::string& v, engine::GameObject* p, LuaFunctionPtr play, LuaFunctionPtr end,
                  LuaFunctionPtr err, float x, float y, float w, float h) {
    UtilPlatform::LoadVideo(v, p, std::move(play), std::move(end), std::move(err), {x, y}, {w, h});
}

// ---- CookieManager ----------------------------------------------------------------------------------

// The singleton lives on after the state; the script side does not own it.
auto CmShared() { return Unowned{&CookieManager::sharedCookieManager()}; }

}  // namespace

ClassReg ZLogWrap() {
    LuaType::Declare<ZLog>("ZLog");
    return {LuaType::Of<ZLog>(), LuaType::Root(), "ZLog", false,
            {
                Fn<ZLog, "LuaLog", &ZLogLuaLog>(),
                Ctor<ZLog, &ZLogNew>(),
                ToStringFn(),
                ClassTypeEntry<ZLog>(),
            }};
}

ClassReg UtilWrap() {
    using U = Util;
    LuaType::Declare<U>("Util");
    return {LuaType::Of<U>(), LuaType::Root(), "Util", false,
            {
                Fn<U, "IsHttpCdn", &Util::IsHttpCdn>(),
                Fn<U, "GetWebResRootUrl", &Util::GetWebResRootUrl>(),
                Fn<U, "GetWebResNoCDNUrl", &Util::GetWebResNoCDNUrl>(),
                Fn<U, "Md5file", &UtMd5file>(),
                Fn<U, "MD5Buffer", &UtMD5Buffer>(),
                Fn<U, "LuaPath", &Util::LuaPath>(),
                Fn<U, "GetWritablePath", &Util::GetWritablePath>(),
                Fn<U, "GetReadOnlyPath", &Util::GetReadOnlyPath>(),
                Fn<U, "GetReadOnlyPathForLoadFromFile", &Util::GetReadOnlyPathForLoadFromFile>(),
                Fn<U, "GetLocalIp", &Util::GetLocalIp>(),
                Fn<U, "GetReadablePath", &Util::GetReadablePath>(),
                Fn<U, "GetReadablePathForLoadFromFile", &Util::GetReadablePathForLoadFromFile>(),
                Fn<U, "GetReadOnlyConfuseJsonPath", &Util::GetReadOnlyConfuseJsonPath>(),
                Fn<U, "GetDownWritablePath", &Util::GetDownWritablePath>(),
                Fn<U, "GetDownReadOnlyPath", &Util::GetDownReadOnlyPath>(),
                Fn<U, "GetDownStreamPath", &Util::GetDownStreamPath>(),
                Fn<U, "GetCachePath", &Util::GetCachePath>(),
                Fn<U, "GetHTTPDownloadPath",
                   static_cast<std::string (*)(std::string_view, int, bool)>(&Util::GetHTTPDownloadPath)>(),
                Fn<U, "GetPlatForm", &Util::GetPlatForm>(),
                Fn<U, "GetResPlatform", &UtGetResPlatform, &UtGetResPlatformPC>(),
                Fn<U, "GetHardWareOSType", &UtilPlatform::GetHardWareOSType>(),
                Fn<U, "GetWXPlatform", &UtilPlatform::GetWXPlatform>(),
                Fn<U, "IsCustomMiniGameVersion", &Util::IsCustomMiniGameVersion>(),
                Fn<U, "GetAssetPath", &Util::GetAssetPath>(),
                Fn<U, "NormalizePath", &Util::NormalizePath>(),
                Fn<U, "StripFirstSplash", &Util::StripFirstSplash>(),
                Fn<U, "SetObjectAndChildrenLayer", &UtSetObjectAndChildrenLayer>(),
                Fn<U, "LoadVideo", &UtLoadVideo3, &UtLoadVideo4, &UtLoadVideo5, &UtLoadVideo9>(),
                Fn<U, "DestroyWxVideo", &UtilPlatform::DestroyWxVideo>(),
                Fn<U, "IsWX", &Util::IsWX>(),
                Fn<U, "IsQQ", &Util::IsQQ>(),
                Fn<U, "IsTT", &Util::IsTT>(),
                Fn<U, "IsKS", &Util::IsKS>(),
                Fn<U, "IsMT", &Util::IsMT>(),
                Fn<U, "IsMiniGame", &Util::IsMiniGame>(),
                Fn<U, "GetMemoryVail", &UtilPlatform::GetMemoryVail>(),
                Fn<U, "IsFunExist", &Util::IsFunExist>(),
                Fn<U, "DoLuaString", &UtDoLuaString>(),
                Fn<U, "SetCanvasSize", &UtilPlatform::SetCanvasSize>(),
                Fn<U, "GetLuaObjectCount", &UtGetLuaObjectCount>(),
                Fn<U, "GetLuaNullObjectCount", &UtGetLuaNullObjectCount>(),
                Fn<U, "PrintLuaObject", &UtPrintLuaObject>(),
                Fn<U, "GetSDCardAvailaleSize", &UtilPlatform::GetSDCardAvailaleSize>(),
                Fn<U, "GetBatteryLevel", &UtilPlatform::GetBatteryLevel>(),
                Fn<U, "InitEncryptKey", &Util::InitEncryptKey>(),
                Fn<U, "ClearAllWxCache", &UtilPlatform::ClearAllWxCache>(),
                Fn<U, "SetStrPlayerPrefs", &UtilPlatform::SetStrPlayerPrefs>(),
                Fn<U, "UploadCurrentWxLog", &UtilPlatform::UploadCurrentWxLog>(),
                Fn<U, "UploadLastWxLog", &UtilPlatform::UploadLastWxLog>(),
                Fn<U, "GetWXBenchmarkLevel", &UtilPlatform::GetWXBenchmarkLevel>(),
                Fn<U, "SetJsInterval", &UtilPlatform::SetJsInterval>(),
                Fn<U, "ClearJsInterval", &UtilPlatform::ClearJsInterval>(),
                Fn<U, "OnMinigameHideCallback", &UtilPlatform::OnMinigameHideCallback>(),
                Fn<U, "OnMinigameShowCallback", &UtilPlatform::OnMinigameShowCallback>(),
                Fn<U, "GetMinigameWindowStatusBarHeight", &UtilPlatform::GetMinigameWindowStatusBarHeight>(),
                Fn<U, "IsWxFirst", &UtilPlatform::IsWxFirst>(),
                Fn<U, "GetDynamicMemorySize", &UtilPlatform::GetDynamicMemorySize>(),
                Fn<U, "CreateGameClub", &UtilPlatform::CreateGameClub>(),
                Fn<U, "RemoveGameClub", &UtilPlatform::RemoveGameClub>(),
                Fn<U, "GetGameClubData", &UtilPlatform::GetGameClubData>(),
                Fn<U, "CheckIsAddedToMyMiniProgram", &UtilPlatform::CheckIsAddedToMyMiniProgram>(),
                Ctor<U, &UtNew>(),
                ToStringFn(),
                Var<U, "m_persistent_data_path", &Util::m_persistent_data_path>(),
                Var<U, "m_streaming_assets_path", &Util::m_streaming_assets_path>(),
                Var<U, "m_android_loadfromfile_path", &Util::m_android_loadfromfile_path>(),
                Var<U, "m_temporary_cache_path", &Util::m_temporary_cache_path>(),
                Var<U, "m_lua_script_path", &Util::m_lua_script_path>(),
                Var<U, "sound_path", &Util::sound_path>(),
                Var<U, "lua_key_path", &Util::lua_key_path>(),
                Var<U, "isConfuse", &Util::isConfuse>(),
                Var<U, "isCheckConfuse", &Util::isCheckConfuse>(),
                Var<U, "m_Platform", &Util::m_Platform>(),
                Var<U, "DelayUnloadFrameConnt", &Util::DelayUnloadFrameConnt>(),
                Var<U, "m_data_path", &Util::m_data_path>(),
                ClassTypeEntry<U>(),
            }};
}

ClassReg CookieManagerWrap() {
    using M = CookieManager;
    LuaType::Declare<M>("CookieManagerSpace.CookieManager");
    return {LuaType::Of<M>(), LuaType::Root(), "CookieManager", false,
            {
                Fn<M, "sharedCookieManager", &CmShared>(),
                Fn<M, "CreateCookie", &CookieManager::CreateCookie>(),
                Fn<M, "WriteSingleCookie", &CookieManager::WriteSingleCookie>(),
                Fn<M, "GetCookiePath", &CookieManager::GetCookiePath>(),
                // One manager guards the one "Cookies" table: a manager made
                // by a script is the shared one.
                Ctor<M, &CmShared>(),
                ToStringFn(),
                ClassTypeEntry<M>(),
            }};
}

}  // namespace wc::bind

/*
 * Loads a bundle or a picture in one blocking call, and reports a script error where the web
 * resource mode rules that out. A bundle is looked up in the resource service, then opened from
 * its path or from a copy of its bytes, decrypted first when needed. A PNG skips the service and
 * is read straight from the packaged files. Nothing is remembered between calls, and failure is
 * told by a null result.
 */
#include "client/loading/SyncResLoader.h"

extern "C" {
#include <lua.h>
}

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/DataEncrypt.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/WebGL_Confing.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Texture.h"
#include "resource/FileHelperEx.h"
#include "resource/ResService.h"
#include "script/LuaScriptMgr.h"

namespace wc {

namespace {

bool WebResourceMode() { return WebGL_Confing::IsWebglRuntime && WebGL_Confing::ResEnableWebMode; }

// The scripts' error log with the script stack appended. The message goes
// to "logerror" as an argument: a resource name never becomes script text.
void ScriptErrorWithTrace(const std::string& message) {
    lua_State* L = LuaScriptMgr::GetInstance().GetL();
    // The height is saved so that both lookups may leave what they pushed; lua_settop then drops
    // it all, whichever branch ran.
    const int top = lua_gettop(L);
    std::string text = message + "   ";
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        // A missing, replaced or failing debug.traceback leaves the message without a stack, and
        // the error is still reported.
        if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) == 0 && lua_isstring(L, -1)) text += lua_tostring(L, -1);
    }
    lua_settop(L, top);
    lua_getglobal(L, "logerror");
    if (lua_isfunction(L, -1)) {
        lua_pushlstring(L, text.data(), text.size());
        if (lua_pcall(L, 1, 0, 0) != 0) ZLog::LogError(text);
    } else {
        ZLog::LogError(text);
    }
    lua_settop(L, top);
}

}  // namespace

std::shared_ptr<engine::AssetBundle> SyncResLoader::LoadBundle(const std::string& resName, bool& resNeedDownLoad) {
    if (WebResourceMode()) {
        // Set before the return, so the caller can tell this null from that of a bundle the
        // service doesn't have.
        resNeedDownLoad = true;
        ScriptErrorWithTrace("webgl环境不允许同步加载LoadBundle ：" + resName);
        return nullptr;
    }
    resNeedDownLoad = false;
    ResService::ResLoadInfo info = ResService::GetInstance().GetResLoadInfo(resName);
    if (!info.Exist()) return nullptr;
    if (info.CanLoadWithPath()) return DataEncrypt::LoadBundleFromEncryptFile(info.GetPathForLoadfromfile());
    const Bytes* data = info.GetData();
    if (!data) return nullptr;
    // Decryption rewrites the buffer in place, so it works on a copy and the service's bytes stay
    // as they were for the next load.
    Bytes bytes = *data;
    if (DataEncrypt::IsBufferEncrypt(bytes)) DataEncrypt::LoadEncryptBufferFromMemory(bytes);
    return engine::AssetBundle::LoadFromMemory(bytes, resName);
}

std::shared_ptr<engine::Texture2D> SyncResLoader::LoadTextureFromRes(const std::string&) { return nullptr; }

std::shared_ptr<engine::Texture2D> SyncResLoader::LoadTextureFromBundle(const std::string& resName) {
    if (WebResourceMode()) ScriptErrorWithTrace("webgl环境不允许同步加载LoadTextureFromBundle ：" + resName);
    return nullptr;
}

std::shared_ptr<engine::Texture2D> SyncResLoader::LoadTextureFromBytes(const std::string& resName, int, int, int) {
    if (WebResourceMode()) ScriptErrorWithTrace("webgl环境不允许同步加载LoadTextureFromBytes ：" + resName);
    return nullptr;
}

std::shared_ptr<engine::Texture2D> SyncResLoader::LoadTextureFromPng(const std::string& resName) {
    const std::string path = FormatText("/{0}", resName);
    std::optional<Bytes> bytes = FileHelperEx::Instance().ReadAllBytesInStreamingAsset(path);
    if (!bytes) {
        ZLog::LogError("SyncResLoader: LoadTextureFromPng Failed. filePath = {0}", path);
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    if (!texture->LoadImage(*bytes)) {
        // Not a PNG: no placeholder texture in its place.
        ZLog::LogError("SyncResLoader: LoadTextureFromPng Failed. filePath = {0}", path);
        return nullptr;
    }
    // The second argument gives up the readable pixels, so any pixel edit has to come before this
    // line.
    texture->Apply(false, true);
    return texture;
}

}  // namespace wc

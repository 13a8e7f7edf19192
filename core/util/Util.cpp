/*
 * Turns relative resource names into full paths and URLs, digests files and buffers, answers
 * platform questions and derives the text key, all on static state that is not locked here.
 * Initpath must run before the path getters: it copies the engine's roots, trims the streaming
 * root on the web and then fires the pathsReady hook. The getters pick a root and hand it with the
 * name to JoinRootPath, which refuses names that climb out and returns an empty string for them.
 * What lies above this layer is reached through the hooks table, so the hooks must be installed
 * before the calls that use them.
 */
#include "core/util/Util.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/crypto/Md5.h"
#include "core/crypto/TextEncrypt.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "native/activity/HostActivity.h"

namespace wc {
namespace {

// One pass from left to right; text already replaced is not searched again. Collapsing "//" to "/"
// in "a///b" therefore gives "a//b", not "a/b". `from` must not be empty, since the search would
// then hit at the same position without end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Makes a NUL visible as the two characters \0, so that a refused name shows in the log where it
// was cut or padded.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

bool IsWeb() { return WebGL_Confing::IsWebglRuntime; }

// Points a build output folder at the source resource folder: "x/Debug/StreamingAssets" becomes
// "x/Resource/StreamingAssets". A root with neither pattern comes back unchanged.
std::string LocalTestRoot(const std::string& root) {
    std::string r = ReplaceAll(root, "Release/StreamingAssets", "Resource/StreamingAssets");
    return ReplaceAll(r, "Debug/StreamingAssets", "Resource/StreamingAssets");
}

// Digest of a whole stream from its position; empty with cause on failure.
std::string DigestStream(std::istream& in, std::string& cause) {
    Md5 md5;
    std::array<char, 64 * 1024> chunk{};
    while (in) {
        in.read(chunk.data(), chunk.size());
        // The last read usually comes up short and sets the fail state, yet its bytes still count.
        // They are hashed before the loop tests the stream again; testing first would lose the
        // tail of the data.
        const std::streamsize got = in.gcount();
        if (got > 0) md5.Update(chunk.data(), static_cast<std::size_t>(got));
    }
    // Reaching the end also ends the loop, so only bad() tells a real read error from a normal
    // finish.
    if (in.bad()) {
        cause = "read failed";
        return {};
    }
    std::string hex = md5.Final();
    if (hex.empty()) cause = md5.error();
    return hex;
}

}  // namespace

Util::Hooks Util::hooks{};

// Each probe reads the live table when it is run, not when the list is built, and compares it with
// a fresh default table. The list may therefore be fetched before the hooks are installed, but
// must be run after.
RequiredHookList Util::RequiredHooks() {
    return {
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, luaFileExists),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, resRoots),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, pathsReady),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, packageName),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, engineVersion),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, printScriptStack),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, startTask),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, cleanSceneResources),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, doUnloadUnusedAssets),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, bundleDelayUnLoadFrame),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, builtinTexture),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, setFirstScreenProgress),
        WC_REQUIRED_HOOK(Util::hooks, Util::Hooks{}, screenSizeDirty),
    };
}

std::string Util::m_data_path;
std::string Util::m_persistent_data_path;
// On the web this starts as the engine's root and is overwritten with the trimmed one by
// GetWebResRootUrl.
std::string Util::m_streaming_assets_path;
// Keeps the engine's streaming root as it was before any web trimming.
std::string Util::m_android_loadfromfile_path;
std::string Util::m_temporary_cache_path;
std::string Util::m_lua_script_path;
std::string Util::sound_path = "sound";
std::string Util::lua_key_path;
std::map<std::string, std::string> Util::resConfuseDirMap;
bool Util::isConfuse = false;
bool Util::isCheckConfuse = false;
std::string Util::m_Platform;
int Util::DelayUnloadFrameConnt = 5;
bool Util::wx_is_first = false;
// True once m_streaming_assets_path holds the trimmed web root; it keeps the trimming from being
// done twice.
bool Util::m_gotAssetsPath = false;
// Root that bypasses the CDN, filled on first success. Empty means it is not resolved yet.
std::string Util::m_nocdn_streaming_assets_path;

// The names IsFunExist answers true for. They are plain text compared whole and with case, so a
// dot or an "@6" is part of the name, and an entry here does not by itself bind to any function.
const std::vector<std::string> Util::methodList = {
        "test",
        "SetRainArg",
        "SetSnowArg",
        "ScreenDistortionEffect2_p9",
        "ButtonPlayDefaultSound",
        "GetSpritesInAtlas",
        "SetScreenResolution",
        "BlurScreenPercent",
        "SetLight",
        "Scene3dPackPrefabs",
        "ScrollViewUpdate1",
        "ScreenEffectNew",
        "UITextureUpdate",
        "ReadFileByWWWCallback",
        "TerrainCheckType",
        "IsFullPackage",
        "CanCacheSound",
        "WeatherRegisterSoundFunc1",
        "Fix3WLoadShaderBug",
        "OpenWebview",
        "CreatePlaneShadow",
        "SetDecodeTextureThreadCount",
        "FastBloom",
        "AvatarUseWorldPosForFallOff",
        "StartDownLoadPngFile",
        "FadeMotionBlurEffect",
        "ScreenWaveEffect",
        "SetIconLossless",
        "ModelOpenAsyncLoadAnimation",
        "AddPriorResInfo",
        "FixedGetTransparentVersion",
        "UseArtFont",
        "Play3DSoundWithInterval",
        "ShowMapInfo",
        "RemainFilesInOrder",
        "SetSceneComponentVisible",
        "TransitionKit.TransitionWindFX@6",
        "UIScrollViewSystem.ForceToStop",
        "CommonConst.SceneTileResCacheTimeWhenCacheCntReachMax",
        "CommonConst.SceneTileReleaseNumPerFrame",
        "CheckSupportStencil",
        "Iflytek.SetVoiceUseOpencoreCodec",
        "GrepSceneWithoutBlur",
        "PreloadModelAnimations",
        "AddMustPreLoadAnims",
        "SetCastRecevieShadow",
        "isSkipStaticBatchCombine",
        "CustomCameraPlaneShadow",
        "PreLoadMainRoleFxTemplate",
        "CinemaDirectorMgr.InitCamsEffectDelegateAfterLoaded",
        "UIScrollViewSystem.cameraOrthographicSize",
        "CommonConst.AvatarUseAntiAliasing",
        "FxManager.GetAllDepenciesByPrefabName",
        "OpenWindowASyn",
        "FixUIEffectActiveBug",
        "Avatar3DCameraUse24Depth",
        "CommonModelAnimationFadeTime",
        "HandleLowMemoryWarning",
        "GetScreenSize",
        "GetSDCardAvailaleSize",
        "HasCompleteDynamic",
        "EngineVersion",
        "ZReflection",
        "HandleLowMemoryWarningInterval",
        "ScrollViewOpenBorderTransparent",
        "UICamera.Filter",
        "HDRHelperPostExposure",
        "Enable2DMapPathAnalysis",
        "OpenScrollViewTextureAntiAliasing",
        "KovelLoader.LoadManifest",
        "OpenModelOutLine",
        "NetManager.ConnectAsynOld",
        "Remote Debug",
        "Kovel.KovelShader",
        "GetBatteryLevel",
        "GetIsBangScreen",
        "ShowRestartPanel",
        "HideAllAttachedFx",
        "SetRenderCamera",
        "FlashText",
        "GroupCount",
        "CircleShadowRog",
        "SetKovelShader",
        "ClearAllObj",
        "SetTransparentMode",
        "CircleShadowXOffset",
        "ShakeAnimationCurve",
        "SetTransparentAlpha",
        "MinEffectOutlineDilate",
        "AddTextDeltaZ",
        "SetClipboardData",
        "RemoveNoUsePhysicArg",
        "OpenFXCountLimit",
        "GetWxDeviceMemory",
        "SetResCacheTime",
        "ReStartResourceUpdate2",
        "PostUploadLogcat",
        "BeginWxResPreload",
        "SetPosZFactor",
        "widgetMaxDepth",
        "SetGCWeightThreshold",
        "MakePixelPerfect",
        "OpenRapidCollsionCheck",
        "OpenCustomerServiceChat",
        "NeedCheckSdkComplete",
        "CallCloseWindowInLua",
        "GetTransform",
        "CreateGameClub",
        "WXHelper.GetWxScreenWidth",
        "WXHelper.GetWxScreenHeight",
        "ColliderObjInit",
        "VideoSize",
        "IsTT",
        "SupportInstancing",
        "SetHeadParams"};

void Util::Initpath() {
    m_data_path = engine::Application::dataPath;
    m_persistent_data_path = engine::Application::persistentDataPath;
    m_streaming_assets_path = engine::Application::streamingAssetsPath;
    ZLog::Log("Application.streamingAssetsPath {0}", m_streaming_assets_path);
    m_android_loadfromfile_path = m_streaming_assets_path;
    std::error_code ec;
    // With the error code given, a missing temporary folder yields an empty path instead of an
    // exception.
    m_temporary_cache_path = std::filesystem::temp_directory_path(ec).string();
    if (IsWeb()) {
        const std::string loopback = kWebLocalTestLoopback.Value();
        const std::string lan = kWebLocalTestLanPrefix.Value();
        // The empty checks matter: find() with an empty text hits at position 0, so an unset
        // address would turn every web run into a local test.
        if ((!loopback.empty() && m_streaming_assets_path.find(loopback) != std::string::npos) ||
            (!lan.empty() && m_streaming_assets_path.find(lan) != std::string::npos)) {
            // Must be set before GetWebResRootUrl below, which reads it to choose the resource
            // folder and then caches the result.
            WebGL_Confing::IsLocalTest = true;
            ZLog::Log("WebGL local test mode: the packaged root is a local address");
        }
        ZLog::Log("GetWebResRootUrl WebGL_Confing.IsLocalTest = {0}", WebGL_Confing::IsLocalTest);
        m_streaming_assets_path = GetWebResRootUrl();
        ZLog::Log("当前域名下的资源根路径: {0}", m_streaming_assets_path);
    }
    // Comes last so that the hook sees the final roots, web trimming included.
    if (hooks.pathsReady) hooks.pathsReady();
}

// Decides on the text alone, without touching the file system. Leading '/' is allowed because the
// name is appended to a root anyway; an empty name passes too. Only a component that is exactly
// ".." is refused, so "a/..b" passes while "a/../b" does not.
bool Util::IsSafeRelativePath(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return false;
    if (!relative.empty() && relative.front() == '\\') return false;
    // Looks for a drive letter behind any leading slashes, so "/C:/x" is refused just like "C:/x".
    std::size_t start = relative.find_first_not_of('/');
    if (start != std::string_view::npos && relative.size() - start >= 2) {
        const char c = relative[start];
        if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && relative[start + 1] == ':') return false;
    }
    std::size_t pos = 0;
    // Both slash kinds end a component. For "a/.." the first round checks "a" and moves pos to 2,
    // the second finds no separator, takes end as 4 and refuses "..". The bound includes size()
    // because pos may stand there after a trailing separator; substr then gives an empty
    // component.
    while (pos <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(pos, end - pos) == "..") return false;
        pos = end + 1;
    }
    return true;
}

// The name is checked before it is normalized, and an empty result means refused. Only the
// relative part is normalized: collapsing slashes in the root as well would break the "//" after a
// URL's scheme.
std::string Util::JoinRootPath(std::string_view root, std::string_view relative) {
    if (!IsSafeRelativePath(relative)) {
        ZLog::LogError("Path refused, it leaves its root: {0}", Printable(relative));
        return {};
    }
    std::string out(root);
    out += NormalizePath(relative);
    return out;
}

// The result starts with '/', so it can follow a root directly: "a//b" gives "/a/b" and an empty
// path gives "/".
std::string Util::NormalizePath(std::string_view path) {
    std::string p;
    p.reserve(path.size() + 1);
    if (path.empty() || path.front() != '/') p += '/';
    p.append(path);
    return ReplaceAll(p, "//", "/");
}

// The leading slash goes before the doubles are collapsed, so "/a//b" gives "a/b" but "//a" still
// gives "/a".
std::string Util::StripFirstSplash(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return ReplaceAll(path, "//", "/");
}

// The web has no writable folder: the answer is empty, and the script stack is printed to show
// which script asked.
std::string Util::GetWritablePath(std::string_view url) {
    if (IsWeb()) {
        if (hooks.printScriptStack) hooks.printScriptStack();
        return {};
    }
    return JoinRootPath(m_persistent_data_path, url);
}

// cdnUrl matters only on the web. When the root without CDN cannot be resolved yet, the usual web
// root stands in, so the caller still gets a path.
std::string Util::GetReadOnlyPath(std::string_view url, bool cdnUrl) {
    if (IsWeb()) {
        std::string root = cdnUrl ? GetWebResRootUrl() : GetWebResNoCDNUrl();
        if (root.empty()) root = GetWebResRootUrl();
        return JoinRootPath(root, url);
    }
    return JoinRootPath(m_streaming_assets_path, url);
}

std::string Util::GetReadOnlyPathForLoadFromFile(std::string_view url) {
    return JoinRootPath(m_android_loadfromfile_path, url);
}

namespace {
// An empty path is what JoinRootPath returns for a refused name and counts as not existing. Errors
// and folders also give false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

// A file in the writable folder takes precedence over the packaged one of the same name. The web
// skips that step, which also avoids the stack print in GetWritablePath. The read-only path is
// returned without checking that the file exists.
std::string Util::GetReadablePath(std::string_view url) {
    if (!IsWeb()) {
        std::string writable = GetWritablePath(url);
        if (FileExists(writable)) return writable;
    }
    return GetReadOnlyPath(url, true);
}

// Same precedence as GetReadablePath, but the fallback off the web is the untrimmed root kept by
// Initpath.
std::string Util::GetReadablePathForLoadFromFile(std::string_view url) {
    if (IsWeb()) return GetReadOnlyPath(url, true);
    std::string writable = GetWritablePath(url);
    if (FileExists(writable)) return writable;
    return GetReadOnlyPathForLoadFromFile(url);
}

std::string Util::GetReadOnlyConfuseJsonPath(std::string_view url) { return GetReadOnlyPath(url, true); }
std::string Util::GetDownWritablePath(std::string_view) { return {}; }
std::string Util::GetDownReadOnlyPath(std::string_view) { return {}; }
std::string Util::GetDownStreamPath(std::string_view) { return {}; }
std::string Util::GetCachePath(std::string_view) { return {}; }

// No path is remapped here; isNewPath is still written so the caller never reads a stale value.
std::string Util::HandlePath(std::string_view path, bool& isNewPath) {
    isNewPath = false;
    return std::string(path);
}

std::string Util::GetLocalIp() { return {}; }

// "ui/main" and "ui/main.lua" both become "lua_source/ui/main.lua". The path is returned only if
// the hook confirms the file; with no hook installed the result is empty for every name.
std::string Util::LuaPath(std::string_view name) {
    std::string path = "lua_source/";
    path.append(name);
    if (!name.ends_with(".lua")) path += ".lua";
    if (hooks.luaFileExists && hooks.luaFileExists(path)) return path;
    return {};
}

std::string Util::GetAssetPath(std::string_view resName) {
    return FormatText("/assetbundle/{0}/{1}", GetResPlatform(true), resName);
}

// The unnamed number has no effect. Without the hook, a default ResRoots supplies the roots and
// version.
std::string Util::GetHTTPDownloadPath(std::string_view url, int, bool useBakUrl) {
    return GetHTTPDownloadPath(hooks.resRoots ? hooks.resRoots() : ResRoots{}, url, useBakUrl);
}

// The version goes into the query, and with URL rewriting into the path too: "a/b.png" at version
// 7 gives the root followed by "/_res_md5_7_/a/b.png?v=7".
std::string Util::GetHTTPDownloadPath(const ResRoots& roots, std::string_view url, bool useBakUrl) {
    const std::string& root = useBakUrl ? roots.resRootBak : roots.resRoot;
    const int v = roots.remoteResVersion;
    const std::string p = NormalizePath(url);
    if (roots.bOpenUrlRewrite) return FormatText("{0}/_res_md5_{1}_{2}?v={3}", root, v, p, v);
    return FormatText("{0}/{1}?v={2}", root, p, v);
}

// Trims the root once and caches it; later calls return the stored value until ResetWebResRootUrl
// clears the flag. An empty root is logged but cached all the same.
std::string Util::GetWebResRootUrl() {
    if (m_gotAssetsPath) return m_streaming_assets_path;
    std::string root = m_streaming_assets_path;
    if (root.empty()) ZLog::LogError("Application.streamingAssetsPath 为空");
    if (WebGL_Confing::IsLocalTest) root = LocalTestRoot(root);
    ZLog::Log("m_streaming_assets_path {0} ", root);
    if (root.find("webgl_web") != std::string::npos) {
        // Everything from the first "webgl_web" to the last "StreamingAssets" after it.
        const std::size_t from = root.find("webgl_web");
        const std::size_t last = root.rfind("StreamingAssets");
        // 9 and 15 are the lengths of "webgl_web" and "StreamingAssets". In
        // "R/webgl_web/v1/StreamingAssets" from is 2 and last is 15, so 28 characters go and "R/"
        // remains. The test on last skips a "StreamingAssets" that stands before the match, where
        // the erase length would make no sense.
        if (last != std::string::npos && last >= from + 9) root.erase(from, last + 15 - from);
    } else if (root.find("webgl_wx") != std::string::npos) {
        // Here the two folder names must be adjacent; with anything between them the root stays as
        // it is.
        root = ReplaceAll(root, "webgl_wx/StreamingAssets", "");
    }
    ZLog::Log("final m_streaming_assets_path {0} ", root);
    m_streaming_assets_path = root;
    m_gotAssetsPath = true;
    return m_streaming_assets_path;
}

void Util::ResetWebResRootUrl(std::string_view path) {
    ZLog::Log("ResetWebResRootUrl path = {0} ", path);
    m_streaming_assets_path = std::string(path);
    // Without clearing the flag the call below would return the new path untrimmed.
    m_gotAssetsPath = false;
    GetWebResRootUrl();
}

// Only a success is cached. A failure returns empty, so a later call can succeed once the hook
// delivers the remote URL.
std::string Util::GetWebResNoCDNUrl() {
    if (!m_nocdn_streaming_assets_path.empty()) return m_nocdn_streaming_assets_path;
    if (WebGL_Confing::IsLocalTest) {
        m_nocdn_streaming_assets_path = LocalTestRoot(m_streaming_assets_path);
        return m_nocdn_streaming_assets_path;
    }
    std::string remote = hooks.resRoots ? hooks.resRoots().RemoteVersionUrl : std::string();
    if (remote.empty()) {
        const char* text = "GetWebResNoCDNUrl error, ClientInfo.RemoteVersionUrl is null";
        // Same text at two levels: an error in a mini game, a warning elsewhere.
        if (IsMiniGame()) ZLog::LogError(text);
        else ZLog::LogWarning(text);
        return {};
    }
    if (remote.back() != '/') remote += '/';
    m_nocdn_streaming_assets_path = remote + "StreamingAssets";
    return m_nocdn_streaming_assets_path;
}

bool Util::IsHttpCdn() { return m_streaming_assets_path.find("http://") != std::string::npos; }

std::string Util::GetPlatForm() { return "android"; }

// The argument has no effect; only the runtime flag chooses the folder name that GetAssetPath puts
// into its paths.
std::string Util::GetResPlatform(bool) { return WebGL_Confing::IsWxPCRuntime ? "minigame_pc" : "android"; }

bool Util::IsMiniGame() {
    return WebGL_Confing::IsWxRuntime || WebGL_Confing::IsQQRuntime || WebGL_Confing::IsTTRuntime ||
           WebGL_Confing::IsKSRuntime || WebGL_Confing::IsMTRuntime;
}
bool Util::IsWX() { return WebGL_Confing::IsWxRuntime; }
bool Util::IsQQ() { return WebGL_Confing::IsQQRuntime; }
bool Util::IsTT() { return WebGL_Confing::IsTTRuntime; }
bool Util::IsKS() { return WebGL_Confing::IsKSRuntime; }
bool Util::IsMT() { return WebGL_Confing::IsMTRuntime; }

bool Util::IsCustomMiniGameVersion() {
    const std::string designation = kMiniGameEngineDesignation.Value();
    // An empty designation would be found in any version text, so it must count as no match.
    if (designation.empty() || !hooks.engineVersion) return false;
    return hooks.engineVersion().find(designation) != std::string::npos;
}

bool Util::IsFunExist(std::string_view funName) {
    for (const auto& name : methodList) {
        if (name == funName) return true;
    }
    return false;
}

std::string Util::Md5file(const std::string& file) {
    if (IsWeb()) {
        ZLog::LogError("webgl环境兼容提示：Md5file");
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    // Preset for the case where the file does not open; DigestStream replaces it when reading or
    // hashing fails.
    std::string cause = "cannot open " + file;
    std::string hex;
    if (in) hex = DigestStream(in, cause);
    if (hex.empty()) ZLog::LogError("md5file() fail, error:{0}", cause);
    return hex;
}

std::string Util::MD5Buffer(const std::vector<std::uint8_t>& buffer) {
    Md5 md5;
    md5.Update(buffer.data(), buffer.size());
    std::string hex = md5.Final();
    if (hex.empty()) ZLog::LogError("MD5Buffer() fail, error:{0}", md5.error());
    return hex;
}

// Works on the calling thread and starts none itself. An empty md5File afterwards means failure.
void Util::MD5BufferInThread(const std::vector<std::uint8_t>& buffer, std::string& md5File) {
    md5File.clear();
    Md5 md5;
    md5.Update(buffer.data(), buffer.size());
    md5File = md5.Final();
    if (md5File.empty()) ZLog::LogError("MD5BufferInThread() fail, error:{0}", md5.error());
}

// Digests from the current position to the end and leaves the stream at its end, so the caller
// must clear and rewind it before reading again.
std::string Util::MD5Stream(std::istream& stream) {
    std::string cause;
    std::string hex = DigestStream(stream, cause);
    if (hex.empty()) ZLog::LogError("MD5Stream() fail, error:{0}", cause);
    return hex;
}

// The key depends only on the package text, taken from the hook or, without one, from the native
// activity. Install the hook first if its text is to count.
void Util::InitEncryptKey() {
    const std::string package =
        hooks.packageName ? hooks.packageName() : native::HostActivity::Call("GetPackageVersion", "", "");
    TextEncrypt::SetKey(TextEncrypt::DeriveKey(package));
}

}  // namespace wc

#pragma once
// Static helpers for paths, web addresses, platform flags, MD5 and the host's
// feature list, used by every subsystem and by the scripts.
//
// Paths: every file path built from outside text (server lists, scripts,
// version files) goes through JoinRootPath, the one path helper. It refuses a
// relative path that would leave its root.
#include "core/util/RequiredHooks.h"
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

namespace wc {

// Marks in the packaged root that switch the web build into local-test mode,
// and the designation of the customised engine build used for mini-games.
inline constexpr Setting kWebLocalTestLoopback{"util.web_local_test_loopback", "127.0.0.1"};
inline constexpr Setting kWebLocalTestLanPrefix{"util.web_local_test_lan_prefix", "192.168."};
inline constexpr Setting kMiniGameEngineDesignation{"util.minigame_engine_designation", "minigame"};

class Util {
public:
    // What the download addresses need of the client configuration, which
    // lives above this layer and hands it over through Hooks::resRoots.
    struct ResRoots {
        std::string resRoot;
        std::string resRootBak;
        int remoteResVersion = 0;
        bool bOpenUrlRewrite = false;
        std::string RemoteVersionUrl;
    };

    // Services of higher layers, bound at start-up; each has a harmless
    // default so the helpers work (and test) alone.
    struct Hooks {
        // The script package loader holds a file (path "lua_source/...").
        std::function<bool(const std::string&)> luaFileExists;  // [required]
        // The client configuration's resource roots and remote version.
        std::function<ResRoots()> resRoots;  // [required]
        // Called by Initpath after the folders are set (the script manager
        // copies them).
        std::function<void()> pathsReady;  // [required]
        // The package text the text key is derived from. Default: the
        // platform call "GetPackageVersion" of the host activity.
        std::function<std::string()> packageName;  // [required]
        // The engine's version text.
        std::function<std::string()> engineVersion;  // [required]
        // Prints the scripts' call stack (web build misuse of writable paths).
        std::function<void()> printScriptStack;  // [required]
    };
    static Hooks hooks;
    // The [required] fields, each with its still-at-default probe.
    static RequiredHookList RequiredHooks();

    // Folder variables (readable and writable by the scripts).
    static std::string m_data_path;
    static std::string m_persistent_data_path;
    static std::string m_streaming_assets_path;
    static std::string m_android_loadfromfile_path;
    static std::string m_temporary_cache_path;
    static std::string m_lua_script_path;
    static std::string sound_path;
    static std::string lua_key_path;
    static std::map<std::string, std::string> resConfuseDirMap;
    static bool isConfuse;
    static bool isCheckConfuse;
    static std::string m_Platform;
    static int DelayUnloadFrameConnt;
    static bool wx_is_first;
    static bool m_gotAssetsPath;
    static std::string m_nocdn_streaming_assets_path;
    static const std::vector<std::string> methodList;

    // Folders.
    static void Initpath();

    // The one path helper: root followed by NormalizePath(relative). The
    // empty text, with an error line, when relative would leave root: a ".."
    // segment (either slash), a NUL, a drive letter or a backslash start. A
    // leading "/" is the ordinary root-relative form.
    static std::string JoinRootPath(std::string_view root, std::string_view relative);
    // True when relative stays under any root it is joined to.
    static bool IsSafeRelativePath(std::string_view relative);

    static std::string NormalizePath(std::string_view path);
    static std::string StripFirstSplash(std::string_view path);
    static std::string GetWritablePath(std::string_view url);
    static std::string GetReadOnlyPath(std::string_view url, bool cdnUrl);
    static std::string GetReadOnlyPathForLoadFromFile(std::string_view url);
    static std::string GetReadablePath(std::string_view url);
    static std::string GetReadablePathForLoadFromFile(std::string_view url);
    static std::string GetReadOnlyConfuseJsonPath(std::string_view url);
    static std::string GetDownWritablePath(std::string_view url);
    static std::string GetDownReadOnlyPath(std::string_view url);
    static std::string GetDownStreamPath(std::string_view url);
    static std::string GetCachePath(std::string_view url);
    static std::string HandlePath(std::string_view path, bool& isNewPath);
    static std::string GetLocalIp();
    static std::string LuaPath(std::string_view name);
    static std::string GetAssetPath(std::string_view resName);

    // Addresses.
    static std::string GetHTTPDownloadPath(std::string_view url, int version, bool useBakUrl);
    static std::string GetHTTPDownloadPath(const ResRoots& roots, std::string_view url, bool useBakUrl);
    static std::string GetWebResRootUrl();
    static void ResetWebResRootUrl(std::string_view path);
    static std::string GetWebResNoCDNUrl();
    static bool IsHttpCdn();

    // Platform.
    static std::string GetPlatForm();
    static std::string GetResPlatform(bool needPCWXRes = false);
    static bool IsMiniGame();
    static bool IsWX();
    static bool IsQQ();
    static bool IsTT();
    static bool IsKS();
    static bool IsMT();
    static bool IsCustomMiniGameVersion();
    static bool IsFunExist(std::string_view funName);

    // MD5 as 32 lower-case hexadecimal digits. A failure is logged with the
    // helper's error text and gives the empty text.
    static std::string Md5file(const std::string& file);
    static std::string MD5Buffer(const std::vector<std::uint8_t>& buffer);
    static void MD5BufferInThread(const std::vector<std::uint8_t>& buffer, std::string& md5File);
    static std::string MD5Stream(std::istream& stream);

    // Derives the text key from the package text and installs it. The key is
    // neither logged nor shown.
    static void InitEncryptKey();
};

}  // namespace wc

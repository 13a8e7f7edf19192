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
#include "engine/core/Math.h"
#include "engine/render/Math.h"
#include "engine/task/Task.h"

namespace engine {
class AssetBundle;
class CameraComponent;
class Component;
class GameObject;
class Texture2D;
class Transform;
}  // namespace engine

namespace wc {

// Marks in the packaged root that switch the web build into local-test mode,
// and the designation of the customised engine build used for mini-games.
inline constexpr Setting kWebLocalTestLoopback{"util.web_local_test_loopback", "127.0.0.1"};
inline constexpr Setting kWebLocalTestLanPrefix{"util.web_local_test_lan_prefix", "192.168."};
inline constexpr Setting kMiniGameEngineDesignation{"util.minigame_engine_designation", "minigame"};

class Util {
public:
    // Which share of the first-screen bar a progress value belongs to: the
    // host's own start-up steps or the scripts'.
    enum class FirstScreenCtrlProgressType : int { Host = 0, Lua = 1 };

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

        // The driver's task host (DelayToUnload, DelayRun, the web-build
        // upload task). Default: the engine's scheduler, unowned.
        std::function<engine::TaskHandle(engine::Task)> startTask = &StartUnowned;  // [required]
        // The task host of the window manager's component (DelayRunFunction).
        // Default: the driver's, through startTask.
        std::function<engine::TaskHandle(engine::Task)> startOnWindowManager = &StartOnDriver;  // [optional]
        // The debug flag of the window manager's event camera. Default: no
        // camera to set it on.
        std::function<void(bool)> setUICameraDebug = &Ignore<bool>;  // [optional]
        // The terrain helper's pool clean-up run before an asset unload.
        // Default: nothing to clean.
        std::function<void()> cleanSceneResources = &Nothing;  // [required]
        // The driver's unload of unused assets (argument: only collect).
        std::function<void(bool)> doUnloadUnusedAssets = &Ignore<bool>;  // [required]
        // The recycling scroll views re-read the screen size
        // (UIScrollViewSystem.ScreenSizeDirty). Default: none.
        std::function<void()> screenSizeDirty = &Nothing;  // [required]
        // CommonConst.BundleDelayUnLoadFrame of the client constants.
        std::function<int()> bundleDelayUnLoadFrame = &Zero;  // [required]
        // A texture of the built-in resource bundle by path. Default: none.
        std::function<std::shared_ptr<engine::Texture2D>(const std::string&)> builtinTexture =
            &NoTexture;  // [required]
        // FirstScreenCtrlProgress.SetProgressValue of the first-screen bar.
        std::function<void(FirstScreenCtrlProgressType, float)> setFirstScreenProgress =
            &Ignore2<FirstScreenCtrlProgressType, float>;  // [required]

        static engine::TaskHandle StartUnowned(engine::Task task) { return engine::Tasks::Start(std::move(task)); }
        static engine::TaskHandle StartOnDriver(engine::Task task);
        template <class T> static void Ignore(T) {}
        template <class A, class B> static void Ignore2(A, B) {}
        static void Nothing() {}
        static int Zero() { return 0; }
        static std::shared_ptr<engine::Texture2D> NoTexture(const std::string&) { return nullptr; }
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

    // ---- scene, UI and device helpers (UtilScene.cpp) ----
    // Last rotation set through SetTransformRotation/SetTransformLocalRotation
    // and last ray of PhysicRaycast; written for the scripts, never read.
    static engine::Quaternion sq;
    static engine::Vector3 physicVectorStart;
    static engine::Vector3 physicVectorDir;
    // The result buffer of GetControl.
    static std::vector<engine::Component*> resultList;

    // Transforms through plain numbers; a null or destroyed transform reads
    // zeros and takes nothing.
    static void GetTransformPos(engine::Transform* t, float& x, float& y, float& z);
    static void SetTransformPos(engine::Transform* t, float x, float y, float z);
    static void GetTransformLocalPos(engine::Transform* t, float& x, float& y, float& z);
    static void SetTransformLocalPos(engine::Transform* t, float x, float y, float z);
    static void GetTransformRotation(engine::Transform* t, float& x, float& y, float& z, float& w);
    static void SetTransformRotation(engine::Transform* t, float x, float y, float z, float w);
    static void SetTransformLocalRotation(engine::Transform* t, float x, float y, float z, float w);
    // World rotation as Euler angles, each in [0, 360).
    static void GetTransformEulerAngles(engine::Transform* t, float& x, float& y, float& z);
    static void GetTransformForward(engine::Transform* t, float& x, float& y, float& z);
    static void SetTransformLocalScale(engine::Transform* t, float x, float y, float z);
    static void GetTransformLocalScale(engine::Transform* t, float& x, float& y, float& z);

    // A ray from start along dir (normalised here) up to distance against the
    // box colliders on layerMask: hit 1 and the nearest point, or 0 and zero.
    // A direction that is zero or not finite hits nothing.
    static void PhysicRaycast(float x1, float y1, float z1, float x2, float y2, float z2, float distance,
                              int layerMask, int& hit, float& px, float& py, float& pz);
    // inverse(P_ui * V_ui) * (P_scene * V_scene), each projection at its
    // camera's screen aspect; identity when either camera is missing.
    static engine::Matrix4x4 GetSceneToUIMatrix(engine::CameraComponent* sceneCamera,
                                                engine::CameraComponent* uiCamera);

    static void SetObjectAndChildrenLayer(engine::GameObject* go, int layer);
    // Depth first over go and its descendants (inactive included), go
    // itself first; null for null, an empty name or no match.
    static engine::GameObject* GetChild(engine::GameObject* go, std::string_view name);
    // The component of the registered kind typeName on go, or null.
    static engine::Component* GetComponentOfKind(engine::GameObject* go, std::string_view typeName);
    static engine::Component* GetChildComponent(engine::GameObject* go, std::string_view name,
                                                std::string_view typeName);
    // The sprite widget of the child, one added when it has none.
    static engine::Component* AddSlicedSpriteComponent(engine::GameObject* go, std::string_view name);
    // args: (child name, component kind) pairs; all components in order, or
    // none after the first miss (logged).
    static std::vector<engine::Component*> GetControl(engine::GameObject* go, const std::vector<std::string>& args);

    // Screen diagonal in inches (a density of 0 counts as 100).
    static float GetDeviceScreenSize();
    static float GetDeviceScreenSize(int width, int height, float dpi);
    // Sets the engine's screen size and tells the recycling scroll views.
    static void SetScreenResolution(int width, int height);
    static void SetUICameraDebug(bool on) { hooks.setUICameraDebug(on); }
    static void SetFirstScreenCtrlProgress(FirstScreenCtrlProgressType type, float value) {
        hooks.setFirstScreenProgress(type, value);
    }
    static void LuaSetFirstScreenCtrlProgress(float value) {
        SetFirstScreenCtrlProgress(FirstScreenCtrlProgressType::Lua, value);
    }
    // The texture named key of the encrypted bundle at path (read-only
    // folders), the bundle unloaded a few frames later; null, logged, when
    // either is missing.
    static std::shared_ptr<engine::Texture2D> GetPlatformBundleTexture(const std::string& path,
                                                                      const std::string& key);
    // The first-screen texture of the built-in resources
    // ("Texture/first_screen"); path only names the request in the error
    // line.
    static std::shared_ptr<engine::Texture2D> LoadTexture2DInResource(const std::string& path);

    // Unloads the bundle BundleDelayUnLoadFrame + DelayUnloadFrameConnt
    // frames later on the driver's task host (at once when not playing),
    // keeping the objects taken from it.
    static void DelayToUnload(const std::shared_ptr<engine::AssetBundle>& bundle);
    static engine::Task UnloadBundleAsync(std::shared_ptr<engine::AssetBundle> bundle);

    // The terrain helper's clean-up, then the driver's unload.
    static void DoUnloadUnusedAssets();
    // Waits `seconds`, then runs `call` (DelayRunFunction starts it on the
    // window manager's component).
    static engine::Task DelayRun(std::function<void()> call, float seconds);
    static void DelayRunFunction(std::function<void()> call, float seconds);

    // "A()->B()->C()" from the names of a call stack given outermost last
    // (caller first); names listed in "ResponseWrite,ResponseWriteError,"
    // are left out.
    static std::string StackTraceModelName(const std::vector<std::string>& callerFirst);
};

}  // namespace wc

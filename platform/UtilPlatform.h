#pragma once
// The members of the scripts' `Util` that reach the device queries and the
// mini-game host bridge (the rest of Util lives in core/util, below this
// layer). Outside a mini-game host they reach the bridge's defaults.
#include <cstdint>
#include <string>

#include "engine/core/MathVector.h"
#include "script/LuaValue.h"

namespace engine {
class GameObject;
}

namespace wc {

struct UtilPlatform {
    static float GetMemoryVail();
    static std::int64_t GetSDCardAvailaleSize();
    static std::string GetWXBenchmarkLevel();
    static std::string GetHardWareOSType();
    static int GetBatteryLevel() { return 100; }
    static void SetCanvasSize(float scale);
    static std::string GetWXPlatform();
    // Plays a video through the host on a mini-game runtime; else nothing.
    static void LoadVideo(const std::string& video, engine::GameObject* parent, LuaFunctionPtr playcb,
                          LuaFunctionPtr endcb, LuaFunctionPtr errcb, engine::Vector2 startPos, engine::Vector2 size);
    static void DestroyWxVideo();
    static void ClearAllWxCache();
    // Stores the text under key in the saved preferences and saves them.
    static void SetStrPlayerPrefs(const std::string& key, const std::string& value);
    static void UploadCurrentWxLog();
    static void UploadLastWxLog();
    static std::string SetJsInterval(int delay, LuaFunctionPtr func, int lifeTime);
    static void ClearJsInterval(const std::string& key);
    static void OnMinigameHideCallback(LuaFunctionPtr func);
    static void OnMinigameShowCallback(LuaFunctionPtr func);
    static double GetMinigameWindowStatusBarHeight();
    static std::int64_t GetDynamicMemorySize();
    static int CreateGameClub(const std::string& imagePath, int left, int top, int width, int height, bool onlyOne,
                              const std::string& openLink, LuaFunctionPtr clickFunc);
    static void RemoveGameClub(int index);
    static void GetGameClubData(const std::string& subKey, LuaFunctionPtr successAction);
    static void CheckIsAddedToMyMiniProgram(LuaFunctionPtr callback);
    static bool IsWxFirst() { return false; }
    // Starts the host's wait for the upload of the previous log on the
    // driver's task host.
    static void UploadLastWxLogCoroutine();
    // What the allocator has handed out, in bytes: the scripts' managed-heap
    // figure on a host without a managed heap.
    static std::int64_t GetMonoHeapSize();
};

}  // namespace wc

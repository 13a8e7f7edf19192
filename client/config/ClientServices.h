#pragma once
// The services of other subsystems that the configuration, the first screen,
// the update-screen resources and the loading panel call. Each is a
// replaceable function with a working default, so these classes run (and
// test) before the subsystem behind a service exists; the driver binds the
// real ones at start-up.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class AssetBundle;
class GameObject;
class Shader;
}  // namespace engine

namespace wc {

struct ScreenSize {
    int width = 1280;
    int height = 720;
};

struct ClientServices {
    // The platform's named call (answer text, or nothing). Default: the host
    // activity.
    static std::function<std::optional<std::string>(const std::string& key, const std::string& data,
                                                     const std::string& callback)>
        callPlatformFunc;
    // The screen in pixels. Default: the desktop window's 1280 x 720.
    static std::function<ScreenSize()> screenSize;
    // The device language ("zh", "en", ...). Default: "en".
    static std::function<std::string()> localLanguage;
    // The device's local date as yyyymmdd. Default: the system clock.
    static std::function<int()> today;
    // The platform's progress circle with a text; and its close.
    static std::function<void(const std::string& text)> showProgress;
    static std::function<void()> closeProgress;
    // The shader registry. Default: the engine's registry by name.
    static std::function<void(const std::shared_ptr<engine::Shader>&)> addShader;
    // Unloads a bundle later, keeping the assets already taken. Default: at once.
    static std::function<void(const std::shared_ptr<engine::AssetBundle>&)> delayToUnload;
    // The hot update: in its error state; restart at the first state.
    static std::function<bool()> isUpdateError;
    static std::function<void()> toFirstTimeGame;
    // Resets the resource service. Default: ResService.Reset.
    static std::function<void()> resetResService;
    // The first UI root's scene object. Default: none.
    static std::function<engine::GameObject*()> uiRoot;
    // The mini-game host's key storage (the first-screen tips read and
    // write "FirstEnter"). Default: in memory.
    static std::function<bool(const std::string& key)> miniGameHasKey;
    static std::function<void(const std::string& key, int value)> miniGameSetInt;

    // Every service back to its default (tests).
    static void ResetToDefaults();
};

}  // namespace wc

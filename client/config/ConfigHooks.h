#pragma once
// The calls the configuration, the first screen, the update-screen resources
// and the loading panel make upward, or to subsystems not built yet: a table
// of plain functions owned here (ClientInfo::hooks), each with a working
// default, so these classes run (and test) alone; the driver and the hot
// update install their own functions at start-up.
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

struct ConfigHooks {
    // The platform's named call (answer text, or nothing). Default: the host
    // activity.
    std::function<std::optional<std::string>(const std::string& key, const std::string& data,
                                                     const std::string& callback)>
        callPlatformFunc;
    // The screen in pixels. Default: the desktop window's 1280 x 720.
    std::function<ScreenSize()> screenSize;
    // The device language ("zh", "en", ...). Default: "en".
    std::function<std::string()> localLanguage;
    // The device's local date as yyyymmdd. Default: the system clock.
    std::function<int()> today;
    // The platform's progress circle with a text; and its close.
    std::function<void(const std::string& text)> showProgress;
    std::function<void()> closeProgress;
    // The shader registry. Default: the engine's registry by name.
    std::function<void(const std::shared_ptr<engine::Shader>&)> addShader;
    // A shader of the packaged resources by path ("Shader/Text"), which the
    // web build's update screen uses instead of its bundle. Default: none.
    std::function<std::shared_ptr<engine::Shader>(const std::string& path)> loadPackagedShader;
    // Unloads a bundle later, keeping the assets already taken. Default: at once.
    std::function<void(const std::shared_ptr<engine::AssetBundle>&)> delayToUnload;
    // The hot update: in its error state; restart at the first state.
    std::function<bool()> isUpdateError;
    std::function<void()> toFirstTimeGame;
    // The first UI root's scene object. Default: none.
    std::function<engine::GameObject*()> uiRoot;
    // The mini-game host's key storage (the first-screen tips read and
    // write "FirstEnter"). Default: in memory.
    std::function<bool(const std::string& key)> miniGameHasKey;
    std::function<void(const std::string& key, int value)> miniGameSetInt;

    // The table with every default.
    static ConfigHooks Defaults();
};

}  // namespace wc

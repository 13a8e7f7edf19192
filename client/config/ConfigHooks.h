#pragma once
// The calls the configuration, the first screen, the update-screen resources
// and the loading panel make upward, or to subsystems not built yet: a table
// of plain functions owned here (ClientInfo::hooks), each with a working
// default, so these classes run (and test) alone; the driver and the hot
// update install their own functions at start-up.
#include "core/util/RequiredHooks.h"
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
        callPlatformFunc;  // [required]
    // The screen in pixels. Default: the desktop window's 1280 x 720.
    std::function<ScreenSize()> screenSize;  // [optional]
    // The device language ("zh", "en", ...). Default: "en".
    std::function<std::string()> localLanguage;  // [required]
    // The device's local date as yyyymmdd. Default: the system clock.
    std::function<int()> today;  // [optional]
    // Unloads a bundle later, keeping the assets already taken. Default: at once.
    std::function<void(const std::shared_ptr<engine::AssetBundle>&)> delayToUnload;  // [optional]
    // The hot update: in its error state; restart at the first state.
    std::function<bool()> isUpdateError;  // [required]
    std::function<void()> toFirstTimeGame;  // [required]

    // The table with every default.
    static ConfigHooks Defaults();
    // The [required] fields of ClientInfo::hooks, each with its
    // still-at-default probe.
    static RequiredHookList RequiredHooks();
};

}  // namespace wc

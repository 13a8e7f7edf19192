#pragma once
// The calls the configuration, the first screen, the update-screen resources
// and the loading panel make upward (to the hot update), or to what is not
// built yet: a table of plain functions owned here (ClientInfo::hooks), each
// with a working default, so these classes run (and test) alone; the hot
// update's binding installs its own at start-up. What lies below (the
// platform, the device, the screen, the shader registry, the UI root, the
// mini-game host) is called directly.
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

// The screen the frame is drawn for, in pixels.
ScreenSize CurrentScreenSize();

struct ConfigHooks {
    // Unloads a bundle later (Util.DelayToUnload), keeping the assets already
    // taken. Default: at once.
    std::function<void(const std::shared_ptr<engine::AssetBundle>&)> delayToUnload;  // [required]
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

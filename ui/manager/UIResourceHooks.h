#pragma once
// What the UI resource manager reads of the layers above it goes through
// this one table: the client's constants and configuration, the shader
// registry, and the runtime icon atlas (a UI extension). Every field has a
// working default for a client without those layers (a unit test,
// `wclient --script`); the composition root installs the real ones at
// start-up, the runtime icon atlas its own entries.
#include <functional>
#include <memory>
#include <string>

#include "core/util/RequiredHooks.h"

namespace engine {
class AssetBundle;
class Shader;
}  // namespace engine

namespace wc {

class UITexture;

struct UIResourceHooks {
    // ---- the client (constants and configuration)
    // ClientInfo.IsFullPackage: a full package never shows the default
    // atlas or icon while a bundle downloads. Default: false.
    std::function<bool()> isFullPackage;  // [required]
    // CommonConst.OpenDynamicIcon. Default: false.
    std::function<bool()> openDynamicIcon;  // [required]
    // CommonConst.UIWebpScale and OpenScrollViewTextureAntiAliasing, copied
    // into the hub. Defaults: 1 and off.
    std::function<float()> uiWebpScale;  // [required]
    std::function<bool()> openScrollViewTextureAntiAliasing;  // [required]

    // ---- the shader registry
    // The UI transparent-colour shader. Default: the engine's shader of
    // that name.
    std::function<std::shared_ptr<engine::Shader>()> uiTransparentColorShader;  // [required]
    // The property id of the alpha texture. Default: the id of "_AlphaTex".
    std::function<int()> alphaTexId;  // [required]
    // The transparent variant of a shader. Default: the shader itself.
    std::function<std::shared_ptr<engine::Shader>(const std::shared_ptr<engine::Shader>&)>
        getTransparentVersion;  // [required]

    // ---- the runtime icon atlas (made on first use by its owner)
    // Whether the atlas holds a bundle of that name. Default: no atlas.
    std::function<bool(const std::string& name)> dynamicHasBundle;  // [required]
    // Registers a bundle; false when refused. Default: refused.
    std::function<bool(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle)>
        dynamicAddBundle;  // [required]
    // Puts an icon of a registered bundle on the widget. Default: false.
    std::function<bool(const std::string& bundle, const std::string& icon, UITexture* widget)>
        dynamicGetTexture;  // [required]
    // Forgets the bundle; when no widget shows an icon of the atlas any
    // more the atlas is released and destroyed, and the answer is true.
    // Default: true (there is no atlas to keep).
    std::function<bool(const std::string& name)> dynamicReleaseBundle;  // [required]

    static UIResourceHooks& Get();
    static UIResourceHooks Defaults();
    static RequiredHookList RequiredHooks();
};

}  // namespace wc

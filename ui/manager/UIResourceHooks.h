#pragma once
// What the UI resource manager reads of the layers above it goes through
// this one table: the client's constants and configuration, the shader
// registry, the runtime icon atlas and the other UI extensions, and the zone
// grid of the scene side. Every field has a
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
class Texture2D;
}  // namespace engine

namespace wc {

class UITexture;
struct TexDecoderResult;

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

    // ---- the window manager and the scene input (the client)
    // ClientInfo.IsHorizontal: the screen ratio of the screen fit. Default:
    // landscape.
    std::function<bool()> isHorizontal;  // [required]
    // CommonConst.MainUICameraDepth. Default: 100.
    std::function<float()> mainUICameraDepth;  // [required]
    // ClientInfo.ReadConfigNumber: (dotted key, int in-out). Default: the
    // value stays.
    std::function<void(const std::string& key, int& value)> readConfigNumber;  // [required]
    // CommonConst.TerrainLayer, the layer the scene input's rays hit.
    // Default: -1 (no terrain).
    std::function<int()> terrainLayer;  // [required]

    // ---- the zone grid (scene side)
    // MapInstance.IsBlock on the current map (use_original false). Default:
    // nothing blocked.
    std::function<bool(int x, int y)> isBlock;  // [required]

    // ---- UI extensions
    // UIScrollViewSystem.UpdateAllScrollView, in the window manager's
    // frame. Default: no recycling scroll views.
    std::function<void()> updateAllScrollView;  // [required]
    // The HUD texts' late step, before the panel pass. Default: none (the
    // HUD texts are not in the tree yet).
    std::function<void()> updateHudTexts;  // [optional]

    // ---- the effect manager (its shared texture cache)
    // CommonConst.ForceEffectTextureShare: effect textures go through the
    // cache. Default: off.
    std::function<bool()> forceEffectTextureShare;  // [required]
    // FxManager.TryGetCacheTexture and AddTextureToCache. Defaults: no
    // texture cached, nothing kept.
    std::function<std::shared_ptr<engine::Texture2D>(const std::string& key)> tryGetCacheEffectTexture;  // [required]
    std::function<void(const std::string& key, std::shared_ptr<engine::Texture2D> tex)>
        addEffectTextureToCache;  // [required]
    // FxManager.DecodeCallBack once every texture of a request is applied.
    // Default: nothing.
    std::function<void(const TexDecoderResult& result)> effectDecodeCallBack;  // [required]

    static UIResourceHooks& Get();
    static UIResourceHooks Defaults();
    static RequiredHookList RequiredHooks();
};

}  // namespace wc

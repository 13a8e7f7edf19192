/*
 * Fills a material with a texture loaded from an asset bundle and then tells the requester, all in
 * one synchronous call. DirectLoadAndCallBack packs its arguments into a request and a result and
 * hands both to DoCallBack, which branches on the texture category. The branches differ in the
 * name they load by, in how they treat a texture the material already has, and in whether a failed
 * load still reaches the callback. Effect textures can also pass through the cache behind
 * UIResourceHooks.
 */
#include "ui/manager/WebTexTool.h"

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "ui/manager/UIResourceHooks.h"

namespace wc {

void WebTexTool::DirectLoadAndCallBack(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& keyName,
                                       const std::string& texName, std::shared_ptr<engine::Material> mat,
                                       const std::string& texPropertyName, TextureCategory category,
                                       TextureDecoderCallback callback) {
    // The request lives on this stack frame and the callback gets it by reference, so a callback
    // must copy whatever it needs after it returns.
    TextureDecoderResponseInfo info;
    info.Tex_name = texName;
    info.Mat = std::move(mat);
    info.category = category;
    info.Callback = std::move(callback);
    info.mainTxtPropertyName = texPropertyName;
    TexDecoderResult result;
    result.KeyName = keyName;
    DoCallBack(result, info, bundle);
}

void WebTexTool::DoCallBack(const TexDecoderResult& result, TextureDecoderResponseInfo& info,
                            const std::shared_ptr<engine::AssetBundle>& bundle) {
    // OtherTexture (5) lies above UITexture (4) and stops here, as does a request without a
    // material; neither hears its callback.
    if (!info.Mat || static_cast<int>(info.category) > static_cast<int>(TextureCategory::UITexture)) return;
    engine::Material& mat = *info.Mat;
    if (info.category == TextureCategory::SceneTexture) {
        if (!mat.mainTexture()) {
            // The scene branch looks the asset up by key name; the UI and effect branches look it
            // up by Tex_name.
            auto tex = bundle ? bundle->LoadAsset<engine::Texture2D>(result.KeyName) : nullptr;
            if (!tex) {
                ZLog::LogWarningOrError("[Key path: err happens!] When  {0} texture is null", info.Tex_name);
                return;
            }
            tex->set_name(result.KeyName);
            mat.set_mainTexture(tex);
        } else {
            ZLog::LogWarningOrError(
                "HandleSceneTextureCallBack error, material alreay have texture, check it. matName = {0}, "
                "textureName = {1}",
                mat.name(), result.KeyName);
        }
        // Also reached when the material already had a texture, which is kept; only a failed load
        // skips the callback.
        if (info.Callback) info.Callback(result.KeyName, info);
        return;
    }
    if (info.category == TextureCategory::UITexture) {
        if (!mat.mainTexture()) {
            auto tex = bundle ? bundle->LoadAsset<engine::Texture2D>(info.Tex_name) : nullptr;
            if (!tex) {
                ZLog::LogWarningOrError("Load texture from bundle failed, textureName={0}, keyName = {1}",
                                        info.Tex_name, result.KeyName);
                return;
            }
            tex->set_name(mat.name());
            tex->filterMode = engine::FilterMode::Bilinear;
            mat.set_mainTexture(tex);
        }
        if (info.Callback) info.Callback(result.KeyName, info);
    }
    if (info.category == TextureCategory::FxMainTexture || info.category == TextureCategory::FXMaskTexture) {
        // Effect materials share their textures through the effect
        // manager's cache while that is on.
        const UIResourceHooks& hooks = UIResourceHooks::Get();
        const bool share = hooks.forceEffectTextureShare();
        std::shared_ptr<engine::Texture2D> tex = share ? hooks.tryGetCacheEffectTexture(info.Tex_name) : nullptr;
        if (!tex && bundle) {
            tex = bundle->LoadAsset<engine::Texture2D>(info.Tex_name);
            // Only a fresh load is stored; a cache hit never touches the bundle.
            if (tex && share) hooks.addEffectTextureToCache(info.Tex_name, tex);
        }
        if (tex) {
            const std::string property = info.mainTxtPropertyName.empty() ? "_MainTex" : info.mainTxtPropertyName;
            mat.SetTexture(property, tex);
        } else {
            ZLog::LogWarningOrError("Load texture from bundle failed, textureName={0}, keyName = {1}", info.Tex_name,
                                    result.KeyName);
        }
        // A failed load still gets here, unlike in the other branches, so the call alone does not
        // prove that a texture was set.
        if (info.Callback) info.Callback(result.KeyName, info);
        if (result.AllDecodeComplete) hooks.effectDecodeCallBack(result);
    }
    // The model category has no fill in this system.
}

}  // namespace wc

/*
 * Keeps a single shared icon atlas and connects it to the UI resource manager through four hook
 * functions. Get finds the atlas or builds and configures it, and the hooks call Get with or
 * without permission to build. Only adding a bundle may build one; the other hooks make do with
 * what is there. The release hook tears the atlas down once nothing refers to it, after which the
 * next added bundle starts a fresh one.
 */
#include "ui/ext/DynamicAtlasController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "resource/bundle/ResCommon.h"
#include "ui/ext/UIDynamicAtlas.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/manager/UIResourceManager.h"

namespace wc {

namespace {
// A function-local static, built on the first call and shared by Get and the release hook.
engine::Ref<UIDynamicAtlas>& Current() {
    static engine::Ref<UIDynamicAtlas> atlas;
    return atlas;
}
}  // namespace

UIDynamicAtlas* DynamicAtlasController::Get(bool create) {
    if (UIDynamicAtlas* live = Current().get()) return live;
    if (!create) return nullptr;
    auto* go = engine::GameObject::Create("DynamicAtlas Controller");
    go->transform()->set_position({-10000, -10000, 0});
    // Keeps the atlas through scene changes, as bundles and icons in it may outlast a scene.
    engine::Object::DontDestroyOnLoad(go);
    auto* atlas = go->AddComponent<UIDynamicAtlas>();
    atlas->set_CanUpdateDynamic(false);
    atlas->set_LevelNums({{256, 18}});
    atlas->set_CacheTime(UIResourceManager::DynamicCacheTime);
    auto shader = UIResourceHooks::Get().uiTransparentColorShader();
    atlas->set_MainMaterial(std::make_shared<engine::Material>(shader));
    atlas->set_MainShader(shader);
    ResCommon& hub = ResCommon::instance();
    // The resource hub's own lookup is used when one is set, otherwise the engine's, with the same
    // shader name.
    auto gray = hub.findShader ? hub.findShader("Unlit/Transparent Colored_Gray")
                               : engine::Shader::Find("Unlit/Transparent Colored_Gray");
    atlas->set_GrayShader(gray);
    atlas->set_GrayMaterial(std::make_shared<engine::Material>(gray));
    Current() = engine::Ref<UIDynamicAtlas>(atlas);
    return atlas;
}

void DynamicAtlasController::InstallHooks() {
    UIResourceHooks& h = UIResourceHooks::Get();
    h.dynamicHasBundle = [](const std::string& name) {
        UIDynamicAtlas* atlas = Get(false);
        return atlas && atlas->ContainAssetBundle(name);
    };
    h.dynamicAddBundle = [](const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) {
        return Get(true)->AddAssetBundle(name, std::move(bundle));
    };
    // Without an atlas the answer is false, and asking does not create one.
    h.dynamicGetTexture = [](const std::string& bundle, const std::string& icon, UITexture* widget) {
        UIDynamicAtlas* atlas = Get(false);
        return atlas && atlas->GetTexture(bundle, icon, widget);
    };
    // True means that no atlas is left, also when there was none; false means it is still
    // referenced and stays alive.
    h.dynamicReleaseBundle = [](const std::string& name) {
        UIDynamicAtlas* atlas = Get(false);
        if (!atlas) return true;
        if (atlas->ContainAssetBundle(name)) atlas->UnloadAssetBundle(name);
        if (atlas->ReferenceCount() != 0) return false;
        atlas->Release(false);
        engine::Object::DestroyImmediate(atlas->gameObject());
        // Cleared so that the next Get(true) builds a new atlas.
        Current() = nullptr;
        return true;
    };
}

}  // namespace wc

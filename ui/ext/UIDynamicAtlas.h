#pragma once
// The runtime icon atlas: icons of the dynamic kind arrive as separate
// textures in runtime-atlas bundles; this component keeps them as loose
// textures and, once enough are loose, packs them into shared atlas
// textures so that the texture widgets showing them share one texture and
// one material and batch together. Icons no widget shows any more are
// released after the cache time; an atlas goes when no widget shows any of
// its icons.
//
// Icon key: bundle name + "/" + icon name. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/UITexture.h"

namespace engine {
class AssetBundle;
}

namespace wc {

class UIDynamicAtlas : public engine::Behaviour {
public:
    enum class ResType { ATLAS = 0, ICON = 1 };

    // One packed icon: its rectangle in the atlas texture, normalised,
    // without padding.
    struct TextureAsset {
        float x = 0, y = 0, width = 0, height = 0;
        std::string name;
    };

    // A widget and the key it shows; the handle reads null once the widget
    // is gone.
    struct Bound {
        engine::Ref<UITexture> widget;
        std::string key;
    };
    using WidgetMap = std::map<UITexture*, Bound>;

    // One atlas texture and the widgets showing its icons.
    struct AtlasTemplate {
        std::string name;
        int width = 0, height = 0;
        std::shared_ptr<engine::Texture2D> atlasTexture;
        std::map<std::string, TextureAsset> textureAssetMap;
        WidgetMap uiTextureMap;
        bool destroyed = false;
        int reference() const { return static_cast<int>(uiTextureMap.size()); }
    };

    struct RemoveResInfo {
        std::string name;
        ResType resType = ResType::ICON;
        int refCount = 0;
        float removeTime = 0;
    };

    using CompleteCallbackFn =
        std::function<void(const std::string& name, bool success, UIDynamicAtlas* atlas, const std::string& error)>;

    CompleteCallbackFn CompleteCallback;
    std::vector<std::string> releaseTextures;
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> assetBundleMap;
    // Sorted by key, so the packing order (and the layouts) are the same
    // on every run.
    std::map<std::string, std::shared_ptr<engine::Texture2D>> iconTextureMap;
    std::map<std::string, std::shared_ptr<AtlasTemplate>> atlasTextureMap;
    std::map<std::string, RemoveResInfo> removeRefMap;
    WidgetMap uiTextureIconMap;
    WidgetMap uiTextureAtlasMap;
    std::vector<std::pair<int, int>> levelNum;

    UIDynamicAtlas();
    ~UIDynamicAtlas() override;

    bool AddAssetBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle);
    bool ContainAssetBundle(const std::string& name) const;
    std::shared_ptr<engine::AssetBundle> GetAssetBundle(const std::string& name) const;
    bool HasAssetBundle() const { return !assetBundleMap.empty(); }
    bool UnloadAssetBundle(const std::string& name);
    void AddTexture(std::shared_ptr<engine::Texture2D> texture);
    bool GetTexture(const std::string& bundle, const std::string& icon, UITexture* widget);
    void ReduceUITextureRef(UITexture* widget);
    bool GetouterAndInner(UITexture* widget, engine::Rect& outer, engine::Rect& inner) const;
    void ReleaseTexture(const std::string& key);
    void Release(bool destroyWidgets);
    void Reset();
    int ReferenceCount() const { return static_cast<int>(uiTextureIconMap.size() + uiTextureAtlasMap.size()); }

    const std::shared_ptr<engine::Material>& MainMaterial() const { return _mainMaterial; }
    void set_MainMaterial(std::shared_ptr<engine::Material> m);
    const std::shared_ptr<engine::Material>& GrayMaterial() const { return _grayMaterial; }
    void set_GrayMaterial(std::shared_ptr<engine::Material> m);
    const std::shared_ptr<engine::Shader>& MainShader() const { return _mainShader; }
    void set_MainShader(std::shared_ptr<engine::Shader> s);
    const std::shared_ptr<engine::Shader>& GrayShader() const { return _grayShader; }
    void set_GrayShader(std::shared_ptr<engine::Shader> s);
    float CacheTime() const { return _cacheTime; }
    void set_CacheTime(float t) { _cacheTime = t; }
    int PackGradient() const { return _packGradient; }
    void set_PackGradient(int n) { _packGradient = n; }
    const std::vector<std::pair<int, int>>& LevelNums() const { return levelNum; }
    void set_LevelNums(std::vector<std::pair<int, int>> v) { levelNum = std::move(v); }
    bool CanUpdateDynamic() const { return _canUpdateDynamic; }
    void set_CanUpdateDynamic(bool on) { _canUpdateDynamic = on; }
    int MaxAtlasSize() const { return _maxPackerSize; }
    void set_MaxAtlasSize(int n) { _maxPackerSize = n; }
    int GetSizeByNum(int count) const;
    int GetAtlasSize(const std::vector<engine::Rect>& rects) const;
    bool rebuildPending() const { return _rebuild; }

    // The live atlas behind a widget's pointer, or null when that atlas is
    // gone (a widget may outlive it).
    static UIDynamicAtlas* Live(UIDynamicAtlas* atlas);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void PackingDecision();
    void CreatePack();
    bool SetUITextureFromAtlasTexture(UITexture* widget, bool& rebind, const std::string& key);
    void ApplyMaterials(UITexture* widget, bool& rebind) const;
    void Schedule(const std::string& key, ResType type);
    void ReleaseLoose(const std::string& key);
    void ReleasePacked(const std::string& key);
    void ReleaseFromTemplate(AtlasTemplate& t, const std::string& key);
    void DestroyTemplate(AtlasTemplate& t);
    void ReduceTemplateRef(AtlasTemplate& t, UITexture* widget);

    std::shared_ptr<engine::Material> _mainMaterial, _grayMaterial;
    std::shared_ptr<engine::Shader> _mainShader, _grayShader;
    float _cacheTime = 0;
    int _packGradient = 9;
    int _maxPackerSize = 512;
    int _packFrame = 1;
    int _realFrame = 0;
    int _currentAtlasId = 1;
    bool _canUpdateDynamic = true;
    bool _rebuild = false;
};

}  // namespace wc

/*
 * Binds texture widgets to icons that are held either as loose textures or as rectangles of packed
 * atlas textures, and lets those icons go again. GetTexture tries the packed entry, then the loose
 * one, then copies the icon out of a registered bundle. A newly added icon raises _rebuild, and a
 * later Update packs the loose icons and rebinds their widgets. In the other direction,
 * ReduceUITextureRef schedules a key in removeRefMap when its last widget leaves, and Update
 * releases it once the deadline has passed. A packed widget is recorded twice: in
 * uiTextureAtlasMap and in its template's own uiTextureMap.
 */
#include "ui/ext/UIDynamicAtlas.h"

#include <set>

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "resource/bundle/ResCommon.h"
#include "ui/ext/RectanglePacker.h"
#include "ui/toolkit/UITexture.h"

namespace wc {

namespace {

// The set lives inside the function, so it exists by the time the first constructor inserts into
// it, whatever the order of static initialisation.
std::set<UIDynamicAtlas*>& LiveAtlases() {
    static std::set<UIDynamicAtlas*> live;
    return live;
}

// A lookup installed on the resource hub takes precedence; the engine's own lookup by name is used
// only when none is set.
std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    ResCommon& hub = ResCommon::instance();
    return hub.findShader ? hub.findShader(name) : engine::Shader::Find(name);
}

// A widget loses the texture it shows when that texture is `tex`.
void ClearIfShowing(UITexture* w, const std::shared_ptr<engine::Texture>& tex) {
    // The comparison protects a widget that has since moved on to another texture. A null texture
    // clears nothing, so callers must run this before they drop their own reference to the atlas
    // texture.
    if (w && tex && w->mTexture == tex) w->set_mainTexture(nullptr);
}

}  // namespace

UIDynamicAtlas::UIDynamicAtlas() {
    LiveAtlases().insert(this);
    // The widgets reach the atlas through the toolkit's table; the first
    // atlas fills it (the entries resolve the atlas by its live pointer).
    UITexture::DynamicAtlasHooks& hooks = UITexture::dynamicAtlasHooks;
    // Each hook is filled only while empty, so later atlases leave it alone. The lambdas capture
    // nothing and look up the atlas they are given, which is why one pair serves every atlas.
    if (!hooks.outerAndInner)
        hooks.outerAndInner = [](UIDynamicAtlas* atlas, UITexture* w, engine::Rect& outer, engine::Rect& inner) {
            UIDynamicAtlas* live = Live(atlas);
            return live && live->GetouterAndInner(w, outer, inner);
        };
    if (!hooks.reduceRef)
        hooks.reduceRef = [](UIDynamicAtlas* atlas, UITexture* w) {
            if (UIDynamicAtlas* live = Live(atlas)) live->ReduceUITextureRef(w);
        };
}

UIDynamicAtlas::~UIDynamicAtlas() { LiveAtlases().erase(this); }

UIDynamicAtlas* UIDynamicAtlas::Live(UIDynamicAtlas* atlas) {
    // Membership is tested before IsDestroyed because the pointer may dangle: the set compares
    // only the address, and the object is touched only once it is known to be registered.
    if (!atlas || !LiveAtlases().count(atlas) || atlas->IsDestroyed()) return nullptr;
    return atlas;
}

void UIDynamicAtlas::Awake() {
    _realFrame = _packFrame + 1;
    // Shaders and materials that were already set are kept. Each shader is resolved before its
    // material, which is built from it.
    if (!_mainShader) _mainShader = FindShader("Unlit/Transparent Colored");
    if (!_mainMaterial) _mainMaterial = std::make_shared<engine::Material>(_mainShader);
    if (!_grayShader) _grayShader = FindShader("Unlit/Transparent Colored_Gray");
    if (!_grayMaterial) _grayMaterial = std::make_shared<engine::Material>(_grayShader);
}

void UIDynamicAtlas::OnDestroy() {
    Release(false);
    // Leaving the set here, and not only in the destructor, makes Live return null as soon as the
    // component is destroyed, even if its memory lasts longer.
    LiveAtlases().erase(this);
    if (engine::GameObject* go = gameObject()) engine::Object::Destroy(go);
}

// ---------------------------------------------------------------- bundles

bool UIDynamicAtlas::AddAssetBundle(const std::string& name, std::shared_ptr<engine::AssetBundle> bundle) {
    if (name.empty() || !bundle) {
        ZLog::LogError("[error]error happen when AddAssetBundle in UIDynamicAtlas, error message is : name is "
                       "NullOrEmpty or bundle is null");
        return false;
    }
    // A second bundle under the same name is refused, not swapped in; the caller has to unload the
    // first one before adding a replacement.
    if (assetBundleMap.count(name)) {
        ZLog::LogError("[error]error happen when AddAssetBundle in UIDynamicAtlas, error message is : add {0} when "
                       "assetBundleMap contains a key named {1}",
                       name, name);
        return false;
    }
    assetBundleMap.emplace(name, std::move(bundle));
    return true;
}

bool UIDynamicAtlas::ContainAssetBundle(const std::string& name) const { return assetBundleMap.count(name) != 0; }

std::shared_ptr<engine::AssetBundle> UIDynamicAtlas::GetAssetBundle(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = assetBundleMap.find(name);
    return it == assetBundleMap.end() ? nullptr : it->second;
}

// Drops only this map's reference and returns true for an unknown name as well. Icons already
// taken from the bundle stay usable, because GetTexture stores copies of them.
bool UIDynamicAtlas::UnloadAssetBundle(const std::string& name) {
    assetBundleMap.erase(name);
    return true;
}

// ---------------------------------------------------------------- icons

void UIDynamicAtlas::AddTexture(std::shared_ptr<engine::Texture2D> texture) {
    if (!texture) return;
    // The texture's name is its key, so it must already be in "bundle/icon" form for GetTexture to
    // find it. A key that is loose or packed already is left as it is and the new texture is not
    // stored.
    const std::string& key = texture->name();
    if (iconTextureMap.count(key) || atlasTextureMap.count(key)) {
        ZLog::Log("[warning]warning happen when AddTexture in UIDynamicAtlas, warning message is : add a textName {0} "
                  "which is already in dynamic",
                  key);
        return;
    }
    iconTextureMap.emplace(key, std::move(texture));
    _rebuild = true;
}

// Writes only what differs and raises rebind for each write, so the caller rebinds the panel once,
// and only if something changed. A null material or shader is skipped and the widget keeps its
// own. It never lowers rebind, so a change the caller noted earlier survives.
void UIDynamicAtlas::ApplyMaterials(UITexture* w, bool& rebind) const {
    if (w->Gray()) {
        if (_grayMaterial && w->grayMaterial != _grayMaterial) w->grayMaterial = _grayMaterial, rebind = true;
        if (_grayShader && w->mGrayShader != _grayShader) w->mGrayShader = _grayShader, rebind = true;
        return;
    }
    if (_mainMaterial && w->mMat != _mainMaterial) w->mMat = _mainMaterial, rebind = true;
    if (_mainShader && w->mShader != _mainShader) w->mShader = _mainShader, rebind = true;
}

bool UIDynamicAtlas::GetTexture(const std::string& bundle, const std::string& icon, UITexture* w) {
    if (!w) return false;
    const std::string key = bundle + "/" + icon;
    bool rebind = false;
    // A failed packed lookup is not final: SetUITextureFromAtlasTexture erases an entry whose
    // template is dead, and the code below can then serve the icon as a loose texture or load it
    // again.
    if (atlasTextureMap.count(key)) {
        if (SetUITextureFromAtlasTexture(w, rebind, key)) {
            uiTextureIconMap.erase(w);
            w->dynamicAtlas = this;
            if (rebind) w->RebindPanel();
            return true;
        }
        ZLog::Log("[warning]warning when GetTexture in UIDynamicAtlas, warning message is : get texture error while "
                  "atlasTextureMap contains {0}",
                  key);
    }
    if (auto it = iconTextureMap.find(key); it != iconTextureMap.end() && it->second) {
        // Cancels a release still pending for this key; otherwise Update would take the icon away
        // from the widget being bound here.
        removeRefMap.erase(key);
        if (w->mTexture != it->second) {
            w->mTexture = it->second;
            w->MarkAsChanged();
            rebind = true;
        }
        ApplyMaterials(w, rebind);
        w->useDynamicAtlas = false;
        uiTextureIconMap[w] = Bound{engine::Ref<UITexture>(w), key};
        w->dynamicAtlas = this;
        if (rebind) w->RebindPanel();
        return true;
    }
    // Reached with the key present only when its stored pointer is null. Loading again would not
    // help, since AddTexture refuses a key that exists.
    if (atlasTextureMap.count(key) || iconTextureMap.count(key)) {
        ZLog::LogError("[error]error happen when GetTexture in UIDynamicAtlas, error message is : get texture error "
                       "while atlasTextureMap or iconTextureMap contains {0}",
                       key);
        return false;
    }
    std::shared_ptr<engine::AssetBundle> b = GetAssetBundle(bundle);
    if (!b) {
        ZLog::LogError("[error]error happen when GetTexture in UIDynamicAtlas, error message is : without a "
                       "AssetBundle named {0} in assetBundleMap or AssetBundle named {1} is null",
                       bundle, bundle);
        return false;
    }
    if (!b->Contains(icon)) {
        ZLog::LogError("[error]error happen when GetTexture in UIDynamicAtlas, error message is : AssetBundle named {0} "
                       "not contains {1}",
                       bundle, icon);
        return false;
    }
    auto tex = b->LoadAsset<engine::Texture2D>(icon);
    if (!tex) return false;
    // The bundle's asset is shared; the loose icon is a copy of its own so
    // that naming it and unloading it touch nothing else.
    auto own = std::make_shared<engine::Texture2D>(tex->width(), tex->height(), tex->format(), false);
    if (!own->LoadRawTextureData(tex->GetRawTextureData())) return false;
    // The name has to be set before AddTexture, which reads the key from it.
    own->set_name(key);
    AddTexture(own);
    // Guards the recursion: the call below is made only when the key is now loose, so it ends in
    // the loose branch and does not come back here.
    if (!iconTextureMap.count(key)) return false;
    return GetTexture(bundle, icon, w);
}

bool UIDynamicAtlas::SetUITextureFromAtlasTexture(UITexture* w, bool& rebind, const std::string& key) {
    auto it = atlasTextureMap.find(key);
    if (it == atlasTextureMap.end() || !it->second) return false;
    // This copy keeps the template alive even after its map entry is erased below.
    std::shared_ptr<AtlasTemplate> t = it->second;
    // DestroyTemplate leaves the keys of its icons in atlasTextureMap, so a dead template is
    // noticed here, on the next request, and its key is dropped then.
    if (t->destroyed || !t->textureAssetMap.count(key)) {
        ZLog::Log("[error]error happen when SetUITextureFromAtlasTexture DynamicAtlas, error message is {0} is not "
                  "contains in atlasTemp, remove {0} from atlasTextureMap",
                  key);
        atlasTextureMap.erase(it);
        return false;
    }
    if (auto shown = uiTextureAtlasMap.find(w); shown != uiTextureAtlasMap.end()) {
        if (shown->second.key == key) return true;
        auto old = atlasTextureMap.find(shown->second.key);
        // Two icons of the same atlas share one template, so the widget leaves the old template
        // only when the new key belongs to a different one.
        if (old != atlasTextureMap.end() && old->second && old->second != t) ReduceTemplateRef(*old->second, w);
    }
    // The template binds the widget.
    if (t->atlasTexture && w->mTexture != t->atlasTexture) {
        w->mTexture = t->atlasTexture;
        w->MarkAsChanged();
        rebind = true;
    }
    t->uiTextureMap[w] = Bound{engine::Ref<UITexture>(w), key};
    removeRefMap.erase(key);
    w->useDynamicAtlas = true;
    ApplyMaterials(w, rebind);
    uiTextureAtlasMap[w] = Bound{engine::Ref<UITexture>(w), key};
    return true;
}

void UIDynamicAtlas::ReduceTemplateRef(AtlasTemplate& t, UITexture* w) {
    t.uiTextureMap.erase(w);
    // With a positive cache time an empty template is kept here, and its end is left to the timed
    // release of its icons.
    if (t.uiTextureMap.empty() && _cacheTime <= 0) DestroyTemplate(t);
}

bool UIDynamicAtlas::GetouterAndInner(UITexture* w, engine::Rect& outer, engine::Rect& inner) const {
    auto shown = uiTextureAtlasMap.find(w);
    if (shown == uiTextureAtlasMap.end()) return false;
    auto t = atlasTextureMap.find(shown->second.key);
    if (t == atlasTextureMap.end() || !t->second) return false;
    auto a = t->second->textureAssetMap.find(shown->second.key);
    if (a == t->second->textureAssetMap.end()) return false;
    // Both rectangles are the same because the stored one has no padding around the icon.
    outer = inner = engine::Rect{a->second.x, a->second.y, a->second.width, a->second.height};
    return true;
}

// ---------------------------------------------------------------- letting go

void UIDynamicAtlas::Schedule(const std::string& key, ResType type) {
    // Scheduling a key again overwrites its entry and restarts the wait. At time 100 with a cache
    // time of 30 the deadline is 130: Update skips the entry at 129 and releases it at 130. With a
    // cache time of 0 it is due at the next Update.
    removeRefMap[key] = RemoveResInfo{key, type, 0, ResCommon::GlobalNowTime + _cacheTime};
}

void UIDynamicAtlas::ReduceUITextureRef(UITexture* w) {
    if (!w) return;
    auto showsKey = [](const WidgetMap& map, const std::string& key) {
        for (const auto& [_, b] : map)
            if (b.key == key && b.widget) return true;
        return false;
    };
    if (auto it = uiTextureIconMap.find(w); it != uiTextureIconMap.end()) {
        // Copied because erasing the entry destroys the string it holds.
        const std::string key = it->second.key;
        uiTextureIconMap.erase(it);
        if (!showsKey(uiTextureIconMap, key)) Schedule(key, ResType::ICON);
    }
    if (auto it = uiTextureAtlasMap.find(w); it != uiTextureAtlasMap.end()) {
        const std::string key = it->second.key;
        uiTextureAtlasMap.erase(it);
        if (!showsKey(uiTextureAtlasMap, key)) Schedule(key, ResType::ATLAS);
    }
}

void UIDynamicAtlas::ReleaseLoose(const std::string& key) {
    auto it = iconTextureMap.find(key);
    if (it == iconTextureMap.end()) return;
    std::shared_ptr<engine::Texture2D> tex = it->second;
    for (auto w = uiTextureIconMap.begin(); w != uiTextureIconMap.end();) {
        if (w->second.key != key) {
            ++w;
            continue;
        }
        ClearIfShowing(w->second.widget.get(), tex);
        w = uiTextureIconMap.erase(w);
    }
    iconTextureMap.erase(it);
}

// Removes one icon and its widgets from the template, then destroys the template if no widget is
// left, even when other icons are still packed in it. With icons A and B packed and only A shown,
// releasing A ends the atlas; B's key stays behind until it is next requested.
void UIDynamicAtlas::ReleaseFromTemplate(AtlasTemplate& t, const std::string& key) {
    for (auto w = t.uiTextureMap.begin(); w != t.uiTextureMap.end();) {
        if (w->second.key != key) {
            ++w;
            continue;
        }
        ClearIfShowing(w->second.widget.get(), t.atlasTexture);
        w = t.uiTextureMap.erase(w);
    }
    t.textureAssetMap.erase(key);
    if (t.uiTextureMap.empty()) DestroyTemplate(t);
}

void UIDynamicAtlas::DestroyTemplate(AtlasTemplate& t) {
    if (t.destroyed) return;
    t.destroyed = true;
    // Widgets are cleared while atlasTexture is still set, because ClearIfShowing compares against
    // it.
    for (auto& [_, b] : t.uiTextureMap) ClearIfShowing(b.widget.get(), t.atlasTexture);
    t.uiTextureMap.clear();
    t.textureAssetMap.clear();
    t.atlasTexture.reset();
}

void UIDynamicAtlas::ReleasePacked(const std::string& key) {
    auto it = atlasTextureMap.find(key);
    if (it == atlasTextureMap.end()) return;
    std::shared_ptr<AtlasTemplate> t = it->second;
    for (auto w = uiTextureAtlasMap.begin(); w != uiTextureAtlasMap.end();) {
        if (w->second.key != key) {
            ++w;
            continue;
        }
        // Has to come before ReleaseFromTemplate, which may destroy the template and reset the
        // texture compared here.
        if (t) ClearIfShowing(w->second.widget.get(), t->atlasTexture);
        w = uiTextureAtlasMap.erase(w);
    }
    if (t) ReleaseFromTemplate(*t, key);
    atlasTextureMap.erase(key);
}

void UIDynamicAtlas::ReleaseTexture(const std::string& key) {
    ReleaseLoose(key);
    ReleasePacked(key);
}

void UIDynamicAtlas::Release(bool destroyWidgets) {
    // Destroying the templates clears the widgets that show packed icons. Entries for loose icons
    // are only forgotten further down; their widgets are not cleared here.
    for (auto& [_, t] : atlasTextureMap)
        if (t) DestroyTemplate(*t);
    atlasTextureMap.clear();
    iconTextureMap.clear();
    if (destroyWidgets) {
        for (WidgetMap* map : {&uiTextureIconMap, &uiTextureAtlasMap})
            for (auto& [_, b] : *map)
                if (UITexture* w = b.widget.get()) engine::Object::DestroyImmediate(w->gameObject());
    }
    uiTextureIconMap.clear();
    uiTextureAtlasMap.clear();
    assetBundleMap.clear();
    _mainMaterial.reset();
    _grayMaterial.reset();
    _mainShader.reset();
    _grayShader.reset();
    levelNum.clear();
}

void UIDynamicAtlas::Reset() {
    Release(false);
    _realFrame = 0;
    _rebuild = false;
    if (engine::GameObject* go = gameObject()) go->set_name("");
    _canUpdateDynamic = true;
}

// ---------------------------------------------------------------- materials

void UIDynamicAtlas::set_MainMaterial(std::shared_ptr<engine::Material> m) {
    // Setting the same material again does nothing. After a real change, a widget picks up the new
    // one the next time ApplyMaterials runs for it.
    if (m == _mainMaterial) return;
    _mainMaterial = std::move(m);
    _rebuild = true;
}
void UIDynamicAtlas::set_GrayMaterial(std::shared_ptr<engine::Material> m) {
    if (m == _grayMaterial) return;
    _grayMaterial = std::move(m);
    _rebuild = true;
}
void UIDynamicAtlas::set_MainShader(std::shared_ptr<engine::Shader> s) {
    if (s == _mainShader) return;
    _mainShader = std::move(s);
    _rebuild = true;
}
void UIDynamicAtlas::set_GrayShader(std::shared_ptr<engine::Shader> s) {
    if (s == _grayShader) return;
    _grayShader = std::move(s);
    _rebuild = true;
}

int UIDynamicAtlas::GetSizeByNum(int count) const {
    // The first level that can hold the count wins, so levels must be listed from small to large.
    // With {256, 10} and {512, 40}, 25 icons give 512, while 50 fit no level and give
    // _maxPackerSize.
    for (const auto& [size, most] : levelNum)
        if (most >= count) return size;
    return _maxPackerSize;
}

int UIDynamicAtlas::GetAtlasSize(const std::vector<engine::Rect>& rects) const {
    int size = GetSizeByNum(static_cast<int>(rects.size()));
    for (const engine::Rect& r : rects) {
        if (r.width > static_cast<float>(size) || r.height > static_cast<float>(size)) size = _maxPackerSize;
        if (r.width > static_cast<float>(_maxPackerSize) || r.height > static_cast<float>(_maxPackerSize)) size = -1;
    }
    return size;
}

// ---------------------------------------------------------------- per frame

void UIDynamicAtlas::Update() {
    ++_realFrame;
    // _realFrame counts the updates since the last packing decision. With _packFrame at 1, the
    // first Update after a decision already qualifies.
    if (_realFrame >= _packFrame && _rebuild) PackingDecision();
    // Released entries are dropped from the pending map (a rebind would
    // only have removed them), so the map holds pending releases only.
    const float now = ResCommon::GlobalNowTime;
    for (auto it = removeRefMap.begin(); it != removeRefMap.end();) {
        // Copied because the entry is erased before the release that still needs its name and
        // type.
        const RemoveResInfo info = it->second;
        if (info.refCount != 0 || info.removeTime > now) {
            ++it;
            continue;
        }
        it = removeRefMap.erase(it);
        if (info.resType == ResType::ATLAS) ReleasePacked(info.name);
        else ReleaseLoose(info.name);
    }
}

void UIDynamicAtlas::PackingDecision() {
    // Below the threshold the request is dropped, not postponed: with the default of 9, eight
    // loose icons stay loose until another icon or a material change raises _rebuild again.
    if (static_cast<int>(iconTextureMap.size()) < _packGradient) {
        _realFrame = 0;
        _rebuild = false;
        return;
    }
    CreatePack();
    _realFrame = 0;
    _rebuild = false;
    // CreatePack has just listed the keys it placed in releaseTextures; the set makes the test for
    // each widget quick.
    const std::set<std::string> packed(releaseTextures.begin(), releaseTextures.end());
    for (auto it = uiTextureIconMap.begin(); it != uiTextureIconMap.end();) {
        UITexture* w = it->second.widget.get();
        if (!packed.count(it->second.key)) {
            ++it;
            continue;
        }
        const std::string key = it->second.key;
        // The loose entry goes before the widget is bound to the atlas, so the ReleaseLoose calls
        // below no longer find the widget under this key.
        it = uiTextureIconMap.erase(it);
        if (!w) continue;
        bool rebind = false;
        if (SetUITextureFromAtlasTexture(w, rebind, key) && rebind) w->RebindPanel();
    }
    // Runs after the widgets have moved. Done earlier, it would blank every widget still showing
    // one of these loose textures.
    for (const std::string& key : releaseTextures) ReleaseLoose(key);
    releaseTextures.clear();
}

void UIDynamicAtlas::CreatePack() {
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
    std::vector<std::string> keys;
    // textures and keys run in parallel, both in the map's key order; index i must mean the same
    // icon in each.
    for (const auto& [key, tex] : iconTextureMap) {
        textures.push_back(tex);
        keys.push_back(key);
    }
    const std::string owner = gameObject() ? gameObject()->name() : std::string();
    // Each round fills one atlas from the front of the list. With 20 icons and a threshold of 9, a
    // first atlas that takes 12 leaves 8, which stay loose; had it taken 11, the remaining 9 would
    // get a second atlas.
    while (static_cast<int>(textures.size()) >= _packGradient) {
        auto t = std::make_shared<AtlasTemplate>();
        t->name = owner + " atlasTexture " + std::to_string(_currentAtlasId++);
        // Starting size; the packer receives both by reference, and the values they hold
        // afterwards are stored as the atlas size.
        int width = 64, height = 64;
        std::shared_ptr<engine::Texture2D> atlas;
        std::vector<engine::Rect> rects;
        RectanglePacker::PackTextures(atlas, textures, width, height, 1, _maxPackerSize, rects);
        if (rects.empty() || !atlas) break;  // the first remaining icon alone is too large
        t->width = width;
        t->height = height;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const engine::Rect& r = rects[i];
            t->textureAssetMap[keys[i]] = TextureAsset{r.x, r.y, r.width, r.height, keys[i]};
            // All icons of a round share this one template, so the texture assigned to it at the
            // end of the round is visible through each of their keys.
            atlasTextureMap[keys[i]] = t;
            releaseTextures.push_back(keys[i]);
        }
        // rects holds one entry per placed icon, counted from the front, so the same number is cut
        // from both lists. Cutting only one would pair later rectangles with the wrong keys.
        textures.erase(textures.begin(), textures.begin() + static_cast<std::ptrdiff_t>(rects.size()));
        keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(rects.size()));
        atlas->set_name(t->name);
        t->atlasTexture = atlas;
    }
    // Called once after all rounds, not once per atlas. At this point the widgets still show their
    // loose textures; PackingDecision moves them after this returns.
    if (CompleteCallback) CompleteCallback(owner, true, this, std::string());
}

}  // namespace wc

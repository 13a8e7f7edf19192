/*
 * Loads asset bundles from files or memory, hands out their assets by name and type, and unloads
 * them again. A load gets the bytes, has Decode check and build the entries in dependency order,
 * then registers the shaders and adds the bundle to a shared list; a fault in one entry refuses
 * the whole bundle. The list holds weak pointers, so callers own their bundles. The async forms
 * run the same steps from the Advance of a request object. After Unload the lookups find nothing.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/SceneAsset.h"

#include <cstdio>
#include <fstream>

#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

// The weak pointers do not keep a bundle alive. Entries whose bundle is gone stay until
// LoadChecked next sweeps the list or UnloadAllAssetBundles clears it.
std::vector<std::weak_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::weak_ptr<AssetBundle>> l;
    return l;
}

void LogRefused(std::string_view source, std::string_view why) {
    std::string line = "AssetBundle refused, ";
    line += source;
    line += ": ";
    line += why;
    Debug::LogError(line);
}

// Decoding order: kinds that others refer to by name come first.
int DecodePass(AssetType type) {
    // Materials look up textures and shaders, skeletons look up frames, controllers look up clips,
    // so those targets fall to pass 0 by default. A mesh holder points at a template of pass 2 and
    // waits for pass 3. A new kind that refers to others needs a case here.
    switch (type) {
        case AssetType::Material:
        case AssetType::SkeletonData:
        case AssetType::SpriteAsset:
        case AssetType::AnimatorController: return 1;
        case AssetType::GameObject:
        case AssetType::Scene: return 2;
        case AssetType::MeshHolder: return 3;
        default: return 0;
    }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    out.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    // Opened at the end, the stream's position is the file size. A failed tellg gives -1, which
    // the first test below catches before the cast to unsigned.
    auto size = static_cast<std::streamoff>(in.tellg());
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxBundleSize) {
        error = "file size out of bounds";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        out.clear();
        error = "cannot read the file";
        return false;
    }
    return true;
}

std::shared_ptr<AssetBundle> AssetBundle::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    BundleView view;
    if (!ReadBundle(bytes, view, error)) return nullptr;
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->name_ = view.name;
    bundle->dependencies_ = view.dependencies;
    bundle->main_ = view.mainAsset;
    // Every slot exists from the start, so an asset lands at its entry's index whatever pass
    // decodes it. Entries mesh holder, template, texture are decoded in the order 2, 1, 0, yet
    // main_ still points at the right slot.
    bundle->items_.resize(view.entries.size());
    DecodeContext context;
    bool hasTemplates = false;
    // Controllers and mesh holders find their targets through context.byName, and templates and
    // scenes get the context too. Without these kinds the map stays empty, so a new kind that
    // reads it must be added here.
    for (const auto& entry : view.entries)
        hasTemplates = hasTemplates || entry.type == AssetType::GameObject || entry.type == AssetType::Scene ||
                       entry.type == AssetType::AnimatorController || entry.type == AssetType::MeshHolder;
    for (int pass = 0; pass < 4; ++pass) {
        for (std::size_t i = 0; i < view.entries.size(); ++i) {
            const auto& entry = view.entries[i];
            if (DecodePass(entry.type) != pass) continue;
            std::string why;
            std::shared_ptr<Object> asset = entry.type == AssetType::GameObject ? DecodeTemplate(entry, context, why)
                                            : entry.type == AssetType::Scene    ? DecodeScene(entry, context, why)
                                                                                : DecodeAsset(entry, context, why);
            if (!asset) {
                error = "asset '" + entry.name + "' (" + std::string(AssetTypeName(entry.type)) + "): " + why;
                // No partial objects: templates already made go again.
                for (auto& made : bundle->items_) {
                    // Slots not decoded yet hold a null asset and are skipped. Dropping the
                    // pointers alone would not remove a template, since the scene's registry owns
                    // it too.
                    if (made.asset && made.type == AssetType::GameObject) Object::DestroyImmediate(made.asset.get());
                    if (made.asset && made.type == AssetType::Scene)
                        std::static_pointer_cast<SceneAsset>(made.asset)->DestroyRoots();
                }
                return nullptr;
            }
            if (entry.type != AssetType::GameObject) asset->set_name(entry.name);
            if (hasTemplates) context.byName.emplace(std::make_pair(entry.type, entry.name), asset);
            bundle->items_[i] = Item{entry.name, entry.type, static_cast<std::uint32_t>(entry.payload.size()), asset};
        }
    }
    return bundle;
}

// Registration waits until Decode has accepted every entry, so a refused bundle leaves no shader
// and no list entry behind.
std::shared_ptr<AssetBundle> AssetBundle::LoadChecked(std::span<const std::uint8_t> bytes, std::string_view source) {
    std::string error;
    auto bundle = Decode(bytes, error);
    if (!bundle) {
        LogRefused(source, error);
        return nullptr;
    }
    // Shaders of a loaded bundle are findable by name.
    for (const auto& item : bundle->items_)
        if (item.type == AssetType::Shader) Shader::Register(std::static_pointer_cast<Shader>(item.asset));
    auto& loaded = Loaded();
    std::erase_if(loaded, [](const std::weak_ptr<AssetBundle>& w) {
        auto b = w.lock();
        return !b || b->unloaded_;
    });
    loaded.push_back(bundle);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, error)) {
        LogRefused(path, error);
        return nullptr;
    }
    return LoadChecked(bytes, path);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string_view source) {
    return LoadChecked(bytes, source);
}

// A missing file shows up only in the first Advance, which logs it and finishes the request with a
// null bundle. source_ repeats the path for the error line of a failed decode.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    request->path_ = path;
    request->source_ = path;
    request->Begin();
    return request;
}

// With haveBytes_ set, Advance skips the file step and decodes on its first call. The request owns
// the bytes until then.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                           std::string source) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    request->bytes_ = std::move(bytes);
    request->haveBytes_ = true;
    request->source_ = std::move(source);
    request->Begin();
    return request;
}

void AssetBundleCreateRequest::Advance() {
    if (!haveBytes_) {
        // First frame: read the file; decoding waits for the next one.
        std::string error;
        if (!ReadWholeFile(path_, bytes_, error)) {
            LogRefused(path_, error);
            Finish();
            return;
        }
        haveBytes_ = true;
        progress_ = 0.5f;
        return;
    }
    bundle_ = AssetBundle::LoadFromMemory(bytes_, source_);
    // Swapping with an empty vector gives up the buffer now; clear() would keep its capacity as
    // long as the request lives.
    std::vector<std::uint8_t>().swap(bytes_);
    Finish();
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (const auto& w : Loaded())
        if (auto b = w.lock(); b && !b->unloaded_) out.push_back(b);
    return out;
}

std::shared_ptr<Object> AssetBundle::mainAsset() const {
    // An index past the items, such as the initial 0xFFFFFFFF, means no main asset.
    if (unloaded_ || main_ >= items_.size()) return nullptr;
    return items_[main_].asset;
}

bool AssetBundle::Contains(std::string_view name) const {
    if (unloaded_) return false;
    for (const auto& item : items_)
        if (item.name == name) return true;
    return false;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (unloaded_) return out;
    for (const auto& item : items_) out.push_back(item.name);
    return out;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name) const {
    if (unloaded_) return nullptr;
    for (const auto& item : items_)
        if (item.name == name) return item.asset;
    return nullptr;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, AssetType type) const {
    if (unloaded_) return nullptr;
    for (const auto& item : items_)
        if (item.name == name && item.type == type) return item.asset;
    return nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets() const {
    std::vector<std::shared_ptr<Object>> out;
    if (unloaded_) return out;
    for (const auto& item : items_) out.push_back(item.asset);
    return out;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(AssetType type) const {
    std::vector<std::shared_ptr<Object>> out;
    if (unloaded_) return out;
    for (const auto& item : items_)
        if (item.type == type) out.push_back(item.asset);
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string name, AssetType type) {
    auto request = std::make_shared<AssetBundleRequest>();
    // A weak pointer, so a waiting request does not keep the bundle alive.
    request->bundle_ = weak_from_this();
    request->name_ = std::move(name);
    request->type_ = type;
    request->Begin();
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
    auto request = std::make_shared<AssetBundleRequest>();
    request->bundle_ = weak_from_this();
    request->all_wanted_ = true;
    request->Begin();
    return request;
}

// The assets were decoded when the bundle loaded, so one step is enough. If the bundle is gone or
// unloaded by now, the request still finishes, with a null asset and an empty list.
void AssetBundleRequest::Advance() {
    if (auto bundle = bundle_.lock()) {
        if (all_wanted_) {
            all_ = bundle->LoadAllAssets();
            asset_ = all_.empty() ? nullptr : all_.front();
        } else {
            asset_ = bundle->LoadAsset(name_, type_);
            if (asset_) all_.push_back(asset_);
        }
    }
    Finish();
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloaded_) return;
    // Set before the loop, so a second call does nothing and lookups made during the destruction
    // already find nothing.
    unloaded_ = true;
    for (auto& item : items_) {
        if (!item.asset) continue;
        // A template is owned by the scene's registry and the bundle; with
        // no other holder it would linger unused, so it goes with the bundle.
        bool unheldTemplate = item.type == AssetType::GameObject && item.asset.use_count() <= 2;
        // A scene's roots go with it unless someone still holds the scene.
        if (item.type == AssetType::Scene && (unloadAllLoadedObjects || item.asset.use_count() <= 1))
            std::static_pointer_cast<SceneAsset>(item.asset)->DestroyRoots();
        // item.asset still holds the object here, so the raw pointer stays valid through the call.
        // The item itself remains, with its name and a null asset.
        if (unloadAllLoadedObjects || unheldTemplate) Object::DestroyImmediate(item.asset.get());
        item.asset.reset();
    }
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // The call returns a separate vector of strong pointers, so each bundle lives through its
    // Unload and the loop does not depend on the shared list.
    for (auto& b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
    Loaded().clear();
}

}  // namespace engine

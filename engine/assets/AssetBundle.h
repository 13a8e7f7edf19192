#pragma once
// A loaded bundle: its named, typed assets (decoded once, all together, when
// the bundle loads), its main asset and the names of the bundles it needs.
// A damaged, truncated or forged bundle never loads: the load logs one error
// line naming the source and the fault and gives null, and no asset of it
// is made visible.
//
// Assets are shared: LoadAsset hands out the bundle's own shared_ptr, so an
// Unload(false) only drops the bundle's holds and taken assets stay valid.
// Unload(true) also destroys every asset of the bundle: holders keep valid
// memory, but the assets read as null (IsNull). Templates (scene objects
// outside the scene) are destroyed by Unload(false) too unless someone else
// still holds them through a shared_ptr or Ref.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AsyncOperation.h"
#include "engine/core/Object.h"
#include "engine/render/Asset.h"

namespace engine {

class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    struct Item {
        std::string name;
        AssetType type;
        std::uint32_t size;  // payload bytes in the bundle
        std::shared_ptr<Object> asset;
    };

    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                       std::string_view source = "memory");
    // The same across frames: the request finishes in a later UpdateAll.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes,
                                                                         std::string source = "memory");
    // Bundles loaded and not unloaded, in load order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    const std::string& name() const { return name_; }
    const std::vector<std::string>& dependencies() const { return dependencies_; }
    bool isUnloaded() const { return unloaded_; }

    // The main asset; null when the bundle names none or is unloaded.
    std::shared_ptr<Object> mainAsset() const;
    bool Contains(std::string_view name) const;
    std::vector<std::string> GetAllAssetNames() const;
    const std::vector<Item>& items() const { return items_; }

    // The first asset of that name (of that exact kind); null when missing.
    std::shared_ptr<Object> LoadAsset(std::string_view name) const;
    std::shared_ptr<Object> LoadAsset(std::string_view name, AssetType type) const;
    // The first asset of that name whose class is T (TextAsset covers text
    // and bytes).
    template <class T> std::shared_ptr<T> LoadAsset(std::string_view name) const {
        if (unloaded_) return nullptr;
        for (const auto& item : items_)
            if (item.name == name)
                if (auto t = std::dynamic_pointer_cast<T>(item.asset)) return t;
        return nullptr;
    }
    std::vector<std::shared_ptr<Object>> LoadAllAssets() const;
    std::vector<std::shared_ptr<Object>> LoadAllAssets(AssetType type) const;
    template <class T> std::vector<std::shared_ptr<T>> LoadAllAssets() const {
        std::vector<std::shared_ptr<T>> out;
        if (unloaded_) return out;
        for (const auto& item : items_)
            if (auto t = std::dynamic_pointer_cast<T>(item.asset)) out.push_back(std::move(t));
        return out;
    }
    // Across frames; the request's results are filled when it finishes.
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string name, AssetType type);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();

    // Drops the bundle's holds on its assets; with `unloadAllLoadedObjects`
    // the assets are destroyed too. Later loads from the bundle give null.
    void Unload(bool unloadAllLoadedObjects);
    // Unloads every loaded bundle.
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // Checks and decodes a whole bundle without registering it; null and
    // `error` set when it is not intact (the bundle tool's verify).
    static std::shared_ptr<AssetBundle> Decode(std::span<const std::uint8_t> bytes, std::string& error);

private:
    AssetBundle() = default;
    static std::shared_ptr<AssetBundle> LoadChecked(std::span<const std::uint8_t> bytes, std::string_view source);

    std::string name_;
    std::vector<std::string> dependencies_;
    std::vector<Item> items_;
    std::uint32_t main_ = 0xFFFFFFFFu;
    bool unloaded_ = false;
};

class AssetBundleCreateRequest : public AsyncOperation {
public:
    // The bundle once done; null when the load failed.
    std::shared_ptr<AssetBundle> assetBundle() const { return bundle_; }

private:
    friend class AssetBundle;
    void Advance() override;
    std::string path_;
    std::string source_;
    std::vector<std::uint8_t> bytes_;
    bool haveBytes_ = false;
    std::shared_ptr<AssetBundle> bundle_;
};

class AssetBundleRequest : public AsyncOperation {
public:
    std::shared_ptr<Object> asset() const { return asset_; }
    const std::vector<std::shared_ptr<Object>>& allAssets() const { return all_; }

private:
    friend class AssetBundle;
    void Advance() override;
    std::weak_ptr<AssetBundle> bundle_;
    bool all_wanted_ = false;
    std::string name_;
    AssetType type_ = AssetType::Bytes;
    std::shared_ptr<Object> asset_;
    std::vector<std::shared_ptr<Object>> all_;
};

// Reads a whole file (at most the bundle size limit); false when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace engine

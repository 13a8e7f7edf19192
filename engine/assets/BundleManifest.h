#pragma once
// The manifest of a set of bundles: every bundle name and what each depends on.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Asset.h"

namespace engine {

class BundleManifest : public Asset {
public:
    struct Entry {
        std::string name;
        std::vector<std::string> dependencies;  // direct ones
    };

    explicit BundleManifest(std::string name = "BundleManifest") : Asset(AssetType::Manifest, std::move(name)) {}
    std::vector<Entry> entries;

    std::vector<std::string> GetAllAssetBundles() const;
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Every bundle reached through dependencies, deepest first, each once;
    // a dependency cycle is cut where it closes.
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
};

}  // namespace engine

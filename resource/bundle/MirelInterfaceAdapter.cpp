#include "resource/bundle/MirelInterfaceAdapter.h"

#include "core/log/ZLog.h"
#include "engine/assets/AssetBundle.h"

namespace wc {

namespace {

bool CanLoad(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& name) {
    if (bundle && !name.empty()) return true;
    ZLog::LogError("Load asset failed, bundle or resName is null. bundle = {0}, resName = {1}",
                   bundle ? bundle->name() : std::string("null"), name);
    return false;
}

}  // namespace

std::shared_ptr<engine::Object> MirelInterface2017::Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                         const std::string& resName) {
    return CanLoad(bundle, resName) ? bundle->LoadAsset(resName) : nullptr;
}

std::shared_ptr<engine::Object> MirelInterface2017::Load(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                         const std::string& name, engine::AssetType type) {
    return CanLoad(bundle, name) ? bundle->LoadAsset(name, type) : nullptr;
}

std::vector<std::shared_ptr<engine::Object>> MirelInterface2017::LoadAll(
    const std::shared_ptr<engine::AssetBundle>& bundle) {
    if (!bundle) return {};
    return bundle->LoadAllAssets();
}

}  // namespace wc

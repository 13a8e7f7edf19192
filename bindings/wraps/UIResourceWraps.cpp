// The UI resource manager as the scripts see it: the atlas and icon
// preloads, cache times and the sprite names of an atlas.
#include <string>
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "script/LuaFunction.h"
#include "script/LuaTable.h"
#include "ui/manager/UIResourceManager.h"

namespace wc::bind {
namespace {

UIResourceManager* ResInstance() { return UIResourceManager::instance(); }
float ResGetCacheTime() { return UIResourceManager::ResCacheTime(); }
void ResSetCacheTime(float value) { UIResourceManager::set_ResCacheTime(value); }
void ResGetSpritesInAtlas(UIResourceManager& m, const std::string& name, LuaFunctionPtr callback) {
    m.GetSpritesInAtlas(name, std::move(callback));
}

// A window template for a script; the atlas names arrive as a table (nil
// counts as none).
void ResLoadPrefab(UIResourceManager& m, const std::string& name, LuaFunctionPtr callback, LuaTablePtr atlas) {
    std::vector<std::string> names;
    if (atlas)
        for (const LuaValue& v : atlas->ToArray())
            if (const std::string* s = v.Get<std::string>()) names.push_back(*s);
    m.LoadPrefab(name, std::move(callback), names);
}

}  // namespace

ClassReg UIResourceManagerWrap() {
    using M = UIResourceManager;
    LuaType::Declare<M, engine::Behaviour>("UIResourceManager");
    return {LuaType::Of<M>(), LuaType::Of<engine::Behaviour>(), "UIResourceManager", false,
            {
                Fn<M, "GetSpritesInAtlas", &ResGetSpritesInAtlas>(),
                Fn<M, "LoadPrefab", &ResLoadPrefab>(),
                Fn<M, "PreLoadDefaultAtlas", &M::PreLoadDefaultAtlas>(),
                Fn<M, "PreloadDefaultIcon", &M::PreloadDefaultIcon>(),
                Fn<M, "SetResCacheTime", &M::SetResCacheTime>(),
                Fn<M, "PreLoadAtlas", &M::PreLoadAtlas>(),
                Fn<M, "PreLoadRes", &M::PreLoadRes>(),
                EqEntry<M>(),
                ToStringFn(),
                Var<M, "MinResCacheTime", &M::MinResCacheTime>(),
                Var<M, "IconCacheTime", &M::IconCacheTime>(),
                Var<M, "ResCacheTime", &ResGetCacheTime, &ResSetCacheTime>(),
                Var<M, "instance", &ResInstance>(),
                ClassTypeEntry<M>(),
            }};
}

}  // namespace wc::bind

// The model handles, their registry, the visual description and the pool
// facade. Handles belong to the registry's pool: the scripts get them
// unowned, and a destroyed handle is detached from the bridge.
#include <memory>
#include <vector>

#include "bindings/wraps/Wraps.h"
#include "model/ModelData.h"
#include "model/ModelDataManager.h"
#include "model/ModelHierarchyManager.h"
#include "model/VisualPropertyInfo.h"
#include "script/LuaArray.h"
#include "script/LuaTable.h"

namespace wc::bind {
namespace {

using M = ModelData;
using D = ModelDataManager;
using V = VisualPropertyInfo;
using P = PoolManager;

// ---- ModelData
void MdDestroy(M& m) { m.Destroy(true); }
// Calling Destroy without an argument is the same as passing true here.
void MdDestroyCached(M& m, bool cacheInstance) { m.Destroy(cacheInstance); }
void MdSetPosition(M& m, float x, float y, float z) { m.SetPosition(x, y, z); }

// ---- ModelDataManager
auto DmGetInstance() { return Unowned{&D::GetInstance()}; }
// The full form, to which the two shorter ones forward, so a change to how models are created
// belongs here. The entity type arrives as a plain script number and becomes the enum in the call
// below.
Unowned<M> DmCreate(D& d, int sceneKey, int eType, LuaFunctionPtr suc, std::shared_ptr<V> vpi, bool dummy,
                    LuaFunctionPtr dummySuc) {
    return Unowned{d.CreateModelData(sceneKey, static_cast<EntityType>(eType), std::move(suc), std::move(vpi), dummy,
                                     std::move(dummySuc))};
}
// Default arguments are lost when a function is bound by its address, so each shorter call needs a
// function of its own. Four arguments mean dummy is false and there is no dummy callback.
Unowned<M> DmCreate4(D& d, int sceneKey, int eType, LuaFunctionPtr suc, std::shared_ptr<V> vpi) {
    return DmCreate(d, sceneKey, eType, std::move(suc), std::move(vpi), false, nullptr);
}
// With five arguments the script chooses the dummy flag, but the dummy callback stays null.
Unowned<M> DmCreate5(D& d, int sceneKey, int eType, LuaFunctionPtr suc, std::shared_ptr<V> vpi, bool dummy) {
    return DmCreate(d, sceneKey, eType, std::move(suc), std::move(vpi), dummy, nullptr);
}
// The layers to skip come as a table of numbers or a host array.
std::shared_ptr<LuaArrayOf<int>> DmHit(D& d, engine::Vector3 pos, LuaValue layers) {
    // Stays empty when the argument is nil or of a type not handled below; the hit test then gets
    // no layers to skip.
    std::vector<int> skip;
    // The second test guards against a value that holds the table type but an empty pointer.
    if (const LuaTablePtr* t = layers.Get<LuaTablePtr>(); t && *t) {
        // Entries that are not numbers are dropped and fractions are cut off: a table of 8, "x"
        // and 9.7 gives 8 and 9.
        for (const LuaValue& v : (*t)->ToArray())
            if (v.Is<double>() || v.Is<std::int64_t>()) skip.push_back(static_cast<int>(v.Number()));
    } else if (const HostObject* h = layers.Get<HostObject>()) {
        // An int array is copied as it is, while a double array is converted number by number with
        // the same cut toward zero. Another kind of host object leaves the list empty.
        if (auto* arr = h->As<LuaArrayOf<int>>()) skip = arr->items;
        else if (auto* nums = h->As<LuaArrayOf<double>>())
            for (double n : nums->items) skip.push_back(static_cast<int>(n));
    }
    // The script gets an array object even when nothing was hit; it is then an array of length 0,
    // not nil.
    return std::make_shared<LuaArrayOf<int>>(d.GetHitEntitysByScreenPos(pos, skip));
}

// ---- VisualPropertyInfo
std::shared_ptr<V> VpNew() { return V::New(); }
void VpAddPart(V& v, std::string part, std::string mesh, std::string material) {
    v.addPartElement(part, std::move(mesh), std::move(material));
}

// ---- PoolManager
auto PmGetInstance() { return Unowned{&P::GetInstance()}; }

}  // namespace

ClassReg ModelDataWrap() {
    // The declaration comes before the LuaType::Of lookup in the result below, and the other Wrap
    // functions here keep the same order.
    LuaType::Declare<M>("ModelData");
    // There is no constructor entry: a script obtains a handle from CreateModelData on the
    // manager.
    return {LuaType::Of<M>(), LuaType::Root(), "ModelData", false,
            {
                Fn<M, "Destroy", &MdDestroy, &MdDestroyCached>(),
                Fn<M, "GetInstanceObj", &M::GetInstanceObj>(),
                Fn<M, "GetTransform", &M::GetTransform>(),
                Fn<M, "SetPosition", &MdSetPosition>(),
                Fn<M, "SetLocalPosition", &M::SetLocalPosition>(),
                Fn<M, "SetScale", &M::SetScale>(),
                Fn<M, "SetLayer", &M::SetLayer>(),
                Fn<M, "SetLocalRotate", &M::SetLocalRotate>(),
                ToStringFn(),
                ClassTypeEntry<M>(),
            }};
}

ClassReg ModelDataManagerWrap() {
    LuaType::Declare<D>("ModelDataManager");
    // The three creation forms take four, five and six arguments, so the count decides which one
    // runs. The manager has no constructor entry either and is reached through GetInstance.
    return {LuaType::Of<D>(), LuaType::Root(), "ModelDataManager", false,
            {
                Fn<D, "GetInstance", &DmGetInstance>(),
                Fn<D, "CreateModelData", &DmCreate4, &DmCreate5, &DmCreate>(),
                Fn<D, "GetHitEntitysByScreenPos", &DmHit>(),
                ToStringFn(),
                ClassTypeEntry<D>(),
            }};
}

ClassReg VisualPropertyInfoWrap() {
    LuaType::Declare<V>("VisualPropertyInfo");
    // This is the one type here that scripts construct themselves. A description is made with the
    // constructor, filled through these setters and then passed to CreateModelData, which receives
    // it as a shared pointer.
    return {LuaType::Of<V>(), LuaType::Root(), "VisualPropertyInfo", false,
            {
                Fn<V, "addPartElement", &VpAddPart>(),
                Fn<V, "setBoneName", &V::setBoneName>(),
                Fn<V, "setBoneAndAnim", &V::setBoneAndAnim>(),
                Fn<V, "setPrefabName", &V::setPrefabName>(),
                Fn<V, "setUseAbsolutePath", &V::setUseAbsolutePath>(),
                Fn<V, "setRapidCreate", &V::setRapidCreate>(),
                Ctor<V, &VpNew>(),
                ToStringFn(),
                ClassTypeEntry<V>(),
            }};
}

ClassReg PoolManagerWrap() {
    LuaType::Declare<P>("PoolManager");
    // GetInstance hands out the one pool manager without ownership, so the script side dropping
    // its reference does not destroy it.
    return {LuaType::Of<P>(), LuaType::Root(), "PoolManager", false,
            {
                Fn<P, "GetInstance", &PmGetInstance>(),
                Fn<P, "ClearAllCache", &P::ClearAllCache>(),
                ToStringFn(),
                ClassTypeEntry<P>(),
            }};
}

}  // namespace wc::bind

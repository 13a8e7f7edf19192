// The scene classes as the scripts see them.
#include "bindings/wraps/SceneWraps.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "scene/AStarFindPath.h"
#include "scene/MapInstance.h"
#include "scene/PrefabSceneLoadManager.h"
#include "scene/SceneLoadHelper.h"
#include "scene/ShaderManager.h"
#include "scene/TerrainHelper.h"
#include "engine/render/Shader.h"
#include "script/LuaArray.h"

namespace wc::bind {
namespace {

using P = PrefabSceneLoadManager;

// ---- PrefabSceneLoadManager -----------------------------------------------------------------------

// The singleton lives on after the state; the script side does not own it.
auto PsGetInstance() { return Unowned{&P::GetInstance()}; }
// The three root lookups hand out plain pointers; nothing here keeps the Transform alive on behalf
// of the script that holds it.
engine::Transform* PsRoot(P& p) { return p.GetPrefabSceneRoot(); }
engine::Transform* PsSceneRoot(P& p, std::string id) { return p.GetSceneRootByID(id); }
engine::Transform* PsTileRoot(P& p, std::string id) { return p.GetSceneTileRootByID(id); }
// The callback is taken by value and moved on, so the wrapper keeps no hold on the script function
// once the call returns.
void PsLoad(P& p, std::string id, LuaFunctionPtr callback) { p.LoadPrefabScene(id, std::move(callback)); }
// This form takes no callback, unlike PsLoad and PsLoadRange, so the call gives the script no
// notice of when the tiles have arrived.
void PsLoadAll(P& p, std::string id, int rows, int cols) { p.LoadAllSceneTileRes(id, rows, cols); }
// The four numbers are the centre pair followed by the range pair, each row before column. A
// script passing 5, 8, 1, 2 asks for centre row 5, column 8, with a row range of 1 and a column
// range of 2. All are ints, so a swapped pair still compiles.
void PsLoadRange(P& p, std::string id, int centerRow, int centerCol, int rowRange, int colRange,
                 LuaFunctionPtr callback) {
    p.LoadRangeTileByCenter(id, centerRow, centerCol, rowRange, colRange, std::move(callback));
}
void PsLoadTile(P& p, std::string id, int row, int col) { p.LoadTile(id, row, col); }
void PsUnloadTile(P& p, std::string id, int row, int col) { p.UnloadTile(id, row, col); }
void PsUnloadScene(P& p, std::string id) { p.UnloadScene(id); }
// Only success or failure comes back from the search; the points themselves are fetched by a
// separate PsPath call.
bool PsFindWay(P& p, std::string id, engine::Vector2 start, engine::Vector2 end, float range) {
    return p.FindWay(id, start, end, range);
}
// Each point is a value of its own for the scripts.
std::shared_ptr<LuaArrayOf<HostObject>> PsPath(P& p) {
    // PsPath takes no scene id, so it reports whatever path the manager holds at that moment; read
    // it straight after the search it belongs to. An empty path gives an empty array, not null.
    auto out = std::make_shared<LuaArrayOf<HostObject>>();
    // Each point is copied into its own shared object, so a script may change x or y, or keep the
    // point after a later search, without touching the manager's path.
    for (const AStarPoint& q : p.GetFindWayPath()) out->items.push_back(HostObject::Shared(std::make_shared<AStarPoint>(q)));
    return out;
}
std::shared_ptr<LuaArrayOf<LuaVector2>> PsWayPoints(P& p, std::string id) {
    auto points = p.GetAllWayPoints(id);
    // Null from the manager is passed on as null, while a list with no points becomes an empty
    // array. Scripts can tell the two apart and must check for null before indexing.
    if (!points) return nullptr;
    auto out = std::make_shared<LuaArrayOf<LuaVector2>>();
    out->items.reserve(points->size());
    // Each vector is rebuilt as a LuaVector2 from its x and y, so the array shares no storage with
    // the manager's list.
    for (const engine::Vector2& v : *points) out->items.push_back(LuaVector2{v.x, v.y});
    return out;
}
engine::Vector2 PsRandomWayPoint(P& p, std::string id) { return p.GetARandomWayPoint(id); }
// The point comes before the scene id here, the reverse of PsFindWay, where the id leads.
bool PsIsWayPoint(P& p, engine::Vector2 point, std::string id) { return p.IsWayPoint(point, id); }

// ---- MapInstance, AStarPoint, FWMovement ------------------------------------------------------------

std::shared_ptr<MapInstance> MiNew() { return std::make_shared<MapInstance>(); }
void MiSetNeedMarkBlock(MapInstance& m, bool on) { m.SetNeedMarkBlock(on); }

// Returned by value, unlike the shared objects made by MiNew and FwNew, since a path point is just
// its two coordinates.
AStarPoint ApNew(int x, int y) { return AStarPoint{x, y}; }

std::shared_ptr<FWMovement> FwNew() { return std::make_shared<FWMovement>(); }
// The result is a fresh vector built from the record's x and y. Changing a component of it leaves
// the record as it was; a script must assign a whole vector to start_point, which runs FwSetStart.
// FwEnd and FwSetEnd work the same way.
engine::Vector2 FwStart(FWMovement& m) { return engine::Vector2(m.start_point.x, m.start_point.y); }
void FwSetStart(FWMovement& m, engine::Vector2 v) { m.start_point = {v.x, v.y}; }
engine::Vector2 FwEnd(FWMovement& m) { return engine::Vector2(m.end_point.x, m.end_point.y); }
void FwSetEnd(FWMovement& m, engine::Vector2 v) { m.end_point = {v.x, v.y}; }
std::string FwToString(FWMovement& m) { return m.ToString(); }

// ---- ShaderManager ---------------------------------------------------------------------------------

// The process-wide registry; the scripts never own it.
auto SmGetInstance() { return Unowned{&ShaderManager::GetInstance()}; }
// Makes a separate object, not the shared registry, so constructing a ShaderManager and calling
// GetInstance give a script two different managers. PlatformSDK's constructor entry, by contrast,
// returns its singleton.
std::shared_ptr<ShaderManager> SmNew() { return std::make_shared<ShaderManager>(); }
std::shared_ptr<engine::Shader> SmFind(ShaderManager& m, std::string name) { return m.FindShader(name); }
void SmSetLod(ShaderManager& m, int level) { m.SetGlobalShaderLOD(level); }

// ---- TerrainHelper ---------------------------------------------------------------------------------

using TH = TerrainHelper;
// Instance() yields a reference, so the pointer is not null. It goes out bare, like the Transform
// pointers above, and not wrapped in Unowned.
TH* ThGetInstance() { return &TH::Instance(); }
void ThUnLoad(TH& t) { t.UnLoadResourceInPool(); }
// The short form takes the map name as its data name.
void ThChange4(TH& t, std::string map, std::string data, bool noNeedHeightInfo, LuaFunctionPtr config) {
    // Map and data go on as two separate arguments, and the single callback is the config one.
    t.ChangeScene(map, data, noNeedHeightInfo, std::move(config));
}
// The callbacks do not line up with the short form. The fourth script argument is config in a
// four-argument call but progress in a seven-argument one, where config moves to fifth place. Keep
// both orders, since scripts pass them by position.
void ThChange7(TH& t, std::string map, std::string data, bool noNeedHeightInfo, LuaFunctionPtr progress,
               LuaFunctionPtr config, LuaFunctionPtr notifyProgress, LuaFunctionPtr notifyTips) {
    t.ChangeScene(map, data, noNeedHeightInfo, std::move(progress), std::move(config), std::move(notifyProgress),
                  std::move(notifyTips));
}
void ThSilence(TH& t, int threads) { t.StartDownloadResSilence(threads); }
// The check type crosses as its number in both directions, so no enum is declared to the scripts
// for it in TerrainHelperWrap.
int ThCheckType(TH& t) { return static_cast<int>(t.checkType); }
void ThSetCheckType(TH& t, int v) { t.checkType = static_cast<TH::ResCheckType>(v); }

}  // namespace

ClassReg TerrainHelperWrap() {
    LuaType::Declare<TH, engine::Behaviour>("TerrainHelper");
    // Behaviour is named as the base both here and in the Declare call above; change the two
    // together.
    return {LuaType::Of<TH>(), LuaType::Of<engine::Behaviour>(), "TerrainHelper", false,
            {
                Fn<TH, "GetInstance", &ThGetInstance>(),
                Fn<TH, "UnLoadResourceInPool", &ThUnLoad>(),
                Fn<TH, "ChangeScene", &ThChange4, &ThChange7>(),
                Fn<TH, "StartDownloadResSilence", &ThSilence>(),
                EqEntry<TH>(),
                ToStringFn(),
                Var<TH, "checkType", &ThCheckType, &ThSetCheckType>(),
                ClassTypeEntry<TH>(),
            }};
}

ClassReg SceneLoadHelperWrap() {
    LuaType::Declare<SceneLoadHelper>("SceneLoadHelper");
    // The table holds only the text form and the type entry, so scripts can name the class and
    // print it but find no functions of its own here.
    return {LuaType::Of<SceneLoadHelper>(), LuaType::Root(), "SceneLoadHelper", false,
            {
                ToStringFn(),
                ClassTypeEntry<SceneLoadHelper>(),
            }};
}

ClassReg ShaderManagerWrap() {
    LuaType::Declare<ShaderManager>("ShaderManager");
    // GetInstance and the constructor entry use different functions on purpose of ownership: one
    // hands out an unowned handle, the other a shared object the script helps keep alive.
    return {LuaType::Of<ShaderManager>(), LuaType::Root(), "ShaderManager", false,
            {
                Fn<ShaderManager, "GetInstance", &SmGetInstance>(),
                Fn<ShaderManager, "FindShader", &SmFind>(),
                Fn<ShaderManager, "SetGlobalShaderLOD", &SmSetLod>(),
                Ctor<ShaderManager, &SmNew>(),
                ToStringFn(),
                ClassTypeEntry<ShaderManager>(),
            }};
}

ClassReg PrefabSceneLoadManagerWrap() {
    LuaType::Declare<P>("PrefabSceneLoadManager");
    // No constructor entry is listed, so GetInstance is the one way this table gives a script the
    // manager.
    return {LuaType::Of<P>(), LuaType::Root(), "PrefabSceneLoadManager", false,
            {
                Fn<P, "GetInstance", &PsGetInstance>(),
                Fn<P, "GetPrefabSceneRoot", &PsRoot>(),
                Fn<P, "GetSceneRootByID", &PsSceneRoot>(),
                Fn<P, "GetSceneTileRootByID", &PsTileRoot>(),
                Fn<P, "LoadPrefabScene", &PsLoad>(),
                Fn<P, "LoadAllSceneTileRes", &PsLoadAll>(),
                Fn<P, "LoadRangeTileByCenter", &PsLoadRange>(),
                Fn<P, "LoadTile", &PsLoadTile>(),
                Fn<P, "UnloadTile", &PsUnloadTile>(),
                Fn<P, "UnloadScene", &PsUnloadScene>(),
                Fn<P, "FindWay", &PsFindWay>(),
                Fn<P, "GetFindWayPath", &PsPath>(),
                Fn<P, "GetAllWayPoints", &PsWayPoints>(),
                Fn<P, "GetARandomWayPoint", &PsRandomWayPoint>(),
                Fn<P, "IsWayPoint", &PsIsWayPoint>(),
                ToStringFn(),
                ClassTypeEntry<P>(),
            }};
}

ClassReg MapInstanceWrap() {
    LuaType::Declare<MapInstance>("MapInstance");
    return {LuaType::Of<MapInstance>(), LuaType::Root(), "MapInstance", false,
            {
                Fn<MapInstance, "SetNeedMarkBlock", &MiSetNeedMarkBlock>(),
                Ctor<MapInstance, &MiNew>(),
                ToStringFn(),
                ClassTypeEntry<MapInstance>(),
            }};
}

ClassReg AStarPointWrap() {
    // The explicit nullptr_t base marks a type without a parent and agrees with the nullptr in the
    // record below; the other classes here name Root or Behaviour instead.
    LuaType::Declare<AStarPoint, std::nullptr_t>("AStarPoint");
    return {LuaType::Of<AStarPoint>(), nullptr, "AStarPoint", false,
            {
                Ctor<AStarPoint, &ApNew>(),
                ToStringFn(),
                Var<AStarPoint, "x", &AStarPoint::x>(),
                Var<AStarPoint, "y", &AStarPoint::y>(),
                ClassTypeEntry<AStarPoint>(),
            }};
}

ClassReg FWMovementWrap() {
    using F = FWMovement;
    LuaType::Declare<F>("FWMovement");
    // The move types are declared along with the record because its type field is bound directly
    // and carries one of them. A new FWMoveType value needs a line here before scripts can name
    // it.
    DeclareEnum<FWMoveType>({{"MOVE", FWMoveType::MOVE},
                             {"JUMP", FWMoveType::JUMP},
                             {"CONTINUESJUMP", FWMoveType::CONTINUESJUMP},
                             {"SPECIALJUMP", FWMoveType::SPECIALJUMP}});
    // The type and way_config entries bind the members directly, while the two points go through
    // accessors that convert to and from engine::Vector2.
    return {LuaType::Of<F>(), LuaType::Root(), "FWMovement", false,
            {
                Ctor<F, &FwNew>(),
                // Its text form is the record's own: start ... end ... type.
                Fn<F, "__tostring", &FwToString>(),
                Var<F, "start_point", &FwStart, &FwSetStart>(),
                Var<F, "end_point", &FwEnd, &FwSetEnd>(),
                Var<F, "type", &F::type>(),
                Var<F, "way_config", &F::way_config>(),
                ClassTypeEntry<F>(),
            }};
}

}  // namespace wc::bind

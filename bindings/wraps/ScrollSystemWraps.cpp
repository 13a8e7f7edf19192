// The recycling list view for the scripts. Movements and movement types
// cross as their numbers; a number outside the enumeration is ignored.
#include "bindings/wraps/Wraps.h"
#include "ui/ext/UIScrollViewSystem.h"

namespace wc::bind {

namespace {

using engine::GameObject;
using V = UIScrollViewSystem;

// Nine arguments are matched by position, so their order is part of what scripts rely on: the
// template object and its fill callback come after the movement number, and the camera size is
// last.
V* SvCreate(GameObject* parent, engine::Vector2 viewSize, engine::Vector2 cellSize, int cellCount, int movement,
            GameObject* templateObj, LuaFunctionPtr fill, std::string spec, float cameraSize) {
    // The movement stays a plain int all the way into V::Create; unlike SvSetMovementType, no cast
    // happens in this wrapper.
    return V::Create(parent, viewSize, cellSize, cellCount, movement, templateObj, std::move(fill), spec, cameraSize);
}
// Each of the three callback setters moves the script function into the view, so the wrapper
// itself keeps no hold on it.
void SvClipMove(V& v, LuaFunctionPtr f) { v.SetClipMoveCallBack(std::move(f)); }
void SvMoveStop(V& v, LuaFunctionPtr f) { v.SetMoveStopCallBack(std::move(f)); }
void SvRelease(V& v, LuaFunctionPtr f) { v.SetOnReleaseCallBack(std::move(f)); }
void SvNext(V& v) { v.ScrollNext(); }
void SvPrevious(V& v) { v.ScrollPrevious(); }
// Default arguments and overloads are lost when a function's address is taken, so the calls with
// and without force each need a wrapper. Fn then lists the pair under one script name, as it does
// for MoveToMax and MoveTo.
void SvMin(V& v) { v.MoveToMin(); }
void SvMinForce(V& v, bool force) { v.MoveToMin(force); }
void SvMax(V& v) { v.MoveToMax(); }
void SvMaxForce(V& v, bool force) { v.MoveToMax(force); }
void SvMoveTo(V& v, int index) { v.MoveTo(index); }
// MoveTo(5) from a script fits SvMoveTo and MoveTo(5, true) fits this one; the argument count
// separates them.
void SvMoveToForce(V& v, int index, bool force) { v.MoveTo(index, force); }
void SvStop(V& v, bool stillCallBack) { v.ForceToStop(stillCallBack); }
// The cell index comes first and the size second. Both are ints, so a swapped pair compiles and
// would resize the wrong cell.
void SvCellWidth(V& v, int index, int size) { v.SetCellWidth(index, size); }
void SvCellHeight(V& v, int index, int size) { v.SetCellHeight(index, size); }
int SvFirst(V& v) { return v.GetFirstCellIndex(); }
void SvReset(V& v, int count) { v.ResetCellNum(count); }
void SvUpdateAll(V& v) { v.UpdateAll(); }
void SvUpdateCell(V& v, int index) { v.UpdateCellIndex(index); }
// The order is top, down, left, right, all floats, so only the position tells the four borders
// apart.
void SvBorder(V& v, float top, float down, float left, float right) { v.OpenBorderTransparent(top, down, left, right); }
engine::CameraComponent* SvCamera(V& v) { return v.GetCamera(); }

// The page ranges, autoDock, forceShowVisibleCell and rtCacheEnabled are plain fields. Writing one
// from a script runs no code in the view, so the new value counts only when the view next reads
// it.
int SvInRange(V& v) { return v.pageInRange; }
void SvSetInRange(V& v, int n) { v.pageInRange = n; }
int SvOutRange(V& v) { return v.pageOutRange; }
void SvSetOutRange(V& v, int n) { v.pageOutRange = n; }
bool SvDock(V& v) { return v.autoDock; }
void SvSetDock(V& v, bool on) { v.autoDock = on; }
bool SvForceShow(V& v) { return v.forceShowVisibleCell; }
void SvSetForceShow(V& v, bool on) { v.forceShowVisibleCell = on; }
int SvMovementType(V& v) { return static_cast<int>(v.movementType); }
void SvSetMovementType(V& v, int t) {
    // Only 0 and 1 are cast and stored. Any other number, such as 2 or -1, leaves the field alone,
    // and SvMovementType goes on returning the old value. Extend this test along with the
    // enumeration.
    if (t == 0 || t == 1) v.movementType = static_cast<V::MovemenType>(t);
}
int SvDepth(V& v) { return v.depth(); }
void SvSetDepth(V& v, int d) { v.set_depth(d); }
int SvCount(V& v) { return v.CellCount(); }
// Goes through the view's setter and not a field, so assigning CellCount runs whatever
// set_CellCount does. SvReset takes a count too but calls a different method, ResetCellNum.
void SvSetCount(V& v, int n) { v.set_CellCount(n); }
bool SvCache(V& v) { return v.rtCacheEnabled; }
void SvSetCache(V& v, bool on) { v.rtCacheEnabled = on; }
int SvSections(V& v) { return v.rtCacheBackoffSectionNum(); }
// The section number and the two cache times use setters, unlike the rtCacheEnabled switch above,
// which is written straight to its field.
void SvSetSections(V& v, int n) { v.set_rtCacheBackoffSectionNum(n); }
float SvBackoff(V& v) { return v.rtCacheBackoffTime(); }
void SvSetBackoff(V& v, float t) { v.set_rtCacheBackoffTime(t); }
float SvFirstDelay(V& v) { return v.rtCacheFirstDelay(); }
void SvSetFirstDelay(V& v, float t) { v.set_rtCacheFirstDelay(t); }

}  // namespace

ClassReg UIScrollViewSystemWrap() {
    // The static makes the declaration run once however often this function is called, while the
    // record below is built afresh each time. The cast to void that follows only keeps the
    // compiler from warning about an unused variable.
    static const bool declared = [] {
        LuaType::Declare<V, engine::Behaviour>("UIScrollViewSystem");
        return true;
    }();
    (void)declared;
    // Properties are listed with the getter before the setter. Many pairs share a type, so check
    // that both belong to the same field when adding one.
    return {LuaType::Of<V>(), LuaType::Of<engine::Behaviour>(), "UIScrollViewSystem", false,
            {
                Fn<V, "SetClipMoveCallBack", &SvClipMove>(),
                Fn<V, "SetMoveStopCallBack", &SvMoveStop>(),
                Fn<V, "SetOnReleaseCallBack", &SvRelease>(),
                Fn<V, "ScrollNext", &SvNext>(),
                Fn<V, "ScrollPrevious", &SvPrevious>(),
                Fn<V, "MoveToMin", &SvMin, &SvMinForce>(),
                Fn<V, "ForceToStop", &SvStop>(),
                Fn<V, "SetCellWidth", &SvCellWidth>(),
                Fn<V, "SetCellHeight", &SvCellHeight>(),
                Fn<V, "MoveToMax", &SvMax, &SvMaxForce>(),
                Fn<V, "MoveTo", &SvMoveTo, &SvMoveToForce>(),
                Fn<V, "GetFirstCellIndex", &SvFirst>(),
                Fn<V, "Create", &SvCreate>(),
                Fn<V, "ResetCellNum", &SvReset>(),
                Fn<V, "UpdateAll", &SvUpdateAll>(),
                Fn<V, "UpdateCellIndex", &SvUpdateCell>(),
                Fn<V, "OpenBorderTransparent", &SvBorder>(),
                Fn<V, "GetCamera", &SvCamera>(),
                EqEntry<V>(),
                ToStringFn(),
                Var<V, "pageInRange", &SvInRange, &SvSetInRange>(),
                Var<V, "pageOutRange", &SvOutRange, &SvSetOutRange>(),
                Var<V, "autoDock", &SvDock, &SvSetDock>(),
                Var<V, "forceShowVisibleCell", &SvForceShow, &SvSetForceShow>(),
                Var<V, "movementType", &SvMovementType, &SvSetMovementType>(),
                Var<V, "depth", &SvDepth, &SvSetDepth>(),
                Var<V, "CellCount", &SvCount, &SvSetCount>(),
                Var<V, "rtCacheEnabled", &SvCache, &SvSetCache>(),
                Var<V, "rtCacheBackoffSectionNum", &SvSections, &SvSetSections>(),
                Var<V, "rtCacheBackoffTime", &SvBackoff, &SvSetBackoff>(),
                Var<V, "rtCacheFirstDelay", &SvFirstDelay, &SvSetFirstDelay>(),
                ClassTypeEntry<V>(),
            }};
}

}  // namespace wc::bind

// The widget toolkit core as the scripts see it: rects and their anchor
// points, widgets, panels, draw calls, the UI root, the grouping base, the
// switches and the two static libraries. Adapters convert and clamp; the
// behaviour stays in the toolkit.
#include <algorithm>

#include "bindings/wraps/Wraps.h"
#include "engine/render/Screen.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIDrawCall.h"
#include "ui/toolkit/UIEventListener.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UISprite.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"
#include "ui/toolkit/UIWidgetContainer.h"

namespace wc::bind {

namespace {

using engine::GameObject;
using engine::Transform;
using AP = UIRect::AnchorPoint;

// An enumeration from a script number: values outside its range are refused
// (the old value stays).
template <class E>
bool EnumIn(int v, std::initializer_list<int> allowed, E& out) {
    // The allowed values are a list and not a lower and upper bound, because a set may have gaps:
    // the panel's clipping takes 0, 1, 3 and 4. On failure out is not touched, so a caller may
    // pass the live field directly.
    if (std::find(allowed.begin(), allowed.end(), v) == allowed.end()) return false;
    out = static_cast<E>(v);
    return true;
}

// ---- UIRect and its anchor points
void RcUpdateAnchors(UIRect& r) { r.UpdateAnchors(); }
void RcResetAnchors(UIRect& r) { r.ResetAnchors(); }
int RcAnchorType(UIRect& r) { return static_cast<int>(r.anchorType); }
// The field itself is the output, so a refused number such as 3 simply leaves the old anchor type.
// The returned bool is not needed for that reason.
void RcSetAnchorType(UIRect& r, int v) { EnumIn(v, {0, 1, 2}, r.anchorType); }
// updateAnchors is a wrapper around the enumeration, not a bare value, hence the get() before the
// cast.
int RcUpdateMode(UIRect& r) { return static_cast<int>(r.updateAnchors.get()); }
void RcSetUpdateMode(UIRect& r, int v) {
    // EnumIn needs a plain enumeration to write to, so a local copy stands in. The accepted value
    // is then assigned through the wrapper, and a refused one causes no assignment at all.
    UIRect::AnchorUpdate mode = r.updateAnchors;
    if (EnumIn(v, {0, 1, 2}, mode)) r.updateAnchors = mode;
}
// A nil point leaves the side unanchored (a fresh point), never absent.
std::shared_ptr<AP> Side(std::shared_ptr<AP> p, float rel) {
    // Counted on each call, with a given point as well as with a fresh one. Assigning an anchor
    // field without Side would skip this count, and the panels would not be told to look again.
    ++uiStateChanges;  // a new side for a rect: panels look at its anchors again
    return p ? p : std::make_shared<AP>(rel);
}
std::shared_ptr<AP> RcLeft(UIRect& r) { return r.leftAnchor; }
// The second argument matters for nil alone. Left and bottom fall back to a point made with 0,
// right and top to one made with 1, so a cleared side still refers to its own edge of the parent.
void RcSetLeft(UIRect& r, std::shared_ptr<AP> p) { r.leftAnchor = Side(std::move(p), 0); }
std::shared_ptr<AP> RcRight(UIRect& r) { return r.rightAnchor; }
void RcSetRight(UIRect& r, std::shared_ptr<AP> p) { r.rightAnchor = Side(std::move(p), 1); }
std::shared_ptr<AP> RcBottom(UIRect& r) { return r.bottomAnchor; }
void RcSetBottom(UIRect& r, std::shared_ptr<AP> p) { r.bottomAnchor = Side(std::move(p), 0); }
std::shared_ptr<AP> RcTop(UIRect& r) { return r.topAnchor; }
void RcSetTop(UIRect& r, std::shared_ptr<AP> p) { r.topAnchor = Side(std::move(p), 1); }

std::shared_ptr<AP> ApNew() { return std::make_shared<AP>(); }
// Gives the bare transform out of the handle kept in the point, without passing on any ownership.
Transform* ApTarget(AP& a) { return a.target.get(); }
void ApSetTarget(AP& a, Transform* t) { a.target = t; }
float ApRelative(AP& a) { return a.relative; }
// NaN and infinities become 0 instead of reaching the layout arithmetic, where they would spread
// to the positions computed from them. Finite values are not limited: 1.5 or -0.2 is stored as
// given.
void ApSetRelative(AP& a, float v) { a.relative = std::isfinite(v) ? v : 0.0f; }
int ApAbsolute(AP& a) { return a.absolute; }
void ApSetAbsolute(AP& a, int v) { a.absolute = v; }

// ---- UIWidget
UIWidget* WgCreate(GameObject* parent) { return UIWidget::Create(parent); }
bool WgAutoResize(UIWidget& w) { return w.autoResizeBoxCollider; }
void WgSetAutoResize(UIWidget& w, bool on) { w.autoResizeBoxCollider = on; }
LuaFunctionPtr WgOnDraw(UIWidget& w) { return w.OnDrawCallback; }
// Callbacks set by scripts go through ReplaceScriptFunction in this file, not through plain
// assignment. The sprite, camera and listener setters below follow the same rule, and a new
// callback setter should too.
void WgSetOnDraw(UIWidget& w, LuaFunctionPtr f) {
    ReplaceScriptFunction(w.OnDrawCallback, std::move(f));
}
int WgWidth(UIWidget& w) { return w.width(); }
// Size, colour, alpha, pivot and depth are written through the widget's setters and not into
// fields, so the widget can react to the change and apply its own limits.
void WgSetWidth(UIWidget& w, int v) { w.set_width(v); }
int WgHeight(UIWidget& w) { return w.height(); }
void WgSetHeight(UIWidget& w, int v) { w.set_height(v); }
engine::Color WgColor(UIWidget& w) { return w.color(); }
void WgSetColor(UIWidget& w, engine::Color c) { w.set_color(c); }
float WgAlpha(UIWidget& w) { return w.alpha(); }
void WgSetAlpha(UIWidget& w, float a) { w.set_alpha(a); }
int WgPivot(UIWidget& w) { return static_cast<int>(w.pivot()); }
void WgSetPivot(UIWidget& w, int v) {
    // A mere landing place for EnumIn. Its zero value never reaches the widget, since set_pivot is
    // called on success only.
    UIWidget::Pivot p{};
    // Nine pivots, 0 to 8. A script passing 9 changes nothing and gets no error.
    if (EnumIn(v, {0, 1, 2, 3, 4, 5, 6, 7, 8}, p)) w.set_pivot(p);
}
int WgDepth(UIWidget& w) { return w.depth(); }
void WgSetDepth(UIWidget& w, int d) { w.set_depth(d); }


// ---- UIBasicSprite, UISprite, UITexture
int BsType(UIBasicSprite& s) { return static_cast<int>(s.type()); }
// Same pattern as the pivot: convert into a local, then call the setter if the number was
// accepted. Six types, 0 to 5, are allowed; the flip takes 0 to 3 and the fill direction 0 to 4.
void BsSetType(UIBasicSprite& s, int v) {
    UIBasicSprite::Type t{};
    if (EnumIn(v, {0, 1, 2, 3, 4, 5}, t)) s.set_type(t);
}
int BsFlip(UIBasicSprite& s) { return static_cast<int>(s.flip()); }
void BsSetFlip(UIBasicSprite& s, int v) {
    UIBasicSprite::Flip f{};
    if (EnumIn(v, {0, 1, 2, 3}, f)) s.set_flip(f);
}
int BsFillDir(UIBasicSprite& s) { return static_cast<int>(s.fillDirection()); }
void BsSetFillDir(UIBasicSprite& s, int v) {
    UIBasicSprite::FillDirection d{};
    if (EnumIn(v, {0, 1, 2, 3, 4}, d)) s.set_fillDirection(d);
}
float BsFill(UIBasicSprite& s) { return s.fillAmount(); }
// The value is passed on as it came; no limit is applied on this side.
void BsSetFill(UIBasicSprite& s, float v) { s.set_fillAmount(v); }

// The number at the end of the name is the count of script arguments. The three variants are bound
// together under the single name "Create" in UISpriteWrap, as the UITexture ones are in theirs.
UISprite* SpCreate1(GameObject* parent) { return UISprite::Create(parent); }
UISprite* SpCreate2(std::string name, GameObject* parent) { return UISprite::Create(name, parent); }
// Note the order: atlas name before sprite name, both after the parent.
UISprite* SpCreate4(std::string name, GameObject* parent, std::string atlas, std::string sprite) {
    return UISprite::Create(name, parent, atlas, sprite);
}
LuaFunctionPtr SpCallback(UISprite& s) { return s.resLoadCallback; }
// Nil is passed on like a function, which lets a script take its callback away again.
void SpSetCallback(UISprite& s, LuaFunctionPtr f) {
    ReplaceScriptFunction(s.resLoadCallback, std::move(f));
}
bool SpPerfect(UISprite& s) { return s.PerfectAfterLoad; }
void SpSetPerfect(UISprite& s, bool on) { s.PerfectAfterLoad = on; }
bool SpIgnoreBatch(UISprite& s) { return s.ignoreBatch; }
void SpSetIgnoreBatch(UISprite& s, bool on) { s.ignoreBatch = on; }
bool SpGray(UISprite& s) { return s.Gray(); }
// Gray, the atlas name and the sprite name go through setters, while PerfectAfterLoad and
// ignoreBatch above are plain fields that are simply stored.
void SpSetGray(UISprite& s, bool on) { s.set_Gray(on); }
std::string SpAtlasName(UISprite& s) { return s.AtlasName(); }
void SpSetAtlasName(UISprite& s, std::string v) { s.set_AtlasName(v); }
std::string SpSpriteName(UISprite& s) { return s.spriteName(); }
void SpSetSpriteName(UISprite& s, std::string v) { s.set_spriteName(v); }

// A texture handed in by a script shares the owner's hold on it.
std::shared_ptr<engine::Texture> Held(engine::Texture* t) {
    // Nil from a script means no texture and is passed on as an empty pointer.
    if (!t) return nullptr;
    // Joins the reference count the texture already has. A new shared_ptr made from t would start
    // a second one, and the texture would be destroyed twice.
    auto base = t->weak_from_this().lock();
    // Uses the shared_ptr constructor that takes an owner and a separate pointer: the result
    // counts as a share of base but points to t with its type Texture, without a cast. If nothing
    // owns the texture, base is empty and the result is null.
    return base ? std::shared_ptr<engine::Texture>(base, t) : nullptr;
}
// The function form of handing over a texture; TxSetMain below is the variable form. Both go
// through Held, so the widget keeps the texture alive even when the script lets go of it.
void TxSetTexture(UITexture& t, engine::Texture* tex) { t.SetTexture(Held(tex)); }
UITexture* TxCreate1(GameObject* parent) { return UITexture::Create(parent); }
UITexture* TxCreate3(std::string name, GameObject* parent, std::string path) {
    return UITexture::Create(name, parent, path);
}
// The variant with a size takes whole numbers for width and height, after the path.
UITexture* TxCreate5(std::string name, GameObject* parent, std::string path, int w, int h) {
    return UITexture::Create(name, parent, path, w, h);
}
void TxChangeSprite(UITexture& t, std::string name, std::string path) { t.ChangeSprite(name, path); }
void TxSetSize(UITexture& t, int w, int h) { t.SetSize(w, h); }
void TxPixelPerfect(UITexture& t) { t.MakePixelPerfect(); }
bool TxLossless(UITexture& t) { return t.lossless; }
void TxSetLossless(UITexture& t, bool on) { t.lossless = on; }
std::string TxName(UITexture& t) { return t.TextureName(); }
void TxSetName(UITexture& t, std::string v) { t.set_TextureName(v); }
std::string TxPath(UITexture& t) { return t.TexturePath(); }
void TxSetPath(UITexture& t, std::string v) { t.set_TexturePath(v); }
bool TxGray(UITexture& t) { return t.Gray(); }
void TxSetGray(UITexture& t, bool on) { t.set_Gray(on); }
// The script receives a bare pointer and no share of the texture. It is null when the widget has
// none.
engine::Texture* TxMain(UITexture& t) { return t.mainTexture().get(); }
void TxSetMain(UITexture& t, engine::Texture* tex) { t.set_mainTexture(Held(tex)); }
engine::Vector4 TxBorder(UITexture& t) { return t.border(); }
void TxSetBorder(UITexture& t, engine::Vector4 b) { t.set_border(b); }
// (x, y, width, height) of the shown part in texture coordinates.
engine::Vector4 TxUv(UITexture& t) {
    // The rectangle is packed into a Vector4, so scripts read the width from z and the height from
    // w. A value of (0.5, 0, 0.5, 1) means the right half at full height.
    engine::Rect r = t.uvRect();
    return {r.x, r.y, r.width, r.height};
}
// Takes the same packing as TxUv, so a value that was read can be written back as it is. One
// component that is NaN or infinite rejects the whole rectangle and the old one stays, because
// storing the other three would mix two rectangles.
void TxSetUv(UITexture& t, engine::Vector4 v) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w))
        t.set_uvRect({v.x, v.y, v.z, v.w});
}

// ---- UIPanel
UIPanel* PnCreate(GameObject* parent) { return UIPanel::Create(parent); }
// Asks the panel for the count on each call; nothing is cached here.
int PnDrawCallCount(UIPanel& p) { return p.GetAllChildrenDrawCallCount(); }
void PnSetRect(UIPanel& p, float x, float y, float w, float h) { p.SetRect(x, y, w, h); }
int PnAlphaType(UIPanel& p) { return static_cast<int>(p.calculateAlphaType); }
// Writes straight into the panel's field, as the render queue setter below does. Numbers other
// than 0, 1 and 2 leave it as it was.
void PnSetAlphaType(UIPanel& p, int v) { EnumIn(v, {0, 1, 2}, p.calculateAlphaType); }
int PnQueue(UIPanel& p) { return static_cast<int>(p.renderQueue); }
void PnSetQueue(UIPanel& p, int v) { EnumIn(v, {0, 1, 2}, p.renderQueue); }
int PnStart(UIPanel& p) { return p.startingRenderQueue; }
// Render queues live in 0..5000.
void PnSetStart(UIPanel& p, int v) { p.startingRenderQueue = std::clamp(v, 0, 5000); }
bool PnRebuildBB(UIPanel& p) { return p.rebuildBoundingBox; }
void PnSetRebuildBB(UIPanel& p, bool on) { p.rebuildBoundingBox = on; }
bool PnRemoveHit(UIPanel& p) { return p.IsRemoveWidgetHitRebuild; }
void PnSetRemoveHit(UIPanel& p, bool on) { p.IsRemoveWidgetHitRebuild = on; }
int PnDepth(UIPanel& p) { return p.depth(); }
// Uses the panel's setter, in contrast to the two rebuild flags above, which are plain fields.
void PnSetDepth(UIPanel& p, int d) { p.set_depth(d); }
float PnWidth(UIPanel& p) { return p.width(); }
// Copies the corners into a new array for the script. Writing to its elements does not move the
// panel, and an array kept by the script goes stale once the panel moves.
std::shared_ptr<LuaArrayOf<engine::Vector3>> PnWorldCorners(UIPanel& p) {
    Corners c = p.worldCorners();
    return std::make_shared<LuaArrayOf<engine::Vector3>>(std::vector<engine::Vector3>(c.begin(), c.end()));
}
// The toolkit's own nested delegate types, named for the scripts; the
// delegate factory makes none of them, so their constructors report so.
struct WidgetHitCheckType {};
// Empty tags: they hold no data and serve as distinct C++ types under which DeclareToolkitTypes
// and the Delegate entries can file the script names.
struct WidgetDimensionsChangedType {};
struct PanelClippingMovedType {};
struct PanelGeometryUpdatedType {};
struct AtlasSpriteAtlasMapType {};
float PnHeight(UIPanel& p) { return p.height(); }
int PnClipping(UIPanel& p) { return static_cast<int>(p.clipping()); }
// Here the allowed numbers have a gap: 2 is refused and keeps the old clipping, while 3 and 4 are
// valid. The list must not be shortened to a simple range check.
void PnSetClipping(UIPanel& p, int v) {
    UIDrawCall::Clipping c{};
    if (EnumIn(v, {0, 1, 3, 4}, c)) p.set_clipping(c);
}
engine::Vector2 PnClipOffset(UIPanel& p) { return p.clipOffset(); }
void PnSetClipOffset(UIPanel& p, engine::Vector2 v) { p.set_clipOffset(v); }
engine::Vector4 PnClipRegion(UIPanel& p) { return p.baseClipRegion(); }
// The region travels as one Vector4 and is handed to the panel's setter without any check here.
void PnSetClipRegion(UIPanel& p, engine::Vector4 v) { p.set_baseClipRegion(v); }
engine::Vector2 PnSoftness(UIPanel& p) { return p.clipSoftness(); }
void PnSetSoftness(UIPanel& p, engine::Vector2 v) { p.set_clipSoftness(v); }

// ---- UIRoot
float RtPixelSize(UIRoot& r, int height) { return r.GetPixelSizeAdjustment(height); }
float RtPixelSizeOf(GameObject* go) { return UIRoot::GetPixelSizeAdjustment(go); }
int RtManualWidth(UIRoot& r) { return r.manualWidth; }
// Keeps the design size positive: 0 and negative numbers become 1, and values above 100000 become
// 100000. The manual height follows the same limits.
void RtSetManualWidth(UIRoot& r, int v) { r.manualWidth = std::clamp(v, 1, 100000); }
int RtManualHeight(UIRoot& r) { return r.manualHeight; }
void RtSetManualHeight(UIRoot& r, int v) { r.manualHeight = std::clamp(v, 1, 100000); }
bool RtFitWidth(UIRoot& r) { return r.fitWidth; }
void RtSetFitWidth(UIRoot& r, bool on) { r.fitWidth = on; }
bool RtFitHeight(UIRoot& r) { return r.fitHeight; }
void RtSetFitHeight(UIRoot& r, bool on) { r.fitHeight = on; }
// Has a getter alone, so scripts can read the active height but not set it. The manual sizes and
// the two fit flags are what they can change.
int RtActiveHeight(UIRoot& r) { return r.activeHeight(); }

// ---- UICamera and UIEventListener
LuaFunctionPtr CmTouchCallback() { return UICamera::TouchCallback; }
// The callback is a static member, so there is one for all cameras and setting it replaces the
// previous one. That is why neither function takes a camera.
void CmSetTouchCallback(LuaFunctionPtr f) { ReplaceScriptFunction(UICamera::TouchCallback, std::move(f)); }
bool CmMultiTouch(UICamera& c) { return c.allowMultiTouch; }
// Per camera, unlike the touch callback and the scroll step, which are static and shared by all of
// them.
void CmSetMultiTouch(UICamera& c, bool on) { c.allowMultiTouch = on; }
float CmScrollStep() { return UICamera::wxPCScrollStep; }
void CmSetScrollStep(float v) { UICamera::wxPCScrollStep = v; }
UIEventListener* ElGet(GameObject* go) { return UIEventListener::Get(go); }
void ElClear(UIEventListener& l) { l.Clear(); }
// One template for all listener slots. The member pointer is a template argument, so
// ElFn<&L::on_click> is an ordinary function that Var can bind like a handwritten getter. A new
// event needs a member in the listener and one line in UIEventListenerWrap.
template <LuaFunctionPtr UIEventListener::*Slot> LuaFunctionPtr ElFn(UIEventListener& l) { return l.*Slot; }
// The writing half of the pair, with the same slot chosen at compile time. It goes through
// ReplaceScriptFunction like the other callback setters.
template <LuaFunctionPtr UIEventListener::*Slot> void ElSetFn(UIEventListener& l, LuaFunctionPtr f) {
    ReplaceScriptFunction(l.*Slot, std::move(f));
}

// ---- UIHelper
std::shared_ptr<UIHelper> HpNew() { return std::make_shared<UIHelper>(); }
bool HpUIProfiler() { return UIHelper::openUIProfiler; }
void HpSetUIProfiler(bool on) { UIHelper::openUIProfiler = on; }
bool HpDetailProfiler() { return UIHelper::openDetailProfiler; }
void HpSetDetailProfiler(bool on) { UIHelper::openDetailProfiler = on; }
bool HpWindowSyn() { return UIHelper::openWindowSyn; }
void HpSetWindowSyn(bool on) { UIHelper::openWindowSyn = on; }
int HpMaxDepth() { return UIHelper::widgetMaxDepth; }
// The upper depth bound stays above the lower one (-999).
void HpSetMaxDepth(int v) { UIHelper::widgetMaxDepth = std::max(v, -999); }

// ---- BrimTools and BrimMath
engine::Component* BtAddChildComp(std::string name, GameObject* parent) { return BrimTools::AddChildComp(name, parent); }
engine::Component* BtAddChildCompUndo(std::string name, GameObject* parent, bool undo) {
    return BrimTools::AddChildComp(name, parent, undo);
}
// The variant without a parent argument; what then serves as the parent is left to the toolkit.
engine::Component* BtAddChildCompTop(std::string name) { return BrimTools::AddChildComp(name); }
// Has as many arguments as the undo variant above. The type of the third, a boolean or a game
// object, is what tells the two apart.
engine::Component* BtAddChildCompPrefab(std::string name, GameObject* parent, GameObject* prefab) {
    return BrimTools::AddChildComp(name, parent, prefab);
}
void BtAddCollider(GameObject* go) { BrimTools::AddWidgetCollider(go); }
void BtAddColliderAll(GameObject* go, bool considerInactive) { BrimTools::AddWidgetCollider(go, considerInactive); }
GameObject* BtAddChild(GameObject* parent) { return BrimTools::AddChild(parent); }
// Shares its argument count with the prefab variant below and differs from it in the type of the
// second argument.
GameObject* BtAddChildUndo(GameObject* parent, bool undo) { return BrimTools::AddChild(parent, undo); }
GameObject* BtAddChildPrefab(GameObject* parent, GameObject* prefab) { return BrimTools::AddChild(parent, prefab); }
void BtSetChildLayer(Transform* t, int layer) { BrimTools::SetChildLayer(t, layer); }
engine::Vector2 BtScreenSize() { return BrimTools::screenSize(); }

// Packs the box as centre and full size, three numbers each, not as two corners. A box reaching
// from (-1, -2, 0) to (3, 2, 0) becomes centre (1, 0, 0) and size (4, 4, 0).
LuaBounds ToLua(const engine::Bounds& b) {
    engine::Vector3 s = b.size();
    return {{b.center.x, b.center.y, b.center.z}, {s.x, s.y, s.z}};
}
LuaBounds BmBounds(Transform* t) { return ToLua(BrimMath::CalculateRelativeWidgetBounds(t)); }
// Two arguments, like the relative variant below; the second is a boolean here and a transform
// there.
LuaBounds BmBoundsInactive(Transform* t, bool considerInactive) {
    return ToLua(BrimMath::CalculateRelativeWidgetBounds(t, considerInactive));
}
// The order matters: the first transform is the frame of reference, the second the content that is
// measured. Swapping them gives the box in another space.
LuaBounds BmBoundsRelative(Transform* relativeTo, Transform* content) {
    return ToLua(BrimMath::CalculateRelativeWidgetBounds(relativeTo, content));
}
// The full form, with both switches after the two transforms.
LuaBounds BmBoundsFull(Transform* relativeTo, Transform* content, bool considerInactive, bool considerChildren) {
    return ToLua(BrimMath::CalculateRelativeWidgetBounds(relativeTo, content, considerInactive, considerChildren));
}

}  // namespace

namespace {

// The enumerations the widget variables take as numbers, with their values.
void DeclareToolkitEnums() {
    using AT = UIRect::AnchorType;
    // The names and values come from the C++ enumerators, so they follow a change there. The
    // numbers in the EnumIn calls above are written by hand and do not: a new enumerator must be
    // added here and to the matching list, or scripts can see its name but the setter refuses its
    // number.
    DeclareEnum<AT>({{"None", AT::None}, {"Unified", AT::Unified}, {"Advanced", AT::Advanced}});
    using AU = UIRect::AnchorUpdate;
    DeclareEnum<AU>({{"OnEnable", AU::OnEnable}, {"OnUpdate", AU::OnUpdate}, {"OnStart", AU::OnStart}});
    using PV = UIWidget::Pivot;
    DeclareEnum<PV>({{"TopLeft", PV::TopLeft}, {"Top", PV::Top}, {"TopRight", PV::TopRight}, {"Left", PV::Left},
                     {"Center", PV::Center}, {"Right", PV::Right}, {"BottomLeft", PV::BottomLeft},
                     {"Bottom", PV::Bottom}, {"BottomRight", PV::BottomRight}});
    using ST = UIBasicSprite::Type;
    DeclareEnum<ST>({{"Simple", ST::Simple}, {"Sliced", ST::Sliced}, {"Tiled", ST::Tiled}, {"Filled", ST::Filled},
                     {"Advanced", ST::Advanced}, {"MirroredSimple", ST::MirroredSimple}});
    using FL = UIBasicSprite::Flip;
    DeclareEnum<FL>({{"Nothing", FL::Nothing}, {"Horizontally", FL::Horizontally}, {"Vertically", FL::Vertically},
                     {"Both", FL::Both}});
    using FD = UIBasicSprite::FillDirection;
    DeclareEnum<FD>({{"Horizontal", FD::Horizontal}, {"Vertical", FD::Vertical}, {"Radial90", FD::Radial90},
                     {"Radial180", FD::Radial180}, {"Radial360", FD::Radial360}});
    using CA = UIPanel::CalculateAlphaType;
    DeclareEnum<CA>({{"Normal", CA::Normal}, {"AllIsVisible", CA::AllIsVisible}, {"SpecialVisible", CA::SpecialVisible}});
    using RQ = UIPanel::RenderQueue;
    DeclareEnum<RQ>({{"Automatic", RQ::Automatic}, {"StartAt", RQ::StartAt}, {"Explicit", RQ::Explicit}});
    using CL = UIDrawCall::Clipping;
    // Four names for the four numbers PnSetClipping accepts.
    DeclareEnum<CL>({{"None", CL::None}, {"TextureMask", CL::TextureMask}, {"SoftClip", CL::SoftClip},
                     {"ConstrainButDontClip", CL::ConstrainButDontClip}});
}

}  // namespace

// Not in the unnamed namespace like the helpers around it, so wraps in other files can call it as
// well. It may be called any number of times and in any order relative to the wraps.
void DeclareToolkitTypes() {
    // The local static's initialiser does the work once; later calls find it done and return.
    static const bool once = [] {
        // Bases are declared ahead of the types that name them: UIRect before UIWidget and
        // UIPanel, UIWidget before UIBasicSprite, and that before UISprite and UITexture. Keep a
        // new type below its base.
        LuaType::Declare<UIRect, engine::Behaviour>("UIRect");
        LuaType::Declare<AP>("UIRect.AnchorPoint");
        LuaType::Declare<UIWidget, UIRect>("UIWidget");
        LuaType::Declare<WidgetHitCheckType>("UIWidget.HitCheck");
        LuaType::Declare<WidgetDimensionsChangedType>("UIWidget.OnDimensionsChanged");
        LuaType::Declare<PanelClippingMovedType>("UIPanel.OnClippingMoved");
        LuaType::Declare<PanelGeometryUpdatedType>("UIPanel.OnGeometryUpdated");
        LuaType::Declare<UIPanel, UIRect>("UIPanel");
        LuaType::Declare<UIBasicSprite, UIWidget>("UIBasicSprite");
        LuaType::Declare<UISprite, UIBasicSprite>("UISprite");
        LuaType::Declare<UITexture, UIBasicSprite>("UITexture");
        LuaType::Declare<UIAtlas, engine::Behaviour>("UIAtlas");
        LuaType::Declare<AtlasSpriteAtlasMapType>("UIAtlas.delGetSpriteAtlasMap");
        LuaType::Declare<UIDrawCall, engine::Behaviour>("UIDrawCall");
        LuaType::Declare<UIRoot, engine::Behaviour>("UIRoot");
        LuaType::Declare<UIWidgetContainer, engine::Behaviour>("UIWidgetContainer");
        LuaType::Declare<UIHelper>("UIHelper");
        LuaType::Declare<UICamera, engine::Behaviour>("UICamera");
        LuaType::Declare<UIEventListener, engine::Behaviour>("UIEventListener");
        // Static libraries with no objects: a nullptr_t base marks that they derive from nothing,
        // not even the root. Their wraps match this with a null base.
        LuaType::Declare<BrimTools, std::nullptr_t>("BrimTools");
        LuaType::Declare<BrimMath, std::nullptr_t>("BrimMath");
        // Inside the same run-once block, so the enumerations are declared once along with the
        // types.
        DeclareToolkitEnums();
        return true;
    }();
    (void)once;
}

ClassReg UIRectWrap() {
    DeclareToolkitTypes();
    using R = UIRect;
    // AsEnum wraps the two variables whose functions trade in plain integers and names the
    // enumeration they stand for. The four anchors are objects, shared with the rect: changing a
    // field of one that was read changes the rect's own anchor.
    return {LuaType::Of<R>(), LuaType::Of<engine::Behaviour>(), "UIRect", false,
            {
                Fn<R, "UpdateAnchors", &RcUpdateAnchors>(),
                Fn<R, "ResetAnchors", &RcResetAnchors>(),
                EqEntry<R>(),
                ToStringFn(),
                AsEnum<UIRect::AnchorType>(Var<R, "anchorType", &RcAnchorType, &RcSetAnchorType>()),
                Var<R, "leftAnchor", &RcLeft, &RcSetLeft>(),
                Var<R, "rightAnchor", &RcRight, &RcSetRight>(),
                Var<R, "bottomAnchor", &RcBottom, &RcSetBottom>(),
                Var<R, "topAnchor", &RcTop, &RcSetTop>(),
                AsEnum<UIRect::AnchorUpdate>(Var<R, "updateAnchors", &RcUpdateMode, &RcSetUpdateMode>()),
                ClassTypeEntry<R>(),
            }};
}

ClassReg AnchorPointWrap() {
    DeclareToolkitTypes();
    // Declared as "UIRect.AnchorPoint" and registered under the short name. Scripts can construct
    // one with ApNew and then assign it to a side of a rect.
    return {LuaType::Of<AP>(), LuaType::Root(), "AnchorPoint", false,
            {
                Ctor<AP, &ApNew>(),
                ToStringFn(),
                Var<AP, "target", &ApTarget, &ApSetTarget>(),
                Var<AP, "relative", &ApRelative, &ApSetRelative>(),
                Var<AP, "absolute", &ApAbsolute, &ApSetAbsolute>(),
                ClassTypeEntry<AP>(),
            }};
}

ClassReg UIWidgetWrap() {
    DeclareToolkitTypes();
    using W = UIWidget;
    // There is a Create function and no constructor entry, since a widget has to live on a game
    // object. The two delegate entries refer to the empty tag types and not to real callbacks.
    return {LuaType::Of<W>(), LuaType::Of<UIRect>(), "UIWidget", false,
            {
                Fn<W, "Create", &WgCreate>(),
                EqEntry<W>(),
                ToStringFn(),
                Var<W, "autoResizeBoxCollider", &WgAutoResize, &WgSetAutoResize>(),
                Var<W, "OnDrawCallback", &WgOnDraw, &WgSetOnDraw>(),
                Var<W, "width", &WgWidth, &WgSetWidth>(),
                Var<W, "height", &WgHeight, &WgSetHeight>(),
                Var<W, "color", &WgColor, &WgSetColor>(),
                Var<W, "alpha", &WgAlpha, &WgSetAlpha>(),
                AsEnum<UIWidget::Pivot>(Var<W, "pivot", &WgPivot, &WgSetPivot>()),
                Var<W, "depth", &WgDepth, &WgSetDepth>(),
                Delegate<"HitCheck", WidgetHitCheckType>(),
                Delegate<"OnDimensionsChanged", WidgetDimensionsChangedType>(),
                ClassTypeEntry<W>(),
            }};
}

ClassReg UIBasicSpriteWrap() {
    DeclareToolkitTypes();
    using B = UIBasicSprite;
    // No Create here: sprites are made through the derived UISprite and UITexture, which name this
    // class as their base and leave its four variables to it.
    return {LuaType::Of<B>(), LuaType::Of<UIWidget>(), "UIBasicSprite", false,
            {
                EqEntry<B>(),
                ToStringFn(),
                AsEnum<UIBasicSprite::Type>(Var<B, "type", &BsType, &BsSetType>()),
                AsEnum<UIBasicSprite::Flip>(Var<B, "flip", &BsFlip, &BsSetFlip>()),
                AsEnum<UIBasicSprite::FillDirection>(Var<B, "fillDirection", &BsFillDir, &BsSetFillDir>()),
                Var<B, "fillAmount", &BsFill, &BsSetFill>(),
                ClassTypeEntry<B>(),
            }};
}

ClassReg UISpriteWrap() {
    DeclareToolkitTypes();
    using S = UISprite;
    // Create binds the variants with one, two and four arguments. No variant takes three, so an
    // atlas name has to come with a sprite name.
    return {LuaType::Of<S>(), LuaType::Of<UIBasicSprite>(), "UISprite", false,
            {
                Fn<S, "Create", &SpCreate1, &SpCreate2, &SpCreate4>(),
                EqEntry<S>(),
                ToStringFn(),
                Var<S, "resLoadCallback", &SpCallback, &SpSetCallback>(),
                Var<S, "PerfectAfterLoad", &SpPerfect, &SpSetPerfect>(),
                Var<S, "ignoreBatch", &SpIgnoreBatch, &SpSetIgnoreBatch>(),
                Var<S, "Gray", &SpGray, &SpSetGray>(),
                Var<S, "AtlasName", &SpAtlasName, &SpSetAtlasName>(),
                Var<S, "spriteName", &SpSpriteName, &SpSetSpriteName>(),
                ClassTypeEntry<S>(),
            }};
}

ClassReg UITextureWrap() {
    DeclareToolkitTypes();
    using T = UITexture;
    // Create binds variants with one, three and five arguments. "mainTexture" and SetTexture both
    // take a texture object, while "TextureName" and "TexturePath" work with text.
    return {LuaType::Of<T>(), LuaType::Of<UIBasicSprite>(), "UITexture", false,
            {
                Fn<T, "SetTexture", &TxSetTexture>(),
                Fn<T, "Create", &TxCreate1, &TxCreate3, &TxCreate5>(),
                Fn<T, "ChangeSprite", &TxChangeSprite>(),
                Fn<T, "SetSize", &TxSetSize>(),
                Fn<T, "MakePixelPerfect", &TxPixelPerfect>(),
                EqEntry<T>(),
                ToStringFn(),
                Var<T, "lossless", &TxLossless, &TxSetLossless>(),
                Var<T, "TextureName", &TxName, &TxSetName>(),
                Var<T, "TexturePath", &TxPath, &TxSetPath>(),
                Var<T, "Gray", &TxGray, &TxSetGray>(),
                Var<T, "mainTexture", &TxMain, &TxSetMain>(),
                Var<T, "border", &TxBorder, &TxSetBorder>(),
                Var<T, "uvRect", &TxUv, &TxSetUv>(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg UIAtlasWrap() {
    DeclareToolkitTypes();
    using A = UIAtlas;
    // Exposes no sprite data; the entry lets scripts hold and compare an atlas and know its type.
    return {LuaType::Of<A>(), LuaType::Of<engine::Behaviour>(), "UIAtlas", false,
            {EqEntry<A>(), ToStringFn(), Delegate<"delGetSpriteAtlasMap", AtlasSpriteAtlasMapType>(),
             ClassTypeEntry<A>()}};
}

ClassReg UIPanelWrap() {
    DeclareToolkitTypes();
    using P = UIPanel;
    // "width", "height" and "worldCorners" have no setter, so a script changes the panel's area
    // through SetRect or "baseClipRegion" instead.
    return {LuaType::Of<P>(), LuaType::Of<UIRect>(), "UIPanel", false,
            {
                Fn<P, "Create", &PnCreate>(),
                Fn<P, "GetAllChildrenDrawCallCount", &PnDrawCallCount>(),
                Fn<P, "SetRect", &PnSetRect>(),
                EqEntry<P>(),
                ToStringFn(),
                AsEnum<UIPanel::CalculateAlphaType>(Var<P, "calculateAlphaType", &PnAlphaType, &PnSetAlphaType>()),
                AsEnum<UIPanel::RenderQueue>(Var<P, "renderQueue", &PnQueue, &PnSetQueue>()),
                Var<P, "startingRenderQueue", &PnStart, &PnSetStart>(),
                Var<P, "rebuildBoundingBox", &PnRebuildBB, &PnSetRebuildBB>(),
                Var<P, "IsRemoveWidgetHitRebuild", &PnRemoveHit, &PnSetRemoveHit>(),
                Var<P, "depth", &PnDepth, &PnSetDepth>(),
                Var<P, "width", &PnWidth>(),
                Var<P, "height", &PnHeight>(),
                AsEnum<UIDrawCall::Clipping>(Var<P, "clipping", &PnClipping, &PnSetClipping>()),
                Var<P, "clipOffset", &PnClipOffset, &PnSetClipOffset>(),
                Var<P, "baseClipRegion", &PnClipRegion, &PnSetClipRegion>(),
                Var<P, "clipSoftness", &PnSoftness, &PnSetSoftness>(),
                Var<P, "worldCorners", &PnWorldCorners>(),
                Delegate<"OnClippingMoved", PanelClippingMovedType>(),
                Delegate<"OnGeometryUpdated", PanelGeometryUpdatedType>(),
                ClassTypeEntry<P>(),
            }};
}

ClassReg UIDrawCallWrap() {
    DeclareToolkitTypes();
    using D = UIDrawCall;
    // Scripts can hold and compare a draw call but read nothing from it.
    return {LuaType::Of<D>(), LuaType::Of<engine::Behaviour>(), "UIDrawCall", false,
            {EqEntry<D>(), ToStringFn(), ClassTypeEntry<D>()}};
}

ClassReg UIRootWrap() {
    DeclareToolkitTypes();
    using R = UIRoot;
    // The two functions under GetPixelSizeAdjustment differ in kind: one works on a root object
    // with a height, the other on the class with a game object.
    return {LuaType::Of<R>(), LuaType::Of<engine::Behaviour>(), "UIRoot", false,
            {
                Fn<R, "GetPixelSizeAdjustment", &RtPixelSize, &RtPixelSizeOf>(),
                EqEntry<R>(),
                ToStringFn(),
                Var<R, "manualWidth", &RtManualWidth, &RtSetManualWidth>(),
                Var<R, "manualHeight", &RtManualHeight, &RtSetManualHeight>(),
                Var<R, "fitWidth", &RtFitWidth, &RtSetFitWidth>(),
                Var<R, "fitHeight", &RtFitHeight, &RtSetFitHeight>(),
                Var<R, "activeHeight", &RtActiveHeight>(),
                ClassTypeEntry<R>(),
            }};
}

ClassReg UIWidgetContainerWrap() {
    DeclareToolkitTypes();
    using C = UIWidgetContainer;
    // A bare base type, registered so that classes deriving from it have a parent to refer to.
    return {LuaType::Of<C>(), LuaType::Of<engine::Behaviour>(), "UIWidgetContainer", false,
            {EqEntry<C>(), ToStringFn(), ClassTypeEntry<C>()}};
}

ClassReg UICameraWrap() {
    DeclareToolkitTypes();
    using C = UICamera;
    // "TouchCallback" and "wxPCScrollStep" are bound to functions that take no camera, so they are
    // static variables of the class. "allowMultiTouch" needs a camera object.
    return {LuaType::Of<C>(), LuaType::Of<engine::Behaviour>(), "UICamera", false,
            {
                EqEntry<C>(),
                ToStringFn(),
                Var<C, "TouchCallback", &CmTouchCallback, &CmSetTouchCallback>(),
                Var<C, "allowMultiTouch", &CmMultiTouch, &CmSetMultiTouch>(),
                Var<C, "wxPCScrollStep", &CmScrollStep, &CmSetScrollStep>(),
                ClassTypeEntry<C>(),
            }};
}

ClassReg UIEventListenerWrap() {
    DeclareToolkitTypes();
    using L = UIEventListener;
    // Get takes a game object and is how a script obtains its listener; the seven event variables
    // are then set on the result. Each name appears three times in a line, as text and as two
    // template arguments, and the three have to agree.
    return {LuaType::Of<L>(), LuaType::Of<engine::Behaviour>(), "UIEventListener", false,
            {
                Fn<L, "Get", &ElGet>(),
                Fn<L, "Clear", &ElClear>(),
                EqEntry<L>(),
                ToStringFn(),
                Var<L, "on_click", &ElFn<&L::on_click>, &ElSetFn<&L::on_click>>(),
                Var<L, "on_press", &ElFn<&L::on_press>, &ElSetFn<&L::on_press>>(),
                Var<L, "on_scroll", &ElFn<&L::on_scroll>, &ElSetFn<&L::on_scroll>>(),
                Var<L, "on_dragStart", &ElFn<&L::on_dragStart>, &ElSetFn<&L::on_dragStart>>(),
                Var<L, "on_drag", &ElFn<&L::on_drag>, &ElSetFn<&L::on_drag>>(),
                Var<L, "on_dragEnd", &ElFn<&L::on_dragEnd>, &ElSetFn<&L::on_dragEnd>>(),
                Var<L, "on_longPress", &ElFn<&L::on_longPress>, &ElSetFn<&L::on_longPress>>(),
                ClassTypeEntry<L>(),
            }};
}

ClassReg UIHelperWrap() {
    DeclareToolkitTypes();
    using H = UIHelper;
    // The one toolkit class here under the root type with a constructor besides AnchorPoint; its
    // variables are static all the same.
    return {LuaType::Of<H>(), LuaType::Root(), "UIHelper", false,
            {
                Ctor<H, &HpNew>(),
                ToStringFn(),
                Var<H, "openUIProfiler", &HpUIProfiler, &HpSetUIProfiler>(),
                Var<H, "openDetailProfiler", &HpDetailProfiler, &HpSetDetailProfiler>(),
                Var<H, "openWindowSyn", &HpWindowSyn, &HpSetWindowSyn>(),
                Var<H, "widgetMaxDepth", &HpMaxDepth, &HpSetMaxDepth>(),
                ClassTypeEntry<H>(),
            }};
}

ClassReg BrimToolsWrap() {
    DeclareToolkitTypes();
    using T = BrimTools;
    // The null base and the true flag register a static library, not a class with objects, which
    // is why equality and string entries are absent. "screenSize" is a variable with a getter that
    // takes no object.
    return {LuaType::Of<T>(), nullptr, "BrimTools", true,
            {
                Fn<T, "AddChildComp", &BtAddChildComp, &BtAddChildCompUndo, &BtAddChildCompPrefab, &BtAddChildCompTop>(),
                Fn<T, "AddWidgetCollider", &BtAddCollider, &BtAddColliderAll>(),
                Fn<T, "AddChild", &BtAddChild, &BtAddChildUndo, &BtAddChildPrefab>(),
                Fn<T, "SetChildLayer", &BtSetChildLayer>(),
                Var<T, "screenSize", &BtScreenSize>(),
                ClassTypeEntry<T>(),
            }};
}

ClassReg BrimMathWrap() {
    DeclareToolkitTypes();
    using M = BrimMath;
    // Static in the same way as BrimTools. The four variants of the one function differ in
    // argument count or, for the two with two arguments, in the type of the second.
    return {LuaType::Of<M>(), nullptr, "BrimMath", true,
            {
                Fn<M, "CalculateRelativeWidgetBounds", &BmBounds, &BmBoundsInactive, &BmBoundsRelative,
                   &BmBoundsFull>(),
                ClassTypeEntry<M>(),
            }};
}

}  // namespace wc::bind

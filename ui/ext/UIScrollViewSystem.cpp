/*
 * A scrolling list that keeps a plain record for every cell but gives real objects, cloned from a
 * template, only to cells near the window. The cells stand still off screen; scrolling moves the
 * window widget over them, and a camera at the window's centre renders what it sees into a texture
 * shown at the view's place. UpdateAllScrollView drives each enabled view: set-up, pending cell
 * count, positions, docking and the running move come first, and WrapContent last hands objects
 * out and takes them back. Presses and drags arrive from UIDragScrollView through a relay and only
 * change the window's position or the move state. Most setters just mark work through dirty,
 * needRecalCell or mCellCountToSet, so their effect shows in a later update. The list of views,
 * the depth slots and the screen-size flag are shared by all views.
 */
#include "ui/ext/UIScrollViewSystem.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

#include "core/log/ZLog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/render/Screen.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "script/HostObject.h"
#include "script/LuaFunction.h"
#include "script/LuaType.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ScriptFunctionSlot.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIDragScrollView.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UITexture.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// A release's inertia is simulated in frame-time steps; a tiny frame time
// would take millions of them for the same distance.
constexpr int kMaxInertiaSteps = 10000;
constexpr float kParkWindows = 4;    // parked cells sit this many windows beside the origin
constexpr float kOffScreenHeights = 5;  // the window sits this many design heights beside the UI

const char* const kFreeCell = "FreeCell";

// Create refuses sizes that fail this, since a NaN or infinite size would spread into every cell
// position and from there into the window's moves.
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The result is squared, so limits compared with it are squared too: 0.001 in WrapContent stands
// for about 0.03 units, 1e-9 in UpdatePos for about 0.00003.
float DistSq(Vector3 a, Vector3 b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// When the resource hub has a finder its answer is final: a shader it does not know is not looked
// up in the engine as well.
std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    ResCommon& hub = ResCommon::instance();
    return hub.findShader ? hub.findShader(name) : engine::Shader::Find(name);
}

// The component on `go` whose script-visible type (or one of its bases) or
// registered kind is `typeName`.
engine::Component* ComponentNamed(GameObject* go, const std::string& typeName) {
    // The first match in component order wins. Type names are tried from the object's own type up
    // through its bases, stopping before the root type, whose name would fit everything.
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        engine::Component* c = go->GetComponentAt(i);
        if (!c || c->IsDestroyed()) continue;
        for (const LuaType* t = HostObject::Engine(c).type(); t && t != LuaType::Root(); t = t->base)
            if (t->fullName == typeName || t->shortName == typeName) return c;
        if (const auto* d = engine::ComponentRegistry::FindFor(*c); d && d->typeName == typeName) return c;
    }
    return nullptr;
}

// Depth-first from `go` (itself first), inactive objects included.
GameObject* FindNamed(GameObject* go, const std::string& name) {
    // The first match in depth-first order wins, so a deeply nested child in an earlier branch
    // hides a direct child of the same name in a later one.
    if (go->name() == name) return go;
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (GameObject* found = FindNamed(t->GetChild(i)->gameObject(), name)) return found;
    return nullptr;
}

// Content that changes without the view knowing: a depth-slotted renderer
// (its kind is found by name, so this view does not depend on it) or a
// toolkit scroll view. Answers are kept per component type.
bool ChangesOnItsOwn(const engine::Component& c) {
    // Try2EnableCamera may ask this for a whole subtree on each render request, so the registry
    // lookup is made once per concrete type and remembered for the life of the process.
    static std::unordered_map<std::type_index, bool> known;
    auto it = known.find(typeid(c));
    if (it != known.end()) return it->second;
    bool self = dynamic_cast<const UIScrollView*>(&c) != nullptr;
    if (!self)
        if (const auto* d = engine::ComponentRegistry::FindFor(c)) self = d->typeName == "UIDepthHelper";
    known.emplace(typeid(c), self);
    return self;
}

// With root set, the components of the starting object are passed over and just those below it
// count. An inactive object ends its branch, so hidden content has no say until it is shown.
bool SubtreeChangesOnItsOwn(GameObject* go, bool root) {
    if (!go->activeInHierarchy()) return false;
    if (!root)
        for (std::size_t i = 0; i < go->componentCount(); ++i) {
            engine::Component* c = go->GetComponentAt(i);
            if (c && !c->IsDestroyed() && ChangesOnItsOwn(*c)) return true;
        }
    Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (SubtreeChangesOnItsOwn(t->GetChild(i)->gameObject(), false)) return true;
    return false;
}

// The texture is taken by value because the caller clears its own pointer right after starting the
// task. Waiting a frame keeps the texture from being handed to another user while this frame may
// still show it.
engine::Task ReleaseNextFrame(std::shared_ptr<engine::RenderTexture> texture) {
    co_await engine::NextFrame{};
    engine::RenderTexture::ReleaseTemporary(texture);
}

// How many live views hold each depth slot. A count above one means that views share a depth,
// which TakeDepthSlot reports.
std::array<int, UIScrollViewSystem::kDepthSlots>& SlotUsers() {
    static std::array<int, UIScrollViewSystem::kDepthSlots> users{};
    return users;
}

}  // namespace

// ---- class state ------------------------------------------------------------------------------

// Never destroyed: components destroyed during shutdown still leave them.
std::vector<UIScrollViewSystem*>& UIScrollViewSystem::scrollViewList() {
    static auto* views = new std::vector<UIScrollViewSystem*>();
    return *views;
}

// A stack of depth slots. It is refilled with the full set when it runs empty, so after sharing it
// can hold the same slot twice.
std::vector<int>& UIScrollViewSystem::freeIndex() {
    static auto* slots = new std::vector<int>();
    return *slots;
}

// Call this with no live view left: a surviving view keeps its mListed mark and slot index, so it
// would stay out of the update list until it is disabled and enabled again.
void UIScrollViewSystem::ResetStatics() {
    scrollViewList().clear();
    freeIndex().clear();
    SlotUsers().fill(0);
    ScreenSizeDirty = false;
}

// Connects the drag component to this class through functions, so that the drag component need not
// know the view's type. The casts hold because the component passed back is the one that find
// returned.
void UIScrollViewSystem::RegisterRelay() {
    auto& relay = UIDragScrollView::recycling;
    if (relay.find) return;
    relay.find = [](GameObject* go) -> engine::Component* {
        // The search starts at the touched object and climbs, so with one list inside another the
        // inner view gets the touch.
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
            if (auto* v = t->gameObject()->GetComponent<UIScrollViewSystem>()) return v;
        return nullptr;
    };
    relay.press = [](engine::Component* c, bool pressed) { static_cast<UIScrollViewSystem*>(c)->Press(pressed); };
    relay.dragStart = [](engine::Component* c) { static_cast<UIScrollViewSystem*>(c)->OnDragStart(); };
    relay.drag = [](engine::Component* c) { static_cast<UIScrollViewSystem*>(c)->Drag(); };
    relay.dragEnd = [](engine::Component* c) { static_cast<UIScrollViewSystem*>(c)->OnDragEnd(); };
}

void UIScrollViewSystem::UpdateAllScrollView() {
    // A view may leave the list from inside its own step (a callback that
    // destroys or disables it): the next one then stands at the same place.
    auto& views = scrollViewList();
    for (std::size_t i = 0; i < views.size();) {
        UIScrollViewSystem* v = views[i];
        if (v->enabled()) v->UpdateSelf();
        // Only the pointer is compared, as v may be gone by now. With views A, B and C, if B
        // leaves during its step, place 1 holds C, so i stays 1 and C still gets its turn this
        // frame.
        if (i < views.size() && views[i] == v) ++i;
    }
}

// ---- life ---------------------------------------------------------------------------------------

UIScrollViewSystem::UIScrollViewSystem(const UIScrollViewSystem& o)
    : Cloneable(o),
      mMovement(o.mMovement),
      movementType(o.movementType),
      checkType(o.checkType),
      pageInRange(o.pageInRange),
      pageOutRange(o.pageOutRange),
      updateCellCountPerFrame(o.updateCellCountPerFrame),
      releaseCellCountPerFrame(o.releaseCellCountPerFrame),
      forceShowVisibleCell(o.forceShowVisibleCell),
      autoDock(o.autoDock),
      ReduceAcce(o.ReduceAcce),
      scrollTweenType(o.scrollTweenType),
      justFrameCount(o.justFrameCount),
      cellDefaultSize(o.cellDefaultSize),
      cameraOrthographicSize(o.cameraOrthographicSize),
      rtCacheEnabled(o.rtCacheEnabled) {}

// A further removal after OnDisable or OnDestroy finds nothing and does no harm; what matters is
// that the shared list holds no pointer to a dead view.
UIScrollViewSystem::~UIScrollViewSystem() {
    auto& views = scrollViewList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

// The panel is configured before Init because Init takes the window's size and place from the
// panel's corners. The cell count is just stored, and a later UpdateSelf builds the cells. A cell
// size of zero in both directions means the template's size. A null parent or a non-finite size
// gives null and leaves no object behind.
UIScrollViewSystem* UIScrollViewSystem::Create(GameObject* parent, Vector2 viewSize, Vector2 cellSize, int cellCount,
                                               int movement, GameObject* templateObj, LuaFunctionPtr fill,
                                               const std::string& spec, float cameraSize) {
    if (!parent || parent->IsDestroyed()) return nullptr;
    if (!Finite(viewSize) || !Finite(cellSize) || !std::isfinite(cameraSize)) {
        ZLog::LogError("UIScrollViewSystem.Create: sizes must be numbers");
        return nullptr;
    }
    GameObject* go = GameObject::Create("UIScrollView");
    Transform* t = go->transform();
    t->SetParent(parent->transform(), false);
    t->set_localScale(Vector3::one());
    t->set_localPosition(Vector3::zero());
    auto* panel = go->AddComponent<UIPanel>();
    panel->rebuildBoundingBox = true;
    panel->set_clipping(UIDrawCall::Clipping::SoftClip);
    panel->set_clipSoftness({4, 4});
    panel->CanStaticBatch = false;
    panel->IsScrollView = true;
    panel->set_baseClipRegion({0, 0, viewSize.x, viewSize.y});

    auto* view = go->AddComponent<UIScrollViewSystem>();
    // This has to come before Init, which clones the first free objects from the template.
    view->set_templateObj(templateObj);
    view->onUPdateItem = std::move(fill);
    view->cellDefaultSize = cellSize;
    // Any other number leaves the view's default direction in place.
    if (movement == 0 || movement == 1) view->mMovement = static_cast<Movement>(movement);
    view->mCellCountToSet = cellCount;
    view->cameraOrthographicSize = cameraSize;
    // Pieces "child|Type" between colons; empty pieces and pieces without
    // both names are skipped.
    for (std::size_t from = 0; from <= spec.size();) {
        // For "Icon|UISprite::Name|UILabel" the first piece ends at 13, the second is empty and is
        // dropped for having no bar, and the third gives Name with UILabel. An empty spec makes
        // one empty piece, then from becomes 1 and the loop ends.
        std::size_t to = spec.find(':', from);
        if (to == std::string::npos) to = spec.size();
        const std::string_view piece(spec.data() + from, to - from);
        if (std::size_t bar = piece.find('|'); bar != std::string_view::npos && bar > 0 && bar + 1 < piece.size())
            view->Dic.push_back({std::string(piece.substr(0, bar)), std::string(piece.substr(bar + 1))});
        from = to + 1;
    }
    view->Init();
    return view;
}

// The slot is taken here because SetUpRender adds zDepth to the view's position. Listing the view
// makes UpdateAllScrollView reach it.
void UIScrollViewSystem::Awake() {
    RegisterRelay();
    mTrans = transform();
    if (!mListed) {
        scrollViewList().push_back(this);
        mListed = true;
    }
    TakeDepthSlot();
    dirty = true;
}

void UIScrollViewSystem::OnEnable() {
    if (!mListed) {
        scrollViewList().push_back(this);
        mListed = true;
    }
    // Without a camera, set-up has not run and there is nothing to restore. Otherwise OnDisable
    // gave the texture back, so a new one is made and the camera has to fill it.
    if (mCamera) {
        CreateRenderTexture();
        Try2EnableCamera(true);
    }
}

// The cells, their objects and the cameras stay. The texture's size is kept in rtWidth and
// rtHeight, from which OnEnable makes a new one.
void UIScrollViewSystem::OnDisable() {
    auto& views = scrollViewList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    mListed = false;
    DestroyRenderTexture(true);
}

void UIScrollViewSystem::OnDestroy() {
    auto& views = scrollViewList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    mListed = false;
    DestroyRenderTexture(true);
    // The script functions go first, so nothing in the rest of the teardown can call into the
    // script.
    for (LuaFunctionPtr* f : {&onUPdateItem, &mOnCellInvisible, &mClipMoveCallBack, &mMoveStopCallBack, &mOnRelease,
                              &mOnScroll})
        ReplaceScriptFunction(*f, nullptr);
    mFreeCellItemList.clear();
    for (auto& node : mNodes) {
        node->table.clear();
        node->widget = nullptr;
        node->trans = nullptr;
        node->obj = nullptr;
        node->parent = nullptr;
    }
    // Cells still hold plain pointers to these nodes until mCellList is cleared a little further
    // down, so no code put in between may read Cell::node.
    mNodes.clear();
    if (GameObject* cam = touchRaycastCam ? touchRaycastCam->gameObject() : nullptr) engine::Object::Destroy(cam);
    mCellList.clear();
    Dic.clear();
    readyToHide.clear();
    readyToShow.clear();
    forceShow.clear();
    forceUpdate.clear();
    ReturnDepthSlot();
}

// ---- geometry -----------------------------------------------------------------------------------

int UIScrollViewSystem::WinW() const { return mClipWidget ? mClipWidget->width() : 0; }
int UIScrollViewSystem::WinH() const { return mClipWidget ? mClipWidget->height() : 0; }
// Whole halves: for a window 301 wide this is 150, so the edges worked out from it lie 300 apart.
int UIScrollViewSystem::HalfW() const { return WinW() / 2; }
int UIScrollViewSystem::HalfH() const { return WinH() / 2; }

Vector3 UIScrollViewSystem::ClipPos() const { return mClipTrans ? mClipTrans->localPosition() : Vector3{}; }
void UIScrollViewSystem::SetClipPos(Vector3 p) {
    if (mClipTrans) mClipTrans->set_localPosition(p);
}

// Along the axis, "u" grows towards the end of the list: -y for a vertical
// view (the list runs downwards), x for a horizontal one.
namespace {
// Being 1 or -1, the factor is its own inverse: multiplying by it turns an axis coordinate into u
// and also turns u back.
float Toward(bool vertical) { return vertical ? -1.0f : 1.0f; }
}  // namespace

// How far the window has gone from its start, growing towards the end of the list. A vertical
// window that moved from y 0 to y -250 has an offset of 250; a negative offset means it was pulled
// past the start.
float UIScrollViewSystem::ScrollOffset(Vector3 clipPos) const {
    return Toward(Vertical()) * (Axis(clipPos) - Axis(mOriClipStartPos));
}

// Valid once ReCalCellList has run. In a vertical view minBounds.y is the top and so the larger
// value: top 300 and bottom -700 give 1000.
float UIScrollViewSystem::ContentLength() const {
    return Vertical() ? minBounds.y - maxBounds.y : maxBounds.x - minBounds.x;
}

// The largest offset that still keeps the window on the cells: 1000 of content in a window of 600
// leaves 400. It is negative when the content is shorter than the window.
float UIScrollViewSystem::ScrollRange() const {
    return ContentLength() - static_cast<float>(Vertical() ? WinH() : WinW());
}

bool UIScrollViewSystem::ContentLongerThanWindow() const {
    return !mCellList.empty() && ScrollRange() > 0;
}

// Edges are given in u, so callers compare them the same way in both directions. A vertical cell
// centred at y 250 and 100 high runs from -300 to -200, and a window 600 high at y 0 starts at
// -300 as well.
float UIScrollViewSystem::LeadingEdge(const Cell& c) const {
    return Vertical() ? -(c.position.y + c.height / 2) : c.position.x - c.width / 2;
}
float UIScrollViewSystem::TrailingEdge(const Cell& c) const {
    return Vertical() ? -(c.position.y - c.height / 2) : c.position.x + c.width / 2;
}
float UIScrollViewSystem::WindowLeading() const {
    const Vector3 p = ClipPos();
    return Vertical() ? -(p.y + HalfH()) : p.x - HalfW();
}
float UIScrollViewSystem::WindowTrailing() const {
    const Vector3 p = ClipPos();
    return Vertical() ? -(p.y - HalfH()) : p.x + HalfW();
}
// The u of the window's centre when the first cell sits at its leading edge: -300 + 300 = 0 for
// that example. The cell list must not be empty, here and in the three methods below.
float UIScrollViewSystem::StartPos() const {
    return LeadingEdge(mCellList.front()) + static_cast<float>(Vertical() ? HalfH() : HalfW());
}
// The same for the last cell at the trailing edge: an end at 700 and half a window of 300 give
// 400. For content shorter than the window this lies before StartPos, so callers test the length
// first.
float UIScrollViewSystem::FarPos() const {
    return TrailingEdge(mCellList.back()) - static_cast<float>(Vertical() ? HalfH() : HalfW());
}
bool UIScrollViewSystem::FirstCellInside() const { return LeadingEdge(mCellList.front()) >= WindowLeading(); }
bool UIScrollViewSystem::LastCellInside() const { return TrailingEdge(mCellList.back()) <= WindowTrailing(); }

// Two opposite corners of the window in world space, or zeros while there is no window.
std::array<Vector3, 2> UIScrollViewSystem::ClipRange() const {
    if (!mClipWidget) return {};
    const Corners c = mClipWidget->worldCorners();
    return {c[0], c[2]};
}

// ---- configuration -------------------------------------------------------------------------------

void UIScrollViewSystem::set_templateObj(GameObject* go) {
    // The template must carry a UIWidget, whose size can serve as the default cell size. Anything
    // else is ignored and the earlier template stays.
    if (!go || go->IsDestroyed()) return;
    UIWidget* w = go->GetComponent<UIWidget>();
    if (!w) return;
    mTemplateObj = go;
    templateWidget = w;
}

int UIScrollViewSystem::depth() const { return refPanel ? refPanel->depth() : 0; }
void UIScrollViewSystem::set_depth(int d) {
    if (UIPanel* p = refPanel.get()) p->set_depth(d);
}

void UIScrollViewSystem::SetClipMoveCallBack(LuaFunctionPtr f) { ReplaceScriptFunction(mClipMoveCallBack, std::move(f)); }
void UIScrollViewSystem::SetMoveStopCallBack(LuaFunctionPtr f) { ReplaceScriptFunction(mMoveStopCallBack, std::move(f)); }
void UIScrollViewSystem::SetOnReleaseCallBack(LuaFunctionPtr f) { ReplaceScriptFunction(mOnRelease, std::move(f)); }
void UIScrollViewSystem::SetCellInvisibleCallBack(LuaFunctionPtr f) {
    ReplaceScriptFunction(mOnCellInvisible, std::move(f));
}
void UIScrollViewSystem::SetOnScrollCallBack(LuaFunctionPtr f) { ReplaceScriptFunction(mOnScroll, std::move(f)); }

// ---- set-up --------------------------------------------------------------------------------------

void UIScrollViewSystem::Init() {
    // Set ahead of the early returns, so UpdateSelf does not call Init a second time: the panel
    // and at least one UICamera have to exist by now.
    mBInit = true;
    if (!mTrans) mTrans = transform();
    GameObject* go = gameObject();
    refPanel = go->GetComponent<UIPanel>();
    go->set_layer(engine::LayerMask::NameToLayer("UI"));
    UIPanel* panel = refPanel.get();
    if (!panel) return;
    panel->rebuildBoundingBox = true;
    if (UICamera::list().empty()) return;
    // Template and clones share the view as parent, so the template's local position can be used
    // directly as the line on which ReCalCellList places the cells.
    if (GameObject* tpl = mTemplateObj.get()) tpl->transform()->SetParent(mTrans, false);
    SetUpRender();
    // Read after SetUpRender has moved the window off screen. Scroll offsets, parking places and
    // docking targets are all measured from this point.
    mOriClipStartPos = ClipPos();
    // This follows SetUpRender, which measures the window from the clipped panel. From here on the
    // texture's edge cuts the list, not the panel.
    panel->set_clipping(UIDrawCall::Clipping::None);
    if (GameObject* tpl = mTemplateObj.get()) {
        tpl->transform()->set_position(mClipTrans->position());
        tpl->SetActive(false);
    }
    // The first cell starts at the window's leading edge as it stands now: a window 600 high at y
    // 0 gives minBounds.y = 300. Only the coordinate along the scroll axis is set.
    const Vector3 clip = ClipPos();
    if (Vertical())
        minBounds.y = clip.y + static_cast<float>(HalfH());
    else
        minBounds.x = clip.x - static_cast<float>(HalfW());
    if (std::fabs(cellDefaultSize.x) < 1e-5f && std::fabs(cellDefaultSize.y) < 1e-5f && templateWidget)
        cellDefaultSize = {static_cast<float>(templateWidget->width()), static_cast<float>(templateWidget->height())};
    // JustOpend and WrapContent count justFrameCount frames from here. Within them moves are
    // immediate and just the cells in sight get objects.
    initFrameCount = engine::Time::frameCount();
    PreloadFreeNodes(4);
}

// The count is the wanted size of the free list, not a number to add. NewNode parks each new clone
// in that list, which moves the loop forward; a missing template ends it.
void UIScrollViewSystem::PreloadFreeNodes(int count) {
    if (count < 0) {
        ZLog::LogError("Invaild args for PreloadFreeNodes!");
        return;
    }
    while (static_cast<int>(mFreeCellItemList.size()) < count)
        if (!NewNode()) return;
}

// Makes a clone, ready for use, and leaves it parked in the free list. mNodes owns it until
// OnDestroy; the free list and the cells hold plain pointers, and scrolling reuses nodes without
// deleting them.
UIScrollViewSystem::ChildNode* UIScrollViewSystem::NewNode() {
    GameObject* tpl = mTemplateObj.get();
    if (!tpl || !mTrans) return nullptr;
    GameObject* go = GameObject::Instantiate(tpl, mTrans, false);
    if (!go) return nullptr;
    Transform* t = go->transform();
    t->set_localScale(tpl->transform()->localScale());
    t->set_localRotation(tpl->transform()->localRotation());
    // This component carries presses and drags on the cell to the view through the relay.
    if (!go->GetComponent<UIDragScrollView>()) go->AddComponent<UIDragScrollView>();
    // The template is kept inactive, so the clone is switched on here.
    go->SetActive(true);
    go->set_name(kFreeCell);
    BrimTools::AddWidgetCollider(go);
    auto node = std::make_unique<ChildNode>();
    node->widget = go->GetComponent<UIWidget>();
    node->trans = t;
    node->obj = go;
    node->parent = this;
    // Resolved once per clone: a missing child adds nothing, a child
    // without the component adds an empty entry.
    for (const kvPaire& pair : Dic)
        if (GameObject* child = FindNamed(go, pair.key)) node->table.emplace_back(ComponentNamed(child, pair.value));
    // The address stays good while mNodes grows, because the vector moves the owning pointers and
    // not the nodes.
    ChildNode* raw = node.get();
    mNodes.push_back(std::move(node));
    Park(raw);
    return raw;
}

void UIScrollViewSystem::Park(ChildNode* node) {
    // The script is told while the object still has its old name and place. A negative index means
    // that the node shows no cell, so there is nothing to report.
    if (node->cellIndex >= 0) CallCell(mOnCellInvisible, *node, node->cellIndex);
    node->cellIndex = -1;
    if (GameObject* go = node->obj.get()) go->set_name(kFreeCell);
    // Parked objects stay active but stand beside the path of the window: for a vertical view 400
    // wide, 1600 units to the left of the start. Scrolling changes the other coordinate, so the
    // render camera does not come across them.
    Vector3 p = mOriClipStartPos;
    if (Vertical())
        p.x -= kParkWindows * static_cast<float>(WinW());
    else
        p.y -= kParkWindows * static_cast<float>(WinH());
    if (Transform* t = node->trans.get()) t->set_localPosition(p);
    mFreeCellItemList.push_back(node);
}

// ---- cells ---------------------------------------------------------------------------------------

void UIScrollViewSystem::ResetCellNum(int count) {
    // Without a template the request is not taken; it stays in mCellCountToSet, and UpdateSelf
    // tries again each frame.
    if (count < 0 || !mTemplateObj) return;
    const int size = CellCount();
    if (count == size) {
        mCellCountToSet = count;
        return;
    }
    if (count < size) {
        for (int i = size - 1; i >= count; --i)
            if (mCellList[i].node) GiveBack(mCellList[i]);
        // Queued work for removed cells goes with them.
        for (std::vector<int>* list : {&readyToHide, &readyToShow, &forceShow, &forceUpdate})
            list->erase(std::remove_if(list->begin(), list->end(), [count](int i) { return i >= count; }), list->end());
        // By now the objects are parked and no queue names a removed index. WrapContent uses
        // queued indexes without checking them, so cutting the list any earlier would be wrong.
        mCellList.resize(count);
    } else {
        // Cells already there keep their sizes and contents: growing from 10 to 20 does not refill
        // the first ten, which takes UpdateAll.
        mCellList.reserve(count);
        for (int i = size; i < count; ++i) {
            Cell c;
            c.width = cellDefaultSize.x;
            c.height = cellDefaultSize.y;
            c.index = i;
            mCellList.push_back(c);
        }
    }
    needRecalCell = true;
    dirty = true;
    mCellCountToSet = CellCount();
}

// Nothing is filled here. WrapContent refills the marked cells it finds in reach, and a cell
// without an object keeps its mark until it is shown and filled.
void UIScrollViewSystem::UpdateAll() {
    for (Cell& c : mCellList) c.forceUpdate = true;
    dirty = true;
}

void UIScrollViewSystem::UpdateCellIndex(int index) {
    if (index < 0 || index >= CellCount()) return;
    mCellList[index].forceUpdate = true;
    dirty = true;
}

void UIScrollViewSystem::SetCellWidth(int index, int width) {
    // A count asked for in the same frame may not be applied yet. Doing it now lets a script
    // request 50 cells and size cell 30 right away.
    if (mCellCountToSet != CellCount()) ResetCellNum(mCellCountToSet);
    if (index < 0 || index >= CellCount()) return;
    Cell& c = mCellList[index];
    if (c.width == static_cast<float>(width)) return;
    c.width = static_cast<float>(width);
    c.forceUpdate = true;
    dirty = true;
    // The sizes of all cells before a cell decide where it stands, so one new size means laying
    // out the list again.
    needRecalCell = true;
}

void UIScrollViewSystem::SetCellHeight(int index, int height) {
    if (mCellCountToSet != CellCount()) ResetCellNum(mCellCountToSet);
    if (index < 0 || index >= CellCount()) return;
    Cell& c = mCellList[index];
    if (c.height == static_cast<float>(height)) return;
    c.height = static_cast<float>(height);
    c.forceUpdate = true;
    dirty = true;
    needRecalCell = true;
}

// Lays the cells end to end from minBounds and notes for each the page, in window lengths, where
// it starts. With a window 600 high, minBounds.y 300 and cells of 100, the centres are 250, 150
// and so on; cell 7 starts 700 down, at page 1.17, kept as 1. With ten cells maxPage is 900 / 600
// = 1.5.
void UIScrollViewSystem::ReCalCellList() {
    needRecalCell = false;
    if (mCellList.empty()) return;
    maxPage = 0;
    // Gives the coordinate across the scroll direction, which is the same for all cells.
    const Vector3 tpl = mTemplateObj ? mTemplateObj->transform()->localPosition() : ClipPos();
    if (Vertical()) {
        const float winH = static_cast<float>(WinH());
        float y0 = minBounds.y;
        for (Cell& c : mCellList) {
            c.position = {tpl.x, y0 - c.height / 2};
            const float page = winH > 0 ? (minBounds.y - y0) / winH : 0;
            maxPage = page;
            c.page = static_cast<int>(page);
            y0 -= c.height;
        }
    } else {
        const float winW = static_cast<float>(WinW());
        float x0 = minBounds.x;
        for (Cell& c : mCellList) {
            c.position = {x0 + c.width / 2, tpl.y};
            const float page = winW > 0 ? (x0 - minBounds.x) / winW : 0;
            maxPage = page;
            c.page = static_cast<int>(page);
            x0 += c.width;
        }
    }
    const Cell& last = mCellList.back();
    // The far corner of the last cell, from which ContentLength is taken; it is stale after a size
    // change until this method has run again.
    maxBounds = {last.position.x + last.width / 2, last.position.y - last.height / 2};
    // The window's place with the last cell at its end. For ten cells of 100 in a window of 600
    // that starts at y 0, y becomes 0 - (1000 - 600) = -400.
    maxMovePos = mOriClipStartPos;
    maxMovePos.x = mOriClipStartPos.x + (maxBounds.x - minBounds.x - static_cast<float>(WinW()));
    maxMovePos.y = mOriClipStartPos.y - (minBounds.y - maxBounds.y - static_cast<float>(WinH()));
}

// Each list has its own bit in the cell, so a cell stands at most once in a list although
// WrapContent meets it again on each pass. Whoever takes an index out must clear the bit too.
void UIScrollViewSystem::Queue(std::vector<int>& list, std::uint8_t bit, Cell& c) {
    if (c.queued & bit) return;
    c.queued |= bit;
    list.push_back(c.index);
}

// One recycling pass: sort the cells into queues, then serve the queues within the per-frame
// limits. Unserved entries stay queued and dirty stays set, so a long jump is spread over several
// frames. Cells are hidden first, which lets the objects they free serve the shows of the same
// pass.
void UIScrollViewSystem::WrapContent() {
    if (mCellList.empty()) {
        dirty = false;
        return;
    }
    const Vector3 clip = ClipPos();
    const float winLen = static_cast<float>(Vertical() ? WinH() : WinW());
    // An offset of 250 in a window of 600 is page 0.42. Pulling past either end is held to the
    // first or last page, so the cells there stay in range.
    NowPage = winLen > 0 ? std::clamp(ScrollOffset(clip) / winLen, 0.0f, std::max(0.0f, maxPage)) : 0;
    const float hw = static_cast<float>(HalfW()), hh = static_cast<float>(HalfH());
    const float winL = clip.x - hw, winR = clip.x + hw, winB = clip.y - hh, winT = clip.y + hh;
    const bool pageMode = !firstWrap && engine::Time::frameCount() - initFrameCount >= justFrameCount &&
                          checkType == CheckType::ByPage;
    // Going in and going out have separate limits. At page 1.5 with an in range of 1 and an out
    // range of 2, pages 1 and 2 get objects, and an object is taken back below -0.5 or above 3.5.
    // Cells on pages between the limits keep what they have, so small moves back and forth do not
    // swap objects.
    const float inLow = NowPage - static_cast<float>(pageInRange), inHigh = NowPage + static_cast<float>(pageInRange);
    const float outLow = NowPage - static_cast<float>(pageOutRange),
                outHigh = NowPage + static_cast<float>(pageOutRange);

    // A shown cell that stays: refilled when marked, else kept on its place.
    auto keep = [this](Cell& c) {
        if (c.forceUpdate) {
            Queue(forceUpdate, kForceUpdate, c);
        } else if (Transform* t = c.node->trans.get()) {
            // Cells move here when a size change earlier in the list has shifted them; the
            // tolerance leaves those alone that already stand in place.
            const Vector3 at{c.position.x, c.position.y, 0};
            if (DistSq(t->localPosition(), at) > 0.001f) t->set_localPosition(at);
        }
    };
    auto intersects = [&](const Cell& c) {
        // A cell that merely touches the window's edge is outside, so one ending exactly where the
        // window starts takes up no object.
        const float hw2 = c.width / 2, hh2 = c.height / 2;
        return !(winL >= c.position.x + hw2 || winR <= c.position.x - hw2 || winB >= c.position.y + hh2 ||
                 winT <= c.position.y - hh2);
    };
    if (!pageMode) {
        // Runs from the last cell down because the queues are emptied from the back: of the cells
        // queued in one pass, the lowest index is served first.
        for (int i = CellCount() - 1; i >= 0; --i) {
            Cell& c = mCellList[i];
            const bool in = intersects(c);
            // A cell marked for a refill is not queued for hiding; it keeps its object and its
            // mark until it is back in sight and has been filled.
            if (c.node) {
                if (in) keep(c);
                else if (!c.forceUpdate) Queue(readyToHide, kHide, c);
            } else if (in) {
                if (forceShowVisibleCell) Queue(forceShow, kForceShow, c);
                else Queue(readyToShow, kShow, c);
            }
        }
    } else {
        // Most cells of a long list are far pages without an object: they
        // cost two comparisons.
        for (int i = CellCount() - 1; i >= 0; --i) {
            Cell& c = mCellList[i];
            const float page = static_cast<float>(c.page);
            if (page >= inLow && page <= inHigh) {
                if (c.node) {
                    keep(c);
                } else if (forceShowVisibleCell && intersects(c)) {
                    Queue(forceShow, kForceShow, c);
                    // The cell may still wait in the slower queue from an earlier pass. It leaves
                    // that queue together with its bit, so it is not served from both.
                    if (c.queued & kShow) {
                        c.queued &= static_cast<std::uint8_t>(~kShow);
                        readyToShow.erase(std::remove(readyToShow.begin(), readyToShow.end(), c.index),
                                          readyToShow.end());
                    }
                } else {
                    Queue(readyToShow, kShow, c);
                }
            } else if (c.node && (page < outLow || page > outHigh) && !c.forceUpdate) {
                Queue(readyToHide, kHide, c);
            }
        }
    }

    // Clearing the bit along with the entry lets a later pass queue the cell again. The index is
    // valid because ResetCellNum removes those of dropped cells.
    auto take = [this](std::vector<int>& list, std::uint8_t bit) -> Cell& {
        Cell& c = mCellList[list.back()];
        list.pop_back();
        c.queued &= static_cast<std::uint8_t>(~bit);
        return c;
    };
    int hidden = 0;
    while (hidden < releaseCellCountPerFrame && !readyToHide.empty()) {
        Cell& c = take(readyToHide, kHide);
        if (!c.node) continue;  // lost its object meanwhile
        GiveBack(c);
        ++hidden;
    }
    // Noted before the queue is emptied: a pass with forced cells leaves the ordinary shows for
    // the next one.
    const bool forcedShows = !forceShow.empty();
    while (!forceShow.empty()) {
        Cell& c = take(forceShow, kForceShow);
        if (!c.node) ShowCell(c);
        FillCell(c);
    }
    if (!forceUpdate.empty()) {
        // Refills have no per-frame limit, unlike shows. New cells wait while there are any, and
        // dirty stays set so that the next pass gets to them.
        while (!forceUpdate.empty()) {
            Cell& c = take(forceUpdate, kForceUpdate);
            // Placed again as well as filled, since a changed size is one reason for the mark.
            if (c.node) PlaceCell(c);
            FillCell(c);
        }
    } else {
        if (!forcedShows)
            for (int shown = 0; shown < updateCellCountPerFrame && !readyToShow.empty();) {
                Cell& c = take(readyToShow, kShow);
                // An entry that needs no work does not count towards the limit.
                if (c.node) continue;
                ShowCell(c);
                FillCell(c);
                ++shown;
            }
        // Rest only after a pass with nothing left to do. A pass that hid something runs once
        // more, because the entry may have been queued earlier and the cell may be in sight again.
        if (hidden == 0 && !forcedShows && readyToHide.empty() && readyToShow.empty() && forceShow.empty())
            dirty = false;
    }
    // Until this point JustOpend holds and moves take no time.
    firstWrap = false;
    CallPlain(mClipMoveCallBack);
}

// The cell must have a node. Its index becomes the object's name and is stored in the node, from
// where Park reads it for the callback. Sizes are cut to whole units, so 99.5 becomes 99.
void UIScrollViewSystem::PlaceCell(Cell& c) {
    ChildNode* node = c.node;
    if (Transform* t = node->trans.get()) t->set_localPosition({c.position.x, c.position.y, 0});
    if (GameObject* go = node->obj.get()) go->set_name(std::to_string(c.index));
    if (UIWidget* w = node->widget.get()) {
        w->set_width(static_cast<int>(c.width));
        w->set_height(static_cast<int>(c.height));
    }
    node->cellIndex = c.index;
}

void UIScrollViewSystem::ShowCell(Cell& c) {
    // NewNode puts its clone into the free list, so the list has an entry in either case. If no
    // clone can be made the cell stays without an object, which FillCell accepts.
    if (mFreeCellItemList.empty() && !NewNode()) return;
    ChildNode* node = mFreeCellItemList.back();
    mFreeCellItemList.pop_back();
    if (GameObject* go = node->obj.get(); go && !go->activeInHierarchy()) go->SetActive(true);
    c.node = node;
    PlaceCell(c);
}

void UIScrollViewSystem::FillCell(Cell& c) {
    // Cleared before the script runs, so a mark that the fill function itself puts on this cell is
    // kept.
    c.forceUpdate = false;
    if (c.node) CallCell(onUPdateItem, *c.node, c.index);
}

// The cell is unlinked first because Park calls the script, which must not find a cell still
// holding an object that is about to be reused.
void UIScrollViewSystem::GiveBack(Cell& c) {
    ChildNode* node = c.node;
    c.node = nullptr;
    Park(node);
}

// The script gets the object, the zero-based index and then the components in the order of the
// spec, for example object, 7, sprite, label.
void UIScrollViewSystem::CallCell(const LuaFunctionPtr& f, const ChildNode& node, int index) {
    if (!f || !f->IsAlive()) return;
    // One argument list per view, refilled for every call.
    mArgs.clear();
    mArgs.emplace_back(HostObject::Engine(node.obj.get()));
    mArgs.emplace_back(index);
    for (const auto& c : node.table) mArgs.emplace_back(HostObject::Engine(c.get()));
    f->LazyCall(mArgs);
}

void UIScrollViewSystem::CallPlain(const LuaFunctionPtr& f) {
    if (f && f->IsAlive()) f->Call();
}

// ---- the per-frame update -----------------------------------------------------------------------

void UIScrollViewSystem::UpdateSelf() {
    // The first update does nothing, so cells appear on the second one at the earliest.
    if (!jumpFirstFrame) {
        jumpFirstFrame = true;
        return;
    }
    if (!mBInit) Init();
    UpdatePos();
    // Count, then positions, then docking: AutoDock relies on the content length and maxMovePos,
    // which fit the cells only after ReCalCellList.
    if (mCellCountToSet != CellCount()) ResetCellNum(mCellCountToSet);
    if (needRecalCell) ReCalCellList();
    if (needDock) AutoDock();
    if (mShouldMove) {
        // Real time is used, so a changed game speed does not affect the move. After 0.05 of 0.2
        // seconds t is 0.25; a duration of zero makes the whole move in this update.
        const double elapsed = engine::Time::realtimeSinceStartup() - moveStart;
        float t = tweenDuration > 0 ? static_cast<float>(elapsed / tweenDuration) : 1.0f;
        const bool ended = tweenDuration <= 0 || t >= 1;
        if (ended) t = 1;
        const float e = Tween::tweenTo(t, tweenType);
        // Even whole offsets only: the window never stands between pixels.
        int offset = static_cast<int>(std::floor(e * moveDistance));
        // Odd offsets go up by one: 41 becomes 42 and -37 becomes -36, so a move may end one unit
        // from its target. The offset is counted from moveStartPos each time, so the rounding does
        // not add up over frames.
        if (offset % 2 != 0) offset += 1;
        Vector3 p = moveStartPos;
        (Vertical() ? p.y : p.x) += static_cast<float>(offset);
        SetClipPos(p);
        mChangeFrame = engine::Time::frameCount();
        // The last step moved the window too: its cells follow.
        dirty = true;
        if (!ended) {
            CallPlain(mOnScroll);
        } else {
            // The move is closed before the script hears of it, so the callback can start the next
            // move without having it wiped out.
            mShouldMove = false;
            moveDistance = 0;
            CallPlain(mMoveStopCallBack);
        }
    } else if (mDragging) {
        // A frame of no time says nothing about the speed: keep the last.
        const float dt = engine::Time::unscaledDeltaTime();
        if (dt > 0) {
            // The speed follows the measured one step by step. With dt 0.02 k is 0.2: a steady
            // drag at 500 units a second takes it from 0 to 100, then to 180. From a tenth of a
            // second on, the measured speed is taken whole.
            const float k = std::clamp(dt * 10, 0.0f, 1.0f);
            const float v = (Axis(ClipPos()) - Axis(mLastClipPos)) / dt;
            if (std::isfinite(v)) mMoveSpeed += k * (v - mMoveSpeed);
        }
    }
    // The next update measures the drag speed against this position.
    mLastClipPos = ClipPos();
    if (dirty) {
        WrapContent();
        mChangeFrame = engine::Time::frameCount();
    }
}

// ---- moves ---------------------------------------------------------------------------------------

bool UIScrollViewSystem::JustOpend() const {
    // While this holds, the jumps to a cell or an end happen at once, so a newly opened list does
    // not visibly slide into place.
    return firstWrap || engine::Time::frameCount() - initFrameCount < justFrameCount;
}

// Moves work out their targets from the cell positions, so a count or size set in the same frame
// has to be applied before them.
void UIScrollViewSystem::ApplyPending() {
    if (mCellCountToSet != CellCount()) ResetCellNum(mCellCountToSet);
    if (needRecalCell) ReCalCellList();
}

// Starts a move from where the window stands now and drops a waiting dock. It does not touch
// moveDistance, so callers may set that before or after the call.
void UIScrollViewSystem::StartMove(float duration) {
    needDock = false;
    moveStart = engine::Time::realtimeSinceStartup();
    mShouldMove = true;
    moveStartPos = ClipPos();
    tweenType = scrollTweenType;
    tweenDuration = duration;
    dirty = true;
}

void UIScrollViewSystem::MoveToMin(bool force) {
    ApplyPending();
    if (mCellList.empty() || !mClipTrans || FirstCellInside()) return;
    // The distance is in the window's own coordinate. A vertical window at y -250 has u 250 and
    // StartPos 0, so it is -1 * (0 - 250) = 250, which brings it back to y 0.
    moveDistance = Toward(Vertical()) * (StartPos() - Toward(Vertical()) * Axis(ClipPos()));
    StartMove(force || JustOpend() ? 0.0f : 0.2f);
}

void UIScrollViewSystem::MoveToMax(bool force) {
    ApplyPending();
    // Content that fits into the window has no far end to go to, so the call does nothing.
    if (mCellList.empty() || !mClipTrans || !ContentLongerThanWindow() || LastCellInside()) return;
    moveDistance = Toward(Vertical()) * (FarPos() - Toward(Vertical()) * Axis(ClipPos()));
    StartMove(force || JustOpend() ? 0.0f : 0.2f);
}

void UIScrollViewSystem::MoveTo(int index, bool force) {
    ApplyPending();
    if (index < 0 || index >= CellCount() || !mClipTrans || !ContentLongerThanWindow()) return;
    // Puts the cell at the window's leading edge. With cells of 100 and a window of 600 starting
    // at 0, cell 3 gives target 300 and distance -300 in a vertical view. With ten cells, cell 6
    // gives 600, beyond the far position 400, and becomes a move to the end.
    const float target = LeadingEdge(mCellList[index]) + static_cast<float>(Vertical() ? HalfH() : HalfW());
    if (target < StartPos()) return MoveToMin(force);
    if (target > FarPos()) return MoveToMax(force);
    moveDistance = Toward(Vertical()) * (target - Toward(Vertical()) * Axis(ClipPos()));
    StartMove(force || JustOpend() ? 0.0f : 0.2f);
}

void UIScrollViewSystem::ScrollNext() {
    ApplyPending();
    // A call during a running move is ignored, so quick repeated calls do not add up.
    if (mCellList.empty() || !mClipTrans || !ContentLongerThanWindow() || LastCellInside() || mShouldMove) return;
    const float lead = WindowLeading();
    // The step is as long as the first cell that starts inside the window. It is a length, not a
    // target: a window standing 30 units off a cell edge stays 30 off when the cells are equal.
    for (const Cell& c : mCellList)
        if (LeadingEdge(c) >= lead) {
            moveDistance = Toward(Vertical()) * (Vertical() ? c.height : c.width);
            break;
        }
    StartMove(0.2f);
}

void UIScrollViewSystem::ScrollPrevious() {
    ApplyPending();
    if (mCellList.empty() || !mClipTrans || !ContentLongerThanWindow() || FirstCellInside() || mShouldMove) return;
    const float lead = WindowLeading();
    for (const Cell& c : mCellList)
        if (LeadingEdge(c) >= lead) {
            // The first cell already leads, so there is no cell before it to measure the step by.
            if (c.index == 0) return;
            const Cell& prev = mCellList[c.index - 1];
            moveDistance = -Toward(Vertical()) * (Vertical() ? prev.height : prev.width);
            break;
        }
    StartMove(0.2f);
}

// The distance is added to the window's coordinate as it is, so in a vertical view a negative
// value goes towards the end of the list. It is not limited to the content.
void UIScrollViewSystem::ScrollDistance(float distance) {
    ApplyPending();
    if (mCellList.empty() || mShouldMove || !std::isfinite(distance)) return;
    moveDistance = distance;
    StartMove(0.2f);
}

void UIScrollViewSystem::AutoDockWithCell() {
    ApplyPending();
    if (mCellList.empty()) return;
    // DockWithCell reads this, and StartMove would set it too late.
    moveStartPos = ClipPos();
    DockWithCell();
    StartMove(firstWrap ? 0.0f : 0.5f);
}

// The window stays where it is and does not jump to the target. Press passes false so that
// catching a moving list is not reported as its arrival.
void UIScrollViewSystem::ForceToStop(bool stillCallBack) {
    mShouldMove = false;
    moveDistance = 0;
    if (stillCallBack) CallPlain(mMoveStopCallBack);
}

int UIScrollViewSystem::GetFirstCellIndex() const {
    if (!mClipTrans) return 0;
    const Vector3 clip = ClipPos();
    const float top = clip.y + static_cast<float>(HalfH()), left = clip.x - static_cast<float>(HalfW());
    for (const Cell& c : mCellList) {
        if (Vertical() ? c.position.y - c.height / 3 <= top : c.position.x - c.width / 3 >= left) return c.index;
    }
    // The result is also 0 when no cell fits or there is no window, so 0 alone does not prove that
    // the first cell is there.
    return 0;
}

void UIScrollViewSystem::DockWithCell() {
    mShouldMove = true;
    const float s = Toward(Vertical());
    const float half = static_cast<float>(Vertical() ? HalfH() : HalfW());
    // Where the window's leading edge would end up; moveStartPos and moveDistance must be set. For
    // start y 0, distance -130 and half a window of 300 it is 130 - 300 = -170.
    const float lead = s * Axis(moveStartPos) + s * moveDistance - half;
    for (std::size_t i = 0; i < mCellList.size(); ++i) {
        const Cell& c = mCellList[i];
        const float a = LeadingEdge(c), b = TrailingEdge(c);
        if (!(a < lead && lead < b)) continue;
        float edge = a;
        // Past the middle of the cell the next edge is nearer. In the example the cell runs from
        // -200 to -100, so -170 goes back to -200 and the distance becomes -100; at -140 it would
        // go on to -100 and become -200. The last cell has no next edge and keeps its own.
        if (lead > (a + b) / 2 && i + 1 < mCellList.size()) edge = LeadingEdge(mCellList[i + 1]);
        moveDistance += s * (edge - lead);
        return;
    }
}

void UIScrollViewSystem::AutoDock() {
    needDock = false;
    const float s = Toward(Vertical());
    const float pos = Axis(ClipPos());
    // The distance left by Release counts in, so a fast fling can dock at the far end although the
    // finger let go nearer the start.
    const float predicted = s * (pos + moveDistance);
    const float middle = s * Axis(mOriClipStartPos) + ScrollRange() / 2;
    const bool shorter = ContentLength() < static_cast<float>(Vertical() ? WinH() : WinW());
    // With start 0 and range 400 the middle is 200: a window pulled to y -450 goes to maxMovePos
    // at -400, a distance of 50. Content shorter than the window goes back to the start.
    const float target = (predicted < middle || shorter) ? Axis(mOriClipStartPos) : Axis(maxMovePos);
    StartMove(firstWrap ? 0.0f : 0.5f);
    // Replaces the inertia distance, which served just to choose the end.
    moveDistance = target - pos;
}

// ---- touch ---------------------------------------------------------------------------------------

bool UIScrollViewSystem::TouchPos(Vector3& out) const {
    const UICamera::MouseOrTouch* touch = UICamera::currentTouch;
    engine::CameraComponent* cam = touchRaycastCam.get();
    Transform* render = mCameraTrans.get();
    if (!touch || !cam || !render) return false;
    // The camera moves with the window, so it must be synced before it maps a screen point.
    cam->Sync();
    const Vector3 world =
        cam->ScreenToWorldPoint({touch->pos.x, touch->pos.y, 0}, engine::Screen::width(), engine::Screen::height());
    // Expressed relative to the window. Both cameras hang from it, so scrolling does not change
    // the result for a resting finger, and Drag sees the finger's own movement alone.
    const Vector3 local = render->InverseTransformPoint(world);
    // On failure out is left as it was, so the caller keeps its last good touch position.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    out = local;
    return true;
}

void UIScrollViewSystem::Press(bool pressed) {
    if (pressed) {
        mMoveSpeed = 0;
        ForceToStop(false);
        // The first Drag measures its step from here.
        TouchPos(mLastTouchPos);
    } else {
        Release();
    }
    // Either way the camera is asked for a fresh picture.
    Try2EnableCamera(true);
}

void UIScrollViewSystem::OnDragStart() {
    mDragging = true;
    // Makes the first speed sample cover the drag alone and not an earlier move of the window.
    mLastClipPos = ClipPos();
}

void UIScrollViewSystem::OnDragEnd() { mDragging = false; }

void UIScrollViewSystem::Drag() {
    Vector3 p;
    if (!mClipTrans || !TouchPos(p)) return;
    const float d = Axis(p) - Axis(mLastTouchPos);
    mLastTouchPos = p;
    // An elastic drag has no limit; Release brings the window back when it ends up outside the
    // content. The window moves against the finger: 20 up moves a vertical window 20 down, so the
    // cells appear to follow the finger.
    if (movementType == MovemenType::Elastic) {
        Vector3 clip = ClipPos();
        (Vertical() ? clip.y : clip.x) -= d;
        SetClipPos(clip);
    } else {
        ClampedDrag(d);
    }
    dirty = true;
    Try2EnableCamera(true);
}

void UIScrollViewSystem::ClampedDrag(float d) {
    if (mCellList.empty()) return;
    const Cell& first = mCellList.front();
    const Cell& last = mCellList.back();
    // The limits below are for the window's centre. For a window 600 high over content from 300
    // down to -700, ya is 0 and yb0 is -400.
    const float w = static_cast<float>(WinW()) / 2, h = static_cast<float>(WinH()) / 2;
    const float xa = first.position.x - first.width / 2 + w, xb = last.position.x + last.width / 2 - w;
    const float ya = first.position.y + first.height / 2 - h, yb0 = last.position.y - last.height / 2 + h;
    // For content shorter than the window yb0 lies above ya. Taking the smaller value shrinks the
    // range to the point ya and keeps the bounds in the order that std::clamp requires.
    const float yb = std::min(ya, yb0);
    Vector3 clip = ClipPos();
    // Across x, content narrower than the window leaves one allowed place, the middle between the
    // two limits.
    const float xlo = xb < xa ? (xa + xb) / 2 : xa, xhi = xb < xa ? xlo : xb;
    const bool outside = Vertical() ? (clip.y < yb || clip.y > ya) : (clip.x < xlo || clip.x > xhi);
    // Tested before the step is added: a window that was already out of range must not carry its
    // speed into the release.
    if (outside) mMoveSpeed = 0;
    (Vertical() ? clip.y : clip.x) -= d;
    clip.x = std::clamp(clip.x, xlo, xhi);
    clip.y = std::clamp(clip.y, yb, ya);
    SetClipPos(clip);
}

void UIScrollViewSystem::Release() {
    // Sets up the move that follows a release: the remaining speed is turned into a distance and a
    // duration, then the end is checked against the list and the cell edges.
    mShouldMove = true;
    const float dt = engine::Time::unscaledDeltaTime();
    float speed = std::isfinite(mMoveSpeed) ? mMoveSpeed : 0.0f;
    float distance = 0, time = 0, duration = 0.3f;
    if (std::fabs(speed) < 1) {
        mMoveSpeed = 0;
    } else if (dt > 0) {
        // No inertia on a frame of no time (the decay factor would be 1).
        const float decay = std::pow(0.135f, dt);
        // Speed falls to 13.5 percent within a second, and the loop adds up the way until it is
        // below 1. At 500 units a second and frames of 0.02 this takes 155 steps, about 244 units
        // in 3.1 seconds. The step limit bounds the work when the frame time is tiny.
        speed *= decay;
        for (int step = 0; std::fabs(speed) >= 1 && step < kMaxInertiaSteps; ++step) {
            distance += dt * speed;
            time += dt;
            speed *= decay;
        }
        // ReduceAcce stretches or shortens the time without changing the distance, and 0.3 seconds
        // is the shortest.
        duration = std::max(time * ReduceAcce, 0.3f);
    }
    const Vector3 clip = ClipPos();
    moveDistance = distance;
    tweenDuration = duration;
    moveStart = engine::Time::realtimeSinceStartup();
    moveStartPos = clip;
    tweenType = scrollTweenType;
    // Nothing worth moving; docking can still switch the move on again, through DockWithCell below
    // or AutoDock in the next update.
    if (std::fabs(distance) < 0.01f) mShouldMove = false;
    const float endOffset = ScrollOffset(clip) + Toward(Vertical()) * moveDistance;
    // A predicted offset of 350 + 244 = 594 with a range of 400 leaves the content, so AutoDock
    // takes over. For content shorter than the window one of the two tests holds for any offset,
    // so such a list docks after each release.
    if (endOffset >= ScrollRange() || endOffset <= 0) {
        needDock = true;
        tweenDuration = 0;
        tweenType = TweenType::Linear;
    } else if (autoDock) {
        DockWithCell();
    }
    // The script gets the predicted end relative to the start, in the window's own coordinate, so
    // it is negative towards the end of a vertical list. When AutoDock is due, this is the place
    // before docking.
    if (mOnRelease && mOnRelease->IsAlive())
        mOnRelease->Call(static_cast<double>(moveDistance + Axis(clip) - Axis(mOriClipStartPos)));
}

// ---- the render cache ---------------------------------------------------------------------------

void UIScrollViewSystem::TakeDepthSlot() {
    // A view keeps its slot until ReturnDepthSlot, so a second call changes nothing.
    if (scrollIndex >= 0) return;
    auto& slots = freeIndex();
    if (slots.empty())
        for (int i = 0; i < kDepthSlots; ++i) slots.push_back(i);
    scrollIndex = slots.back();
    slots.pop_back();
    // Slot 3 lies at -300. The cameras look 0.1 units to each side of their own depth, so views in
    // different slots do not appear in each other's textures.
    zDepth = static_cast<float>(scrollIndex) * -100.0f;
    if (SlotUsers()[scrollIndex]++ > 0)
        ZLog::LogWarning("UIScrollViewSystem: more than {0} live views, depth slot {1} is shared", kDepthSlots,
                         scrollIndex);
}

void UIScrollViewSystem::ReturnDepthSlot() {
    if (scrollIndex < 0) return;
    --SlotUsers()[scrollIndex];
    freeIndex().push_back(scrollIndex);
    // Marks the slot as returned; without it a second call would put the same slot on the stack
    // again.
    scrollIndex = -1;
}

// Init has made sure of refPanel and a non-empty UICamera list. The order of the steps matters:
// sizes and screen shares are measured while the window stands at its visible place, and step 11
// then moves it away together with both cameras.
void UIScrollViewSystem::SetUpRender() {
    UIRoot* root = UIRoot::list().empty() ? nullptr : UIRoot::list().front();
    Transform* rootTrans = root ? root->transform() : nullptr;
    const float activeHeight =
        static_cast<float>(root ? root->activeHeight() : engine::Screen::height());
    // Fetched before step 5 adds this view's own UICamera.
    engine::CameraComponent* mainCam = UICamera::list().front()->cachedCamera();
    const int ws = engine::Screen::width(), hs = engine::Screen::height();

    // 1. The view's depth slot.
    Vector3 lp = mTrans->localPosition();
    // Added to the present depth, so a second set-up needs z put back to 0 first, as
    // RebuildForScreen does.
    lp.z += zDepth;
    mTrans->set_localPosition(lp);

    // 2. The touch camera: never renders, only maps touches.
    GameObject* touchGo = GameObject::Create("touchRaycastCam");
    // Made inactive before the camera is added, so the camera is at no time live in the scene.
    touchGo->SetActive(false);
    auto* touch = touchGo->AddComponent<engine::CameraComponent>();
    touch->cullingMask = 0;
    touch->depth = -20;
    touch->nearClipPlane = -0.1f;
    touch->farClipPlane = 0.1f;
    touch->orthographic = true;
    touch->orthographicSize = cameraOrthographicSize;
    touch->useOcclusionCulling = false;
    touchRaycastCam = touch;
    touchRaycastCamTrans = touchGo->transform();

    // 3. The texture widget that shows the list on screen.
    GameObject* texGo = GameObject::Create("renderTexture");
    texGo->transform()->SetParent(mTrans, false);
    texGo->transform()->set_localScale(Vector3::one());
    texGo->transform()->set_localPosition(Vector3::zero());
    auto* tex = texGo->AddComponent<UITexture>();
    // Has to be set before the border call below, which works on targetTexture. After a rebuild
    // that call applies the stored borders to the new widget.
    targetTexture = tex;
    if (mOpenBorderTransparent)
        OpenBorderTransparent(mBorderTop, mBorderDown, mBorderLeft, mBorderRigth);
    else
        tex->set_shader(FindShader("Unlit/CameraRender"));

    // 4. The window.
    GameObject* clipGo = GameObject::Create("clipWidget");
    clipGo->transform()->SetParent(mTrans, false);
    clipGo->transform()->set_localScale(Vector3::one());
    // Corners 0 and 2 lie opposite each other: their middle is the window's centre and their
    // difference its size.
    const Corners pc = refPanel->localCorners();
    clipGo->transform()->set_localPosition({(pc[0].x + pc[2].x) / 2, (pc[0].y + pc[2].y) / 2, 0});
    auto* clip = clipGo->AddComponent<UIWidget>();
    clip->set_width(static_cast<int>(pc[2].x - pc[0].x));
    clip->set_height(static_cast<int>(pc[2].y - pc[0].y));
    mClipWidget = clip;
    mClipTrans = clipGo->transform();
    const Vector3 P = mClipTrans->position();

    // 5. The render camera at the window centre, moving with it.
    GameObject* camGo = GameObject::Create("renderUICamera");
    auto* cam = camGo->AddComponent<engine::CameraComponent>();
    cam->depth = -10;  // before the event camera lists itself by depth
    auto* ui = camGo->AddComponent<UICamera>();
    ui->inputCamera = touch;
    // First placed under the root at scale one, then moved under the window with its world
    // transform kept, so the camera has the root's scale whatever scale the view has.
    if (rootTrans) {
        camGo->transform()->SetParent(rootTrans, false);
        camGo->transform()->set_localScale(Vector3::one());
        camGo->transform()->set_localPosition(Vector3::zero());
    }
    camGo->transform()->SetParent(mClipTrans.get(), true);
    camGo->transform()->set_localPosition(Vector3::zero());
    mCamera = cam;
    mCameraTrans = camGo->transform();
    uiCamera = ui;

    // 6. The touch camera keeps the offset between the UI root's centre and
    // the window's place on screen.
    if (rootTrans) {
        touchGo->transform()->SetParent(rootTrans, false);
        touchGo->transform()->set_localScale(Vector3::one());
        touchGo->transform()->set_localPosition(Vector3::zero());
    }
    touchGo->transform()->SetParent(mClipTrans.get(), true);
    Vector3 tl = touchGo->transform()->localPosition();
    // Keeps the touch camera in the window's plane while its x and y offset stays.
    tl.z = 0;
    touchGo->transform()->set_localPosition(tl);

    // 7. Render camera settings.
    cam->orthographicSize = cameraOrthographicSize;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 0};
    cam->nearClipPlane = -0.1f;
    cam->farClipPlane = 0.1f;
    cam->orthographic = true;
    cam->cullingMask = 1 << engine::LayerMask::NameToLayer("UI");
    cam->useOcclusionCulling = false;
    cam->allowHDR = false;
    cam->allowMSAA = false;

    // 8. The texture widget over the window's place.
    texGo->transform()->set_position(P);
    tex->set_width(clip->width());
    tex->set_height(clip->height());

    // 9. The window's share of the screen.
    const Corners wc = clip->worldCorners();
    float rx = 0, ry = 0, rw = 0, rh = 0;
    if (mainCam && ws > 0 && hs > 0) {
        mainCam->Sync();
        const Vector3 s0 = mainCam->WorldToScreenPoint(wc[0], ws, hs), s2 = mainCam->WorldToScreenPoint(wc[2], ws, hs);
        rx = s0.x / static_cast<float>(ws);
        ry = s0.y / static_cast<float>(hs);
        rw = (s2.x - s0.x) / static_cast<float>(ws);
        rh = (s2.y - s0.y) / static_cast<float>(hs);
    }
    (void)rx;
    (void)ry;
    // A window that takes half the screen's height needs half the full camera size to show its
    // cells at the same scale as the rest of the UI.
    cam->orthographicSize = rh * cameraOrthographicSize;

    // 10. The texture: at most twice the design height in rows, never more
    // than the screen has.
    const int h = std::min(static_cast<int>(2 * activeHeight), hs);
    // Keeps the screen's shape. With a design height of 720 on a 3840 by 2160 screen, h is 1440
    // and columns 2560; a window a quarter as wide and half as high as the screen gets a texture
    // of 640 by 720.
    const int columns = hs > 0 ? (h * ws) / hs : 0;
    rtWidth = static_cast<int>(std::floor(rw * static_cast<float>(columns)));
    rtHeight = static_cast<int>(std::floor(rh * static_cast<float>(h)));
    if (rtWidth % 2 != 0) ++rtWidth;
    if (rtHeight % 2 != 0) ++rtHeight;
    // Fewer rows than the screen means that the picture is enlarged, which needs smoothing;
    // otherwise texels meet pixels one to one.
    rtFilter = h < hs ? engine::FilterMode::Bilinear : engine::FilterMode::Point;
    CreateRenderTexture();

    // 11. Off-screen, where only this view's cameras look.
    SetClipPos(Vertical() ? Vector3{-kOffScreenHeights * activeHeight, 0, 0}
                          : Vector3{0, -kOffScreenHeights * activeHeight, 0});

    // 12. Touches inside the window's screen rectangle go to the cells.
    touch->Sync();
    cam->Sync();
    UIPanel* rootPanel = root ? root->gameObject()->GetComponent<UIPanel>() : nullptr;
    if (rootPanel && mainCam) {
        const Corners rc = rootPanel->worldCorners();
        for (int i = 0; i < 4; ++i) {
            const Vector3 s = mainCam->WorldToScreenPoint(rc[i], ws, hs);
            // Takes the root panel's corners through the screen into the touch camera's world,
            // where the moved window can be compared with them. Without a root panel the screen's
            // own corners are used.
            mScreenPanelCorners[i] = touch->ScreenToWorldPoint({s.x, s.y, 0}, ws, hs);
        }
    } else {
        const float fw = static_cast<float>(ws), fh = static_cast<float>(hs);
        const Vector3 sc[4] = {{0, 0, 0}, {0, fh, 0}, {fw, fh, 0}, {fw, 0, 0}};
        for (int i = 0; i < 4; ++i) mScreenPanelCorners[i] = touch->ScreenToWorldPoint(sc[i], ws, hs);
    }
    const Corners cc = clip->worldCorners();
    for (int i = 0; i < 4; ++i) mClipWidgetCorners[i] = cc[i];
    ComputeRaycastRect({0, 0});

    // 13. Where the view stood, for following it when it moves.
    oriPanelWorldPos = lastWorldPos = mTrans->position();
}

// Gives the window's rectangle in screen pixels by its share of the span between the screen
// corners. With corners at -640 and 640, a window from -320 to 0 and a screen 1280 wide, x runs
// from 320 to 640. The shift moves the window in world units.
void UIScrollViewSystem::ComputeRaycastRect(Vector2 shift) {
    UICamera* ui = uiCamera.get();
    if (!ui) return;
    const Vector3& sp0 = mScreenPanelCorners[0];
    const Vector3& sp2 = mScreenPanelCorners[2];
    const float spanX = sp2.x - sp0.x, spanY = sp2.y - sp0.y;
    // No span means no scale to work with, so the earlier rectangle stays.
    if (spanX == 0 || spanY == 0) return;
    const float ws = static_cast<float>(engine::Screen::width()), hs = static_cast<float>(engine::Screen::height());
    const Vector3 c0 = mClipWidgetCorners[0], c2 = mClipWidgetCorners[2];
    // Held at 0, so a window reaching past the left or lower screen edge starts at that edge.
    ui->raycastRect[0] = std::max(0.0f, (c0.x + shift.x - sp0.x) / spanX * ws);
    ui->raycastRect[1] = std::max(0.0f, (c0.y + shift.y - sp0.y) / spanY * hs);
    ui->raycastRect[2] = std::max(0.0f, (c2.x + shift.x - sp0.x) / spanX * ws);
    ui->raycastRect[3] = std::max(0.0f, (c2.y + shift.y - sp0.y) / spanY * hs);
}

// Follows a view that was moved after set-up, so that touches still meet the cells under the
// finger.
void UIScrollViewSystem::UpdatePos() {
    Transform* touch = touchRaycastCamTrans.get();
    if (!touch || !mTrans) return;
    const Vector3 now = mTrans->position();
    if (DistSq(now, lastWorldPos) <= 1e-9f) return;
    // The touch camera rides on the view but must stay over the same place of the screen: a view
    // moved 10 to the right shifts it back by 10.
    Vector3 d = mTrans->InverseTransformPoint(lastWorldPos) - mTrans->InverseTransformPoint(now);
    d.z = 0;
    touch->set_localPosition(touch->localPosition() + d);
    // Measured from the place at set-up and not from the last step, so small errors do not build
    // up.
    ComputeRaycastRect({now.x - oriPanelWorldPos.x, now.y - oriPanelWorldPos.y});
    lastWorldPos = now;
}

void UIScrollViewSystem::CreateRenderTexture() {
    // Safe to repeat: a texture already there is kept, and before set-up there is no camera or
    // size to make one with.
    if (!mCamera || mRenderTexture || rtWidth <= 0 || rtHeight <= 0) return;
    const int aa = ResCommon::instance().OpenScrollViewTextureAntiAliasing ? 2 : 1;
    mRenderTexture = engine::RenderTexture::GetTemporary(rtWidth, rtHeight, 0, aa);
    mRenderTexture->filterMode = rtFilter;
    mCamera->targetTexture = mRenderTexture;
    // Follows the texture's shape, as its sizes were rounded and the screen's own ratio would
    // distort the cells.
    mCamera->aspect = static_cast<float>(rtWidth) / static_cast<float>(rtHeight);
    if (UITexture* tex = targetTexture.get()) tex->set_mainTexture(mRenderTexture);
}

void UIScrollViewSystem::DestroyRenderTexture(bool nextFrame) {
    if (!mRenderTexture) return;
    // Camera and widget let go of the texture first, since after its release it may be given to
    // someone else.
    if (mCamera) mCamera->targetTexture = nullptr;
    if (UITexture* tex = targetTexture.get()) tex->set_mainTexture(nullptr);
    // The task is started under the id of the UIRoot's object and not of this view, which may be
    // going away. With no UIRoot the texture is released at once.
    if (nextFrame && !UIRoot::list().empty())
        engine::Tasks::Start(ReleaseNextFrame(mRenderTexture), UIRoot::list().front()->gameObject()->GetInstanceID());
    else
        engine::RenderTexture::ReleaseTemporary(mRenderTexture);
    mRenderTexture = nullptr;
}

void UIScrollViewSystem::OpenBorderTransparent(float top, float down, float left, float right) {
    UITexture* tex = targetTexture.get();
    // Without the texture widget the call is dropped and the borders are not remembered, so it has
    // to come after set-up.
    if (!tex) return;
    mOpenBorderTransparent = true;
    mBorderTop = top;
    mBorderDown = down;
    mBorderLeft = left;
    mBorderRigth = right;
    tex->set_shader(FindShader("Unlit/CameraRenderAlphaBlend"));
    tex->InitBorderTransparent(top, down, left, right);
}

bool UIScrollViewSystem::HasSelfChangingContent() const {
    GameObject* go = gameObject();
    return go && SubtreeChangesOnItsOwn(go, true);
}

// Switches the render camera so that a resting list shows its last picture without being drawn
// again. Requests to turn it on act at once, those to turn it off after a delay.
void UIScrollViewSystem::Try2EnableCamera(bool on) {
    engine::CameraComponent* cam = mCamera.get();
    if (!rtCacheEnabled || !cam) return;
    // Only a render request looks for content that changes on its own: a
    // resting view walks nothing.
    if (on && HasSelfChangingContent()) {
        // From here on the camera stays on, because later calls return at the first test.
        rtCacheEnabled = false;
        if (!cam->enabled()) cam->set_enabled(true);
        return;
    }
    if (on) {
        if (!cam->enabled()) {
            cam->set_enabled(true);
            // The first request to turn off just clears this mark and the second one acts:
            // switched on in frame 1, with no change in frames 2 and 3, the camera goes off in
            // frame 3.
            bDelayOneFrame2TurnOff = true;
        }
    } else if (bDelayOneFrame2TurnOff) {
        bDelayOneFrame2TurnOff = false;
    } else if (cam->enabled()) {
        cam->set_enabled(false);
    }
}

void UIScrollViewSystem::Update() {
    if (!rtCacheEnabled) return;
    const UIPanel* panel = refPanel.get();
    // The frame test covers changes already dealt with: UpdateSelf may have set and cleared dirty
    // within this frame, and the texture still needs the new picture.
    const bool need = (panel && panel->bFoundDCDirtyInPanelUpdate) || bForceWakeUpCamera || ScreenSizeDirty ||
                      dirty || mShouldMove || mDragging || mChangeFrame == engine::Time::frameCount();
    if (need) {
        Try2EnableCamera(true);
        // A wake-up asked for from outside holds for one frame.
        bForceWakeUpCamera = false;
    } else {
        Try2EnableCamera(false);
    }
}

void UIScrollViewSystem::FixedUpdate() {
    // The flag is shared: the first view to get here clears it and rebuilds all enabled views, and
    // the others then find nothing to do.
    if (!ScreenSizeDirty) return;
    ScreenSizeDirty = false;
    auto& views = scrollViewList();
    for (std::size_t i = 0; i < views.size(); ++i)
        if (views[i]->enabled()) views[i]->RebuildForScreen();
}

void UIScrollViewSystem::RebuildForScreen() {
    if (!mBInit || !mClipTrans) return;
    // Has to be read while the old window exists; it is what brings the list back to the same cell
    // at the end.
    const int first = GetFirstCellIndex();
    DestroyRenderTexture();
    // Both cameras are children of the window's object, so they need no Destroy of their own.
    if (GameObject* go = mClipWidget ? mClipWidget->gameObject() : nullptr) engine::Object::Destroy(go);
    if (GameObject* go = targetTexture ? targetTexture->gameObject() : nullptr) engine::Object::Destroy(go);
    mClipWidget = nullptr;
    mClipTrans = nullptr;
    mCamera = nullptr;
    mCameraTrans = nullptr;
    uiCamera = nullptr;
    touchRaycastCam = nullptr;
    touchRaycastCamTrans = nullptr;
    targetTexture = nullptr;
    // Puts back the clipping that Init turned off, because SetUpRender takes the window's size
    // from the panel's corners.
    if (UIPanel* p = refPanel.get()) p->set_clipping(UIDrawCall::Clipping::SoftClip);
    Vector3 lp = mTrans->localPosition();
    // Without this SetUpRender would add the depth slot a second time: slot 3 would end at -600 in
    // place of -300.
    lp.z = 0;
    mTrans->set_localPosition(lp);
    for (Cell& c : mCellList) c.forceUpdate = true;
    Init();
    // Init has set a new minBounds for the new window, so the old cell positions no longer fit.
    // MoveTo applies this before it works out its target, and the forced move then lands in the
    // next update without sliding.
    needRecalCell = true;
    dirty = true;
    MoveTo(first, true);
}

}  // namespace wc

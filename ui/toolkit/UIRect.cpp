/*
 * Links a UI rect to its nearest rect above and to its root, and solves its four side anchors at
 * most once per frame when driven through UpdateRectAnchors. Enabling or starting leads to OnInit,
 * which registers the rect with its parent and fills in missing targets. ResetAnchors then
 * resolves each target to a rect or a camera, and UpdateAnchorsInternal brings parent and targets
 * up to date before the subclass places itself in OnAnchor. Lookups are cached behind flags, so a
 * change of hierarchy must go through ParentHasChanged or a disable and enable.
 */
#include "ui/toolkit/UIRect.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIRoot.h"

namespace wc {

namespace {
// Anchor offsets are whole pixels; script values are saturated.
int ui_SatAbs(float v) { return ui::FloorHalfUp(v); }
}  // namespace

using engine::Transform;
using engine::Vector3;

void UIRect::AnchorPoint::Set(Transform* t, float rel, float abs) {
    target = t;
    relative = rel;
    absolute = ui_SatAbs(abs);
}

void UIRect::AnchorPoint::Set(float rel, float abs) {
    relative = rel;
    absolute = ui_SatAbs(abs);
}

UIRect* UIRect::AnchorPoint::targetRect() const { return static_cast<UIRect*>(rect.get()); }

UIRect::UIRect() = default;

// Each side gets its own AnchorPoint, so editing the copy leaves the source alone; all four of the
// source's anchors must exist. The resolved rect and camera are dropped because they follow from
// the target, which RemapReferences may still redirect.
void UIRect::CopyRectFields(const UIRect& o) {
    anchorType = o.anchorType;
    updateAnchors = o.updateAnchors;
    auto copy = [](const std::shared_ptr<AnchorPoint>& a) { return std::make_shared<AnchorPoint>(*a); };
    leftAnchor = copy(o.leftAnchor);
    rightAnchor = copy(o.rightAnchor);
    bottomAnchor = copy(o.bottomAnchor);
    topAnchor = copy(o.topAnchor);
    for (auto* ap : {leftAnchor.get(), rightAnchor.get(), bottomAnchor.get(), topAnchor.get()}) {
        ap->rect.reset();
        ap->targetCam.reset();
    }
}

void UIRect::RemapReferences(const engine::CopyMap& map) {
    for (auto* ap : {leftAnchor.get(), rightAnchor.get(), bottomAnchor.get(), topAnchor.get()}) {
        if (Transform* t = ap->target.get()) {
            auto it = map.find(t);
            // A target outside the copied hierarchy is not in the map and stays shared with the
            // source.
            if (it != map.end()) ap->target = dynamic_cast<Transform*>(it->second);
        }
    }
}
UIRect::~UIRect() { mChildren.Destroy(); }

UIRect* UIRect::parent() {
    if (!mParentFound) {
        // Set before the search, so that finding no parent is remembered too and the climb is not
        // repeated on every call.
        mParentFound = true;
        mParent.reset();
        Transform* t = transform();
        for (Transform* p = t ? t->parent() : nullptr; p; p = p->parent()) {
            if (auto* r = p->gameObject()->GetComponent<UIRect>()) {
                mParent = static_cast<engine::Component*>(r);
                break;
            }
        }
    }
    return static_cast<UIRect*>(mParent.get());
}

UIRoot* UIRect::root() {
    // Only the topmost rect of a chain looks up and caches the root; the others ask upwards each
    // time.
    if (UIRect* p = parent()) return p->root();
    if (!mRootSet) {
        mRootSet = true;
        mRoot.reset();
        if (engine::GameObject* go = gameObject()) mRoot = static_cast<engine::Component*>(go->GetComponentInParent<UIRoot>());
    }
    return static_cast<UIRoot*>(mRoot.get());
}

void UIRect::Invalidate(bool includeChildren) {
    mChanged = true;
    if (includeChildren)
        for (int i = 0; i < mChildren.size; ++i)
            if (mChildren.buffer[i]) mChildren.buffer[i]->Invalidate(true);
}

// The base rect has no size, so all four side points fall on its position.
Corners UIRect::GetSides(Transform* relativeTo) const {
    Corners out{};
    if (const Transform* t = transform()) {
        for (auto& p : out) p = relativeTo ? relativeTo->InverseTransformPoint(t->position()) : t->position();
    }
    return out;
}

void UIRect::ParentHasChanged() {
    mParentFound = false;
    // Read before parent() runs, since that call overwrites mParent and the old parent's child
    // list could no longer be corrected.
    auto* old = static_cast<UIRect*>(mParent.get());
    UIRect* now = parent();
    if (old != now) {
        if (old) old->mChildren.Remove(this);
        if (now && !now->mChildren.Contains(this)) now->mChildren.Add(this);
        mRootSet = false;
    }
}

// Goes straight to the solve, past the once-per-frame and update-mode checks of UpdateRectAnchors.
void UIRect::UpdateAnchors() {
    if (isAnchored()) UpdateAnchorsInternal(static_cast<int>(engine::Time::frameCount()));
}

void UIRect::ResetAnchors() {
    mAnchorsCached = true;
    if (!leftAnchor) leftAnchor = std::make_shared<AnchorPoint>(0.0f);
    if (!rightAnchor) rightAnchor = std::make_shared<AnchorPoint>(1.0f);
    if (!bottomAnchor) bottomAnchor = std::make_shared<AnchorPoint>(0.0f);
    if (!topAnchor) topAnchor = std::make_shared<AnchorPoint>(1.0f);
    if (engine::GameObject* go = gameObject()) mCam = BrimTools::FindCameraForLayer(go->layer());
    for (AnchorPoint* ap : {leftAnchor.get(), bottomAnchor.get(), rightAnchor.get(), topAnchor.get()}) {
        Transform* t = ap->target.get();
        ap->rect = t ? static_cast<engine::Component*>(t->gameObject()->GetComponent<UIRect>()) : nullptr;
        // A camera is needed only for a target without a rect of its own.
        ap->targetCam = (t && !ap->rect) ? BrimTools::FindCameraForLayer(t->gameObject()->layer()) : nullptr;
    }
    // Requests one solve, which lets freshly resolved anchors through even when the mode is not
    // OnUpdate.
    mUpdateAnchors = true;
}

void UIRect::ResetAndUpdateAnchors() {
    ResetAnchors();
    UpdateAnchors();
}

// Relative and absolute values survive, so a side that is aimed again keeps its offsets.
void UIRect::ClearAnchor() {
    for (auto* ap : {&leftAnchor, &rightAnchor, &bottomAnchor, &topAnchor})
        if (*ap) {
            (*ap)->target.reset();
            (*ap)->rect.reset();
            (*ap)->targetCam.reset();
        }
}

void UIRect::UpdateRectAnchors(int frame) {
    // Must come before the mode check, because ResetAnchors raises the flag tested there.
    if (!mAnchorsCached) ResetAnchors();
    if (mUpdateFrame == frame) return;
    if (updateAnchors != AnchorUpdate::OnUpdate && !mUpdateAnchors) return;
    if (isAnchored()) UpdateAnchorsInternal(frame);
}

bool UIRect::AnchorsQuiet() {
    if (!mAnchorsCached) return false;
    if (updateAnchors != AnchorUpdate::OnUpdate && !mUpdateAnchors) return true;
    // Otherwise a solve happens only for an anchored rect.
    AnchorSeen& s = mAnchorSeen;
    const AnchorPoint* now[4] = {leftAnchor.get(), rightAnchor.get(), bottomAnchor.get(), topAnchor.get()};
    // The edit count covers all rects, so an edit elsewhere merely costs a recount here. The side
    // pointers are compared as well, to notice an AnchorPoint that was swapped for another.
    if (s.edits != AnchorTarget::edits || s.sides[0] != now[0] || s.sides[1] != now[1] || s.sides[2] != now[2] ||
        s.sides[3] != now[3]) {
        s.edits = AnchorTarget::edits;
        for (int i = 0; i < 4; ++i) s.sides[i] = now[i];
        s.anchored = isAnchored();
    }
    return !s.anchored;
}

void UIRect::UpdateAnchorsInternal(int frame) {
    // Stamped before any recursion: if A is anchored to B and B to A, B finds A already done for
    // this frame and the chain ends.
    mUpdateFrame = frame;
    mUpdateAnchors = false;
    bool parentUpdated = false;
    if (UIRect* p = parent(); p && p->mUpdateFrame != frame) {
        p->UpdateRectAnchors(frame);
        // The stamp moves only if the parent really solved, so a parent that skipped its turn does
        // not trigger OnAnchor here.
        parentUpdated = p->mUpdateFrame == frame;
    }
    bool anyTarget = false;
    for (AnchorPoint* ap : {leftAnchor.get(), bottomAnchor.get(), rightAnchor.get(), topAnchor.get()}) {
        if (!ap->target) continue;
        anyTarget = true;
        if (UIRect* r = ap->targetRect(); r && r != this && r->mUpdateFrame != frame) r->UpdateRectAnchors(frame);
    }
    if (anyTarget || parentUpdated) OnAnchor();
}

Corners UIRect::ToWorld(Corners c) const {
    if (const Transform* t = transform())
        for (auto& p : c) p = t->TransformPoint(p);
    return c;
}

// Corners run bottom-left, top-left, top-right, bottom-right. For (0,0), (0,10), (20,10), (20,0)
// the midpoints are (0,5), (10,10), (20,5), (10,0).
Corners UIRect::SidesOf(const Corners& w, Transform* relativeTo) {
    Corners s{(w[0] + w[1]) * 0.5f, (w[1] + w[2]) * 0.5f, (w[2] + w[3]) * 0.5f, (w[0] + w[3]) * 0.5f};
    if (relativeTo)
        for (auto& p : s) p = relativeTo->InverseTransformPoint(p);
    return s;
}

// A target without a rect counts as a point, so its four sides coincide and the relative value has
// no effect. Without a target the result is all zeros.
Corners UIRect::TargetSides(const AnchorPoint& ap, Transform* relativeTo) const {
    if (UIRect* r = ap.targetRect()) return r->GetSides(relativeTo);
    Corners out{};
    if (Transform* t = ap.target.get()) {
        Vector3 p = relativeTo ? relativeTo->InverseTransformPoint(t->position()) : t->position();
        for (auto& c : out) c = p;
    }
    return out;
}

void UIRect::Awake() {
    mStarted = false;
    mTrans = transform();
}

void UIRect::OnEnable() {
    WidgetActived = true;
    mUpdateFrame = -1;
    // An anchored rect in OnUpdate mode is switched to OnEnable here, so it solves once per
    // enabling instead of every frame; the branch below then requests that solve.
    if (updateAnchors == AnchorUpdate::OnUpdate && isAnchored()) updateAnchors = AnchorUpdate::OnEnable;
    if (updateAnchors == AnchorUpdate::OnEnable) {
        mAnchorsCached = false;
        mUpdateAnchors = true;
    }
    // On the first enabling Start has yet to run and will call OnInit itself; later ones need it
    // here because OnDisable dropped the parent link.
    if (mStarted) OnInit();
}

void UIRect::Start() {
    mStarted = true;
    OnInit();
    OnStart();
}

void UIRect::OnInit() {
    mRootSet = false;
    mChanged = true;
    mParentFound = false;
    if (UIRect* p = parent()) {
        if (!p->mChildren.Contains(this)) p->mChildren.Add(this);
        // Advanced needs a target on all four sides, otherwise the type falls back to None, though
        // targets already set remain. Unified aims only the empty sides at the parent. Without a
        // parent neither adjustment happens.
        if (anchorType == AnchorType::Advanced) {
            if (!leftAnchor->target || !rightAnchor->target || !bottomAnchor->target || !topAnchor->target)
                anchorType = AnchorType::None;
        } else if (anchorType == AnchorType::Unified) {
            Transform* pt = p->transform();
            for (auto* ap : {leftAnchor.get(), rightAnchor.get(), bottomAnchor.get(), topAnchor.get()})
                if (!ap->target) ap->target = pt;
        }
    }
}

void UIRect::OnDisable() {
    WidgetActived = false;
    // The parent's list holds plain pointers, so the rect must leave it before the link to the
    // parent is cleared.
    if (auto* p = static_cast<UIRect*>(mParent.get())) p->mChildren.Remove(this);
    mParent.reset();
    mRoot.reset();
    mRootSet = false;
    mParentFound = false;
}

void UIRect::OnDestroy() {
    hasBeenDestroyed = true;
    ClearAnchor();
    mChildren.Destroy();
    mParent.reset();
    mRoot.reset();
    mCam.reset();
    if (OnDestroyCallback) {
        // Moved out and cleared before the call, so the callback cannot run twice even if it leads
        // back here.
        auto cb = std::move(OnDestroyCallback);
        OnDestroyCallback = nullptr;
        cb();
    }
}

engine::GameObject* UIRect::AddChild(engine::GameObject* parent) { return BrimTools::AddChild(parent); }

// The path starts at the object itself and climbs, giving for example "Icon->Row->Panel".
std::string UIRect::PrintTransformPath(bool allPrint) {
    std::string path;
    int level = 0;
    for (Transform* t = transform(); t; t = t->parent()) {
        if (!allPrint && level >= 6) break;
        if (!path.empty()) path += "->";
        path += t->gameObject()->name();
        ++level;
    }
    transformPath = path;
    return path;
}

}  // namespace wc

/*
 * Moves objects towards a target with a spring step per frame, and brings panel content back
 * inside its clip region. A static Begin takes or adds the component, aims it and enables it;
 * Update then steps it until the remaining distance is small, snaps it to the target, reports the
 * finish and disables it. The panel code at the end measures how far content lies outside the clip
 * area and either shifts it at once or hands the corrected position to SpringPanel. Strengths pass
 * through one clamp both in Begin and on each step, since the field is public and can change
 * between frames.
 */
#include "ui/toolkit/SpringPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/time/Time.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIScrollView.h"

namespace wc {

using engine::Vector2;
using engine::Vector3;

namespace {

UIScrollView* ScrollViewAbove(const engine::Component& c) {
    engine::GameObject* go = c.gameObject();
    return go ? go->GetComponentInParent<UIScrollView>() : nullptr;
}

}  // namespace

// NaN needs its own test because comparisons with it are false, so std::clamp would hand it back.
// A strength of 0 becomes 0.1, and 5000 becomes 1000.
float ClampSpringStrength(float v, float fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, 0.1f, 1000.0f);
}

// ---- SpringPanel

SpringPanel* SpringPanel::Begin(engine::GameObject* go, Vector3 pos, float strength) {
    // Null comes back for a missing object or when no component could be added, so callers test
    // the result before using it.
    if (!go) return nullptr;
    SpringPanel* sp = go->GetComponent<SpringPanel>();
    if (!sp) sp = go->AddComponent<SpringPanel>();
    if (!sp) return nullptr;
    sp->set_target(pos);
    sp->strength = ClampSpringStrength(strength, 10);
    // A reused spring may still hold an earlier caller's callback. A new callback has to be set
    // after Begin, not before.
    sp->onFinished = nullptr;
    sp->set_enabled(true);
    return sp;
}

void SpringPanel::Start() {
    mPanel = GetComponent<UIPanel>();
    mDrag = GetComponent<UIScrollView>();
}

// Unscaled time keeps the panel moving while the game's time scale is 0.
void SpringPanel::Update() { AdvanceTowardsPosition(engine::Time::unscaledDeltaTime()); }

void SpringPanel::AdvanceTowardsPosition(float deltaTime) {
    engine::Transform* t = transform();
    if (!t) return;
    // Fetched here as well as in Start, so a direct call to this method before Start still finds
    // both components.
    if (!mPanel) mPanel = GetComponent<UIPanel>();
    if (!mDrag) mDrag = GetComponent<UIScrollView>();
    const Vector3 before = t->localPosition();
    Vector3 after = BrimMath::SpringLerp(before, mTarget, ClampSpringStrength(strength, 10), deltaTime);
    bool arrived = false;
    // The distance is squared: 0.01 means the content is within 0.1 units of the target.
    if ((after - mTarget).sqrMagnitude() < 0.01f) {
        after = mTarget;
        // Switched off before the callback runs, so a callback that enables the spring again is
        // not undone.
        set_enabled(false);
        arrived = true;
    }
    t->set_localPosition(after);
    // Measured after the snap, so the clip offset also takes up the last jump. If the content goes
    // from y 0 to y 5, the clip offset's y drops by 5.
    const Vector3 moved = after - before;
    if (auto* panel = static_cast<UIPanel*>(mPanel.get())) {
        Vector2 co = panel->clipOffset();
        panel->set_clipOffset({co.x - moved.x, co.y - moved.y});
    }
    if (auto* sv = static_cast<UIScrollView*>(mDrag.get())) sv->UpdateScrollbars(false);
    if (arrived && onFinished) {
        // Saved and restored so that a finish callback nested in another one leaves the outer
        // spring as current.
        SpringPanel* before_ = current;
        current = this;
        onFinished();
        current = before_;
    }
}

// ---- SpringPosition

SpringPosition* SpringPosition::Begin(engine::GameObject* go, Vector3 pos, float strength) {
    if (!go) return nullptr;
    SpringPosition* sp = go->GetComponent<SpringPosition>();
    if (!sp) sp = go->AddComponent<SpringPosition>();
    if (!sp) return nullptr;
    sp->target = pos;
    sp->strength = ClampSpringStrength(strength, 10);
    sp->onFinished = nullptr;
    // Only a spring that was off measures a new arrival threshold; one already running keeps the
    // threshold it has.
    if (!sp->enabled()) {
        sp->mThreshold = 0;
        sp->set_enabled(true);
    }
    return sp;
}

void SpringPosition::Start() {
    if (updateScrollView) mSv = engine::Ref<engine::Component>(ScrollViewAbove(*this));
}

void SpringPosition::Update() {
    engine::Transform* t = transform();
    if (!t) return;
    const float delta = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    const float s = ClampSpringStrength(strength, 10);
    // The arrival threshold is a share of the squared starting distance. In local space a distance
    // of 100 gives 10000 * 0.00001 = 0.1, so the spring arrives within about 0.32 units; in world
    // space the same distance gives 10, or about 3.2 units.
    const float factor = worldSpace ? 0.001f : 0.00001f;
    Vector3 pos = worldSpace ? t->position() : t->localPosition();
    // Zero means not measured yet. An object already at its target measures 0 again, which the >=
    // test below accepts as arrived.
    if (mThreshold == 0) mThreshold = (target - pos).sqrMagnitude() * factor;
    pos = BrimMath::SpringLerp(pos, target, s, delta);
    const bool arrived = mThreshold >= (target - pos).sqrMagnitude();
    if (arrived) pos = target;
    if (worldSpace) t->set_position(pos);
    else t->set_localPosition(pos);
    if (arrived) {
        NotifyListeners();
        set_enabled(false);
    }
    if (updateScrollView) {
        // Looked up again while the reference is empty, which also covers updateScrollView being
        // set after Start.
        if (!mSv) mSv = engine::Ref<engine::Component>(ScrollViewAbove(*this));
        if (auto* sv = static_cast<UIScrollView*>(mSv.get())) sv->UpdateScrollbars(true);
    }
}

void SpringPosition::NotifyListeners() {
    SpringPosition* before = current;
    current = this;
    if (onFinished) onFinished();
    // The receiver is read after onFinished has run, so a change the callback makes to it takes
    // effect here.
    if (engine::GameObject* r = eventReceiver.get(); r && !callWhenFinished.empty())
        r->SendMessage(callWhenFinished, engine::Ref<engine::Object>(this));
    current = before;
}

}  // namespace wc

// ---- UIPanel's constraining (it springs through SpringPanel)

namespace wc {

// The clip region in the panel's space, less the soft edge when content is
// kept clear of it.
void UIPanel::ConstrainArea(Vector2& minArea, Vector2& maxArea) const {
    // x and y are the centre, z and w the full size. A region of (0, 0, 300, 200) gives (-150,
    // -100) to (150, 100); a softness of (4, 4) narrows that to (-146, -96) to (146, 96).
    const engine::Vector4 cr = finalClipRegion();
    const float ox = cr.z * 0.5f, oy = cr.w * 0.5f;
    minArea = {cr.x - ox, cr.y - oy};
    maxArea = {cr.x + ox, cr.y + oy};
    if (softBorderPadding && mClipping == UIDrawCall::Clipping::SoftClip) {
        minArea.x += mClipSoftness.x, minArea.y += mClipSoftness.y;
        maxArea.x -= mClipSoftness.x, maxArea.y -= mClipSoftness.y;
    }
}

Vector3 UIPanel::CalculateConstrainOffset(Vector2 min, Vector2 max) const {
    Vector2 minArea, maxArea;
    ConstrainArea(minArea, maxArea);
    Vector2 o = BrimMath::ConstrainRect(min, max, minArea, maxArea);
    // z stays 0, so constraining never changes the content's depth.
    return {o.x, o.y, 0};
}

engine::Bounds UIPanel::GetBoundingBox() const {
    Vector2 mn, mx;
    ConstrainArea(mn, mx);
    return {{(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, 0}, {(mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f, 0}};
}

bool UIPanel::ConstrainTargetToBounds(engine::Transform* target, const engine::Bounds& b, bool immediate) {
    if (!target) return false;
    const Vector3 mn = b.min(), mx = b.max();
    Vector3 offset = CalculateConstrainOffset({mn.x, mn.y}, {mx.x, mx.y});
    // A zero offset means nothing has to move, and false tells the caller so.
    if (offset.sqrMagnitude() <= 0) return false;
    if (immediate) {
        target->set_localPosition(target->localPosition() + offset);
        if (auto* sv = target->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
    } else {
        // Scrollbars are not updated here because the spring does that on each step. Begin also
        // drops a finish callback left on the target's spring.
        SpringPanel::Begin(target->gameObject(), target->localPosition() + offset, 13);
    }
    return true;
}

bool UIPanel::ConstrainTargetToBounds(engine::Transform* target, bool immediate) {
    if (!target) return false;
    // Measured relative to the panel's own transform, the same space the clip area is in.
    engine::Bounds b = BrimMath::CalculateRelativeWidgetBounds(cachedTransform(), target);
    return ConstrainTargetToBounds(target, b, immediate);
}

}  // namespace wc

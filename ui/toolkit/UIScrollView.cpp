/*
 * Turns presses, drags and wheel input into movement of a panel's content. Press fixes the drag
 * plane and start point, Drag moves the content along that plane and builds up mMomentum, and
 * Scroll collects wheel input in mScroll. Step then runs once per late update, spends both as
 * movement and reports when the content comes to rest. Movement ends in MoveRelative or
 * SetDragAmount, which keep the object's position and the panel's clip offset in step. Content
 * bounds are cached behind mCalculatedBounds, and mShouldMove gates both Drag and the moving part
 * of Step.
 */
#include "ui/toolkit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/CameraComponent.h"
#include "engine/time/Time.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/SpringPanel.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UICenterOnChild.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIProgressBar.h"

namespace wc {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// Marks that no touch owns the drag; it must equal the initial value of mDragID in the header.
constexpr int kNoDrag = -10;

// Zero counts as positive.
float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::vector<UIScrollView*>& UIScrollView::list() {
    static std::vector<UIScrollView*> l;
    return l;
}

// Copies the settings and bar references only. The callbacks, centerOnChild and all running state
// keep their defaults, so a copy starts at rest and enters list() through its own OnEnable.
UIScrollView::UIScrollView(const UIScrollView& o)
    : engine::Cloneable<UIScrollView, engine::Behaviour>(o),
      movement(o.movement),
      dragEffect(o.dragEffect),
      restrictWithinPanel(o.restrictWithinPanel),
      disableDragIfFits(o.disableDragIfFits),
      smoothDragStart(o.smoothDragStart),
      iOSDragEmulation(o.iOSDragEmulation),
      scrollWheelFactor(o.scrollWheelFactor),
      momentumAmount(o.momentumAmount),
      dampenStrength(o.dampenStrength),
      horizontalScrollBar(o.horizontalScrollBar),
      verticalScrollBar(o.verticalScrollBar),
      showScrollBars(o.showScrollBars),
      customMovement(o.customMovement),
      contentPivot(o.contentPivot) {}

// list() holds raw pointers, so a view destroyed while still listed has to take itself out.
UIScrollView::~UIScrollView() {
    if (mListed) {
        auto& l = list();
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

UIPanel* UIScrollView::panel() {
    if (!mPanel) mPanel = GetComponent<UIPanel>();
    return static_cast<UIPanel*>(mPanel.get());
}

void UIScrollView::Awake() {
    mTrans = transform();
    panel();
}

void UIScrollView::OnEnable() {
    if (!mListed) {
        list().push_back(this);
        mListed = true;
    }
    // The enable that comes before Start skips the bars; Start updates them itself.
    if (mStarted) UpdateScrollbars(true);
}

void UIScrollView::OnDisable() {
    auto& l = list();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    mListed = false;
}

void UIScrollView::Start() {
    mStarted = true;
    UpdateScrollbars(true);
}

// A momentum with a NaN or infinite part becomes zero. Setting mShouldMove wakes Step, which
// otherwise returns early when the view is at rest.
void UIScrollView::set_currentMomentum(Vector3 m) {
    mMomentum = Finite(m) ? m : Vector3{};
    mShouldMove = true;
}

const engine::Bounds& UIScrollView::bounds() {
    if (!mCalculatedBounds) {
        // The flag is set before the calculation, so a nested call returns the previous bounds
        // instead of recursing.
        mCalculatedBounds = true;
        if (!mTrans) mTrans = transform();
        mBounds = BrimMath::CalculateRelativeWidgetBounds(mTrans, mTrans);
    }
    return mBounds;
}

bool UIScrollView::canMoveHorizontally() const {
    return movement == Movement::Horizontal || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.x != 0);
}

bool UIScrollView::canMoveVertically() const {
    return movement == Movement::Vertical || movement == Movement::Unrestricted ||
           (movement == Movement::Custom && customMovement.y != 0);
}

// Compares the content with the visible area, which soft clipping narrows by the softness on each
// side. With a clip centre of 0, a width of 200 and a softness of 10, the area runs from -90 to
// 90, so content from -90 to 95 may move. The 0.001 margin keeps rounding noise from counting as
// overflow.
bool UIScrollView::shouldMove() {
    if (!disableDragIfFits) return true;
    UIPanel* p = panel();
    if (!p) return true;
    Vector4 clip = p->finalClipRegion();
    const engine::Bounds& b = bounds();
    float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
    if (p->clipping() == UIDrawCall::Clipping::SoftClip) {
        hx -= p->clipSoftness().x;
        hy -= p->clipSoftness().y;
    }
    const Vector3 mn = b.min(), mx = b.max();
    if (canMoveHorizontally() && (mn.x + 0.001f < clip.x - hx || mx.x - 0.001f > clip.x + hx)) return true;
    if (canMoveVertically() && (mn.y + 0.001f < clip.y - hy || mx.y - 0.001f > clip.y + hy)) return true;
    return false;
}

// Pulls the content back by the offset the panel asks for, on the permitted axes, and ignores
// corrections under 0.1. Returns true when a correction was needed, even if the spring has only
// just been started and the content is still outside.
bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical) {
    UIPanel* p = panel();
    if (!p || !mTrans) return false;
    const engine::Bounds& b = bounds();
    const Vector3 mn = b.min(), mx = b.max();
    Vector3 c = p->CalculateConstrainOffset({mn.x, mn.y}, {mx.x, mx.y});
    if (!horizontal || std::abs(c.x) < 0.1f) c.x = 0;
    if (!vertical || std::abs(c.y) < 0.1f) c.y = 0;
    c.z = 0;
    if (c.x == 0 && c.y == 0) return false;
    if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
        Vector3 pos = mTrans->localPosition() + c;
        // The spring target is rounded so that the content comes to rest on whole units.
        pos.x = ui::RoundHalfEven(pos.x);
        pos.y = ui::RoundHalfEven(pos.y);
        SpringPanel::Begin(gameObject(), pos, 13);
    } else {
        MoveRelative(c);
        // Momentum ends only on a corrected axis; the other axis keeps gliding.
        if (std::abs(c.x) > 0.01f) mMomentum.x = 0;
        if (std::abs(c.y) > 0.01f) mMomentum.y = 0;
        mScroll = 0;
    }
    return true;
}

void UIScrollView::DisableSpring() {
    if (auto* sp = GetComponent<SpringPanel>()) sp->set_enabled(false);
}

void UIScrollView::UpdatePosition() {
    mCalculatedBounds = false;
    UpdateScrollbars(true);
}

// The object moves by the given amount and the clip offset by its opposite, so the visible window
// stays put while the content slides: a move of 30 on x takes the position from 0 to 30 and the
// offset from 0 to -30. Changing one without the other would shift the window itself.
void UIScrollView::MoveRelative(Vector3 relative) {
    UIPanel* p = panel();
    if (!mTrans || !p || !Finite(relative)) return;
    mTrans->set_localPosition(mTrans->localPosition() + relative);
    Vector2 co = p->clipOffset();
    p->set_clipOffset({co.x - relative.x, co.y - relative.y});
    UpdateScrollbars(false);
}

void UIScrollView::MoveAbsolute(Vector3 absolute) {
    if (!mTrans) return;
    // Converting the world origin as well and subtracting it cancels the translation, which leaves
    // a pure offset in local space.
    Vector3 a = mTrans->InverseTransformPoint(absolute);
    Vector3 b = mTrans->InverseTransformPoint(Vector3{});
    MoveRelative(a - b);
}

// The first call moves the object together with the clip offset; the second writes the same clip
// offset and refreshes the bars. SetDragAmount counts y from the top, hence 1 - pv.y: a pivot
// offset of (0, 1) gives the amount (0, 0), the top left.
void UIScrollView::ResetPosition() {
    GameObject* go = gameObject();
    if (!enabled() || !go || !go->activeInHierarchy()) return;
    mCalculatedBounds = false;
    Vector2 pv = BrimMath::GetPivotOffset(contentPivot);
    SetDragAmount(pv.x, 1 - pv.y, false);
    SetDragAmount(pv.x, 1 - pv.y, true);
}

// Places the view at a fraction of the scroll range, with x from the left and y from the top. For
// content from 0 to 1000 and a view of 200 without softness, the clip centre can run from 100 to
// 900, so x = 0.5 puts it at 500. Content without width or height is left alone.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    UIPanel* p = panel();
    if (!p || !mTrans || !std::isfinite(x) || !std::isfinite(y)) return;
    DisableSpring();
    const engine::Bounds& b = bounds();
    const Vector3 mn = b.min(), mx = b.max();
    if (mn.x == mx.x || mn.y == mx.y) return;
    Vector4 clip = p->finalClipRegion();
    const float hx = clip.z * 0.5f, hy = clip.w * 0.5f;
    float left = mn.x + hx, right = mx.x - hx, bottom = mn.y + hy, top = mx.y - hy;
    if (p->clipping() == UIDrawCall::Clipping::SoftClip) {
        // Softness widens the range so that the content's edge can reach the inner end of the soft
        // border: with a softness of 10 the example's left limit becomes 90.
        left -= p->clipSoftness().x, right += p->clipSoftness().x;
        bottom -= p->clipSoftness().y, top += p->clipSoftness().y;
    }
    const float fx = movement == Movement::Custom ? customMovement.x : 1.0f;
    const float fy = movement == Movement::Custom ? customMovement.y : 1.0f;
    const float ox = left + (right - left) * x;
    const float oy = top + (bottom - top) * y;
    // Here the object moves against the clip centre: from 100 to 500 the position changes by -400
    // and the clip offset by +400. With updateScrollbars set, only the clip offset is written.
    if (!updateScrollbars) {
        Vector3 pos = mTrans->localPosition();
        if (canMoveHorizontally()) pos.x += (clip.x - ox) * fx;
        if (canMoveVertically()) pos.y += (clip.y - oy) * fy;
        mTrans->set_localPosition(pos);
    }
    if (canMoveHorizontally()) clip.x = ox;
    if (canMoveVertically()) clip.y = oy;
    Vector4 cr = p->baseClipRegion();
    p->set_clipOffset({clip.x - cr.x, clip.y - cr.y});
    // During a drag the cached bounds and mShouldMove are kept.
    if (updateScrollbars) UpdateScrollbars(mDragID == kNoDrag);
}

// contentMin is the length hidden before the view. With 200 hidden, content of 1000 and a view of
// 200, the value is 200 / 800 = 0.25 and the bar size 200 / 1000 = 0.2.
void UIScrollView::UpdateBar(UIProgressBar* bar, float contentMin, float contentSize, float viewSize, bool inverted) {
    if (!bar) return;
    float value = 0, size = 1;
    if (contentSize > viewSize && viewSize > 0) {
        value = std::clamp(contentMin / (contentSize - viewSize), 0.0f, 1.0f);
        size = viewSize / contentSize;
    }
    if (inverted) value = 1 - value;
    // Content that fits reads 0 even when inverted, which would otherwise have turned it into 1.
    if (contentSize <= viewSize) value = 0;
    bar->set_value(value);
    if (auto* sb = dynamic_cast<UIScrollBar*>(bar)) sb->set_barSize(size);
}

void UIScrollView::UpdateScrollbars(bool recalculateBounds) {
    UIPanel* p = panel();
    if (!p) return;
    auto* hb = static_cast<UIProgressBar*>(horizontalScrollBar.get());
    auto* vb = static_cast<UIProgressBar*>(verticalScrollBar.get());
    if (!hb && !vb) {
        // Without bars there is nothing to draw, but the request to recalculate still has to drop
        // the cached bounds.
        if (recalculateBounds) mCalculatedBounds = false;
        return;
    }
    if (recalculateBounds) {
        mCalculatedBounds = false;
        mShouldMove = shouldMove();
    }
    const engine::Bounds& b = bounds();
    const Vector3 mn = b.min(), mx = b.max();
    const Vector4 clip = p->finalClipRegion();
    // Half the view length, taken from an even whole number: 201 becomes 200 and gives 100, or 90
    // with a softness of 10.
    auto half = [&](float viewSize, float softness) {
        int v = ui::RoundToInt(viewSize);
        if (v & 1) v -= 1;
        float h = ui::RoundHalfEven(v * 0.5f);
        if (p->clipping() == UIDrawCall::Clipping::SoftClip) h -= softness;
        return h;
    };
    if (hb && mx.x > mn.x) {
        float h = half(clip.z, p->clipSoftness().x);
        UpdateBar(hb, (clip.x - h) - mn.x, mx.x - mn.x, h * 2, false);
    }
    if (vb && mx.y > mn.y) {
        float h = half(clip.w, p->clipSoftness().y);
        // A vertical bar reads from the top.
        UpdateBar(vb, mx.y - (clip.y + h), mx.y - mn.y, h * 2, false);
    }
}

void UIScrollView::Press(bool pressed) {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    if (smoothDragStart && pressed) {
        mDragStarted = false;
        mDragStartOffset = {};
    }
    GameObject* go = gameObject();
    if (!enabled() || !go || !go->activeInHierarchy()) return;
    // The touch is released before the early return below, so a drag ends even if the content has
    // come to fit meanwhile.
    if (!pressed && mDragID == UICamera::currentTouchID) mDragID = kNoDrag;
    mCalculatedBounds = false;
    mShouldMove = shouldMove();
    if (!mShouldMove) return;
    mPressed = pressed;
    UIPanel* p = panel();
    if (pressed) {
        mMomentum = {};
        mScroll = 0;
        DisableSpring();
        // The drag plane passes through the point of the press and faces along the object's own z
        // axis. Drag measures all its offsets on this plane, so it relies on a press having come
        // first.
        mLastPos = UICamera::lastWorldPosition;
        mPlanePoint = mLastPos;
        mPlaneNormal = mTrans->rotation() * Vector3{0, 0, -1};
        if (p) {
            Vector2 co = p->clipOffset();
            // Clip offset and position are both snapped to whole units. Rounding halves to even is
            // symmetric, so 10.5 and -10.5 become 10 and -10 and still cancel.
            p->set_clipOffset({ui::RoundHalfEven(co.x), ui::RoundHalfEven(co.y)});
        }
        Vector3 v = mTrans->localPosition();
        mTrans->set_localPosition({ui::RoundHalfEven(v.x), ui::RoundHalfEven(v.y), v.z});
        // Without a smooth start the drag counts as begun at the press; otherwise the first Drag
        // call begins it.
        if (!smoothDragStart) {
            mDragStarted = true;
            mDragStartOffset = {};
            if (onDragStarted) onDragStarted();
        }
        return;
    }
    // An enabled UICenterOnChild chooses the resting place, so the spring-back below is skipped.
    auto* center = static_cast<UICenterOnChild*>(centerOnChild.get());
    if (center && center->enabled()) {
        center->Recenter();
        return;
    }
    // Only DragEffect::None asks for an instant correction, but Momentum gets one as well, because
    // RestrictWithinBounds springs for MomentumAndSpring alone.
    if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None)
        RestrictWithinBounds(dragEffect == DragEffect::None, canMoveHorizontally(), canMoveVertically());
    if (mDragStarted && onDragFinished) onDragFinished();
    if (!mShouldMove && onStoppedMoving) onStoppedMoving();
}

void UIScrollView::Drag() {
    if (UICamera::currentScheme() == UICamera::ControlScheme::Controller) return;
    GameObject* go = gameObject();
    UICamera::MouseOrTouch* touch = UICamera::currentTouch;
    if (!enabled() || !go || !go->activeInHierarchy() || !mShouldMove || !touch || !mTrans) return;
    if (mDragID == kNoDrag) mDragID = UICamera::currentTouchID;
    touch->clickNotification = UICamera::ClickNotification::BasedOnDelta;
    if (smoothDragStart && !mDragStarted) {
        mDragStarted = true;
        // The distance travelled before the drag began is subtracted from every later position, so
        // the content does not jump. If the touch has already moved 12 pixels, the content starts
        // from where it was pressed.
        mDragStartOffset = touch->totalDelta;
        if (onDragStarted) onDragStarted();
    }
    Vector2 screen = smoothDragStart ? touch->pos - mDragStartOffset : touch->pos;
    Vector3 hit;
    if (!CastOntoPlane(UICamera::currentCamera, screen, mPlanePoint, mPlaneNormal, hit)) return;
    Vector3 offset = hit - mLastPos;
    mLastPos = hit;
    if (offset.x != 0 || offset.y != 0 || offset.z != 0) {
        // The axes are filtered in the object's local space, so a rotated view still scrolls along
        // its own axes; the result goes back to world space for MoveAbsolute.
        offset = mTrans->InverseTransformDirection(offset);
        switch (movement) {
            case Movement::Horizontal: offset.y = 0, offset.z = 0; break;
            case Movement::Vertical: offset.x = 0, offset.z = 0; break;
            case Movement::Unrestricted: offset.z = 0; break;
            case Movement::Custom:
                offset.x *= customMovement.x, offset.y *= customMovement.y, offset.z = 0;
                break;
        }
        offset = mTrans->TransformDirection(offset);
    }
    const float gain = std::isfinite(momentumAmount) ? std::clamp(momentumAmount, 0.0f, kMaxMomentum) : 35.0f;
    if (dragEffect == DragEffect::None) {
        mMomentum = {};
    } else {
        // Each call adds 0.67 of offset * 0.01 * gain: with a gain of 35, an offset of 1 adds
        // about 0.23 to the momentum.
        Vector3 goal = mMomentum + offset * (0.01f * gain);
        mMomentum = mMomentum + (goal - mMomentum) * 0.67f;
    }
    UIPanel* p = panel();
    if (!iOSDragEmulation || dragEffect != DragEffect::MomentumAndSpring || !p) {
        MoveAbsolute(offset);
    } else {
        const engine::Bounds& b = bounds();
        const Vector3 mn = b.min(), mx = b.max();
        Vector3 c = p->CalculateConstrainOffset({mn.x, mn.y}, {mx.x, mx.y});
        // Once the content is more than one unit past its limits, drag and momentum are halved,
        // which gives the resistance at the edge.
        if (c.magnitude() > 1) {
            MoveAbsolute(offset * 0.5f);
            mMomentum = mMomentum * 0.5f;
        } else {
            MoveAbsolute(offset);
        }
    }
    mCalculatedBounds = false;
    // The spring mode may overshoot until the release; the other modes are held inside the clip
    // region during the drag.
    if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None &&
        dragEffect != DragEffect::MomentumAndSpring)
        RestrictWithinBounds(true, canMoveHorizontally(), canMoveVertically());
}

void UIScrollView::Scroll(float delta) {
    GameObject* go = gameObject();
    if (!enabled() || !go || !go->activeInHierarchy() || scrollWheelFactor == 0 || !std::isfinite(delta)) return;
    if (!std::isfinite(scrollWheelFactor)) return;
    DisableSpring();
    mShouldMove = mShouldMove || shouldMove();
    // Turning the wheel the other way drops what is left of the old direction, so the content
    // reverses at once.
    if (Sign(mScroll) != Sign(delta)) mScroll = 0;
    mScroll += delta * scrollWheelFactor;
}

void UIScrollView::FadeBars(float delta) {
    auto* hb = static_cast<UIProgressBar*>(horizontalScrollBar.get());
    auto* vb = static_cast<UIProgressBar*>(verticalScrollBar.get());
    if (showScrollBars == ShowCondition::Always || (!hb && !vb)) return;
    bool vertical = false, horizontal = false;
    // WhenDragging shows the bars while a touch owns the drag or the momentum's length exceeds
    // 0.1, the root of 0.01.
    if (showScrollBars != ShowCondition::WhenDragging || mDragID != kNoDrag || mMomentum.sqrMagnitude() > 0.01f) {
        bool move = shouldMove();
        vertical = move && canMoveVertically();
        horizontal = move && canMoveHorizontally();
    }
    auto fade = [&](UIProgressBar* bar, bool show) {
        if (!bar) return;
        // A full fade in takes a sixth of a second, a fade out a third.
        float a = bar->alpha() + (show ? delta * 6 : -delta * 3);
        a = std::clamp(a, 0.0f, 1.0f);
        if (bar->alpha() != a) bar->set_alpha(a);
    };
    fade(vb, vertical);
    fade(hb, horizontal);
}

// Unscaled time keeps scrolling alive when the game's time scale is zero.
void UIScrollView::LateUpdate() { Step(engine::Time::unscaledDeltaTime()); }

void UIScrollView::Step(float delta) {
    // Fading comes before the early return, since bars still have to fade out after the content
    // has stopped.
    FadeBars(delta);
    if (!mShouldMove || !mTrans) return;
    if (mPressed) {
        mScroll = 0;
        // The returned offset is dropped because Drag does the moving. The momentum still decays,
        // so holding the touch still before letting go weakens the glide.
        BrimMath::SpringDampen(mMomentum, 9, delta);
        return;
    }
    if (mMomentum.sqrMagnitude() > 0.0001f || mScroll != 0) {
        const float s = mScroll * 0.05f;
        Vector3 wheel;
        switch (movement) {
            case Movement::Horizontal: wheel = {s, 0, 0}; break;
            case Movement::Vertical: wheel = {0, s, 0}; break;
            case Movement::Unrestricted: wheel = {s, s, 0}; break;
            case Movement::Custom: wheel = {s * customMovement.x, s * customMovement.y, 0}; break;
        }
        // The wheel feeds the momentum with its sign reversed, while mScroll itself decays towards
        // zero over the following steps.
        mMomentum = mMomentum - mTrans->TransformDirection(wheel);
        mScroll = BrimMath::SpringLerp(mScroll, 0.0f, 20.0f, delta);
        if (std::abs(mScroll) < 0.0001f) mScroll = 0;
        const float damp = std::isfinite(dampenStrength) ? std::clamp(dampenStrength, 0.1f, 999.0f) : 9.0f;
        Vector3 offset = BrimMath::SpringDampen(mMomentum, damp, delta);
        MoveAbsolute(offset);
        mCalculatedBounds = false;
        UIPanel* p = panel();
        if (restrictWithinPanel && p && p->clipping() != UIDrawCall::Clipping::None) {
            auto* center = static_cast<UICenterOnChild*>(centerOnChild.get());
            if (center && center->enabled() && center->gameObject()->activeInHierarchy()) {
                // With a page threshold the glide stops at once; without one the view recentres on
                // each step of the glide.
                if (center->nextPageThreshold != 0) {
                    mMomentum = {};
                    mScroll = 0;
                } else {
                    center->Recenter();
                }
            } else {
                RestrictWithinBounds(false, canMoveHorizontally(), canMoveVertically());
            }
        }
        if (onMomentumMove) onMomentumMove();
        return;
    }
    mScroll = 0;
    mMomentum = {};
    // A running spring still moves the content, so the stop is reported only after SpringPanel is
    // disabled.
    if (auto* sp = GetComponent<SpringPanel>(); sp && sp->enabled()) return;
    // Clearing the flag makes onStoppedMoving fire once per movement; Press, Scroll or
    // set_currentMomentum can set it again.
    mShouldMove = false;
    if (onStoppedMoving) onStoppedMoving();
}

}  // namespace wc

/*
 * Turns touch movement into movement of the target across a plane fixed at press time. OnPress
 * claims one touch and sets the plane, OnDrag intersects the touch's ray with it and passes the
 * difference between hits to Move, and LateUpdate continues the motion from the collected momentum
 * after release. OnPress must come first, since OnDrag ignores touches that did not start the
 * press. mTargetPos holds the intended world position, and mBounds the content's extent in panel
 * space.
 */
#include "ui/toolkit/UIDragObject.h"

#include <cmath>

#include "engine/core/Messages.h"
#include "engine/render/Screen.h"
#include "engine/time/Time.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPanel.h"
#include "ui/toolkit/UIRect.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/SpringPanel.h"

namespace wc {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

void UIDragObject::RegisterMessages() {
    using engine::Messages;
    Messages::Register<UIDragObject>("OnPress", &UIDragObject::OnPress);
    Messages::Register<UIDragObject>("OnDrag", &UIDragObject::OnDragEvent);
    Messages::Register<UIDragObject>("OnScroll", &UIDragObject::OnScroll);
}

UIPanel* UIDragObject::panel() const { return static_cast<UIPanel*>(panelRegion.get()); }

bool UIDragObject::Usable() const {
    engine::GameObject* go = gameObject();
    return enabled() && go && go->activeInHierarchy() && target;
}

void UIDragObject::OnEnable() {
    // Converts the factor once and zeroes it, so later enables keep scrollMomentum: scale (1,1,0)
    // with factor 2 becomes (2,2,0).
    if (scrollWheelFactor != 0) {
        scrollMomentum = scale * scrollWheelFactor;
        scrollWheelFactor = 0;
    }
    if (!contentRect && target) contentRect = target->gameObject()->GetComponent<UIRect>();
    mTargetPos = target ? target->position() : Vector3{};
}

void UIDragObject::OnDisable() { mStarted = false; }

// The search starts at the target's parent. If it finds no panel, the restriction is switched off,
// as there is nothing to hold the target in.
void UIDragObject::FindPanel() {
    panelRegion = target ? UIPanel::Find(target->parent()) : nullptr;
    if (!panelRegion) restrictWithinPanel = false;
}

void UIDragObject::UpdateBounds() {
    UIPanel* p = panel();
    if (!p) return;
    if (auto* rect = static_cast<UIRect*>(contentRect.get())) {
        Corners c = rect->worldCorners();
        Vector3 mn = p->transform()->InverseTransformPoint(c[0]), mx = mn;
        // Taking the minimum and maximum over the corners also covers content rotated against the
        // panel. Bounds take a centre and half size: x from -100 to 300 becomes 100 and 200.
        for (const Vector3& w : c) {
            const Vector3 v = p->transform()->InverseTransformPoint(w);
            mn = {std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z)};
            mx = {std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z)};
        }
        mBounds = {(mn + mx) * 0.5f, (mx - mn) * 0.5f};
    } else {
        mBounds = BrimMath::CalculateRelativeWidgetBounds(p->transform(), target.get());
    }
}

void UIDragObject::OnPress(bool pressed) {
    const float ts = engine::Time::timeScale();
    if (UICamera::currentTouchID == -2 || UICamera::currentTouchID == -3) return;
    // A time scale of 0.005 blocks the event, but exactly 0 lets it through, so dragging still
    // works in a full pause.
    if (ts < 0.01f && ts != 0) return;
    if (!Usable()) return;
    if (pressed) {
        // A second finger cannot take over a running drag.
        if (mPressed) return;
        mTouchID = UICamera::currentTouchID;
        mPressed = true;
        mStarted = false;
        CancelMovement();
        // FindPanel may clear restrictWithinPanel, which is why the flag is tested again before
        // measuring.
        if (restrictWithinPanel && !panelRegion) FindPanel();
        if (restrictWithinPanel) UpdateBounds();
        CancelSpring();
        // The drag plane faces along the panel's axis, or the event camera's without a panel, and
        // passes through the last touched world point.
        engine::Transform* t = panel() ? panel()->transform()
                                       : (UICamera::current ? UICamera::current->transform() : nullptr);
        const engine::Quaternion rot = t ? t->rotation() : engine::Quaternion{};
        mPlaneNormal = rot * Vector3{0, 0, -1};
        mPlanePoint = UICamera::lastWorldPosition;
    } else if (mPressed && mTouchID == UICamera::currentTouchID) {
        mPressed = false;
        if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring) {
            if (panel() && panel()->ConstrainTargetToBounds(target.get(), mBounds, false)) CancelMovement();
        }
    }
}

void UIDragObject::OnDragEvent() { OnDrag(UICamera::currentTouch ? UICamera::currentTouch->delta : Vector2{}); }

// The delta argument is ignored; the movement comes from the touch position, so it follows the
// pointer under perspective cameras too.
void UIDragObject::OnDrag(Vector2) {
    if (!mPressed || mTouchID != UICamera::currentTouchID || !Usable()) return;
    UICamera::MouseOrTouch* touch = UICamera::currentTouch;
    engine::CameraComponent* cam = UICamera::currentCamera;
    if (!touch || !cam) return;
    touch->clickNotification = UICamera::ClickNotification::BasedOnDelta;
    const int sw = engine::Screen::width(), sh = engine::Screen::height();
    const Vector3 a = cam->ScreenToWorldPoint({touch->pos.x, touch->pos.y, cam->nearClipPlane}, sw, sh);
    const Vector3 b = cam->ScreenToWorldPoint({touch->pos.x, touch->pos.y, cam->farClipPlane}, sw, sh);
    const Vector3 dir = (b - a).normalized();
    const float denom = Vector3::Dot(dir, mPlaneNormal);
    // A ray parallel to the plane never meets it, and the division below would blow up.
    if (std::fabs(denom) < 1e-6f) return;
    // With a at z -10, the plane at z 0, normal (0,0,-1) and direction (0,0,1), this is -10 / -1 =
    // 10. The next test rejects hits behind the start as well as NaN.
    const float dist = Vector3::Dot(mPlanePoint - a, mPlaneNormal) / denom;
    if (!(dist > 0) && !(dist == 0)) return;
    const Vector3 p = a + dir * dist;
    Vector3 offset = p - mLastPos;
    mLastPos = p;
    // On the first drag step mLastPos is left from an earlier drag, so its offset is discarded to
    // avoid a jump.
    if (!mStarted) {
        mStarted = true;
        offset = {};
    }
    if (offset.x != 0 || offset.y != 0) {
        // The scale works along the target's own axes; the default z of 0 removes movement in
        // depth.
        offset = target->InverseTransformDirection(offset);
        offset = Vector3::Scale(offset, scale);
        offset = target->TransformDirection(offset);
    }
    // With momentumAmount 35, an offset of 10 adds 10 * 0.35 * 0.67 = 2.345.
    if (dragEffect != DragEffect::None) mMomentum = mMomentum + offset * (0.01f * momentumAmount) * 0.67f;
    const Vector3 before = target->localPosition();
    Move(offset);
    if (restrictWithinPanel) {
        // Shifts the stored bounds by the move that really happened, rounding included, instead of
        // measuring again.
        mBounds.center = mBounds.center + (target->localPosition() - before);
        // MomentumAndSpring may be pulled past the edge here and is constrained on release; the
        // other effects are held during the drag.
        if (dragEffect != DragEffect::MomentumAndSpring && panel() &&
            panel()->ConstrainTargetToBounds(target.get(), mBounds, true))
            CancelMovement();
    }
}

void UIDragObject::Move(Vector3 worldDelta) {
    if (UIPanel* p = panel()) {
        // The sum stays unrounded while the target is shown at whole local x and y. At unit scale,
        // steps of 0.4 sum to 0.4, 0.8, 1.2 and show 0, 1, 1; adding to the rounded position would
        // never leave 0.
        mTargetPos = mTargetPos + worldDelta;
        target->set_position(mTargetPos);
        Vector3 lp = target->localPosition();
        lp.x = ui::RoundHalfEven(lp.x);
        lp.y = ui::RoundHalfEven(lp.y);
        target->set_localPosition(lp);
        if (auto* sv = p->GetComponent<UIScrollView>()) sv->UpdateScrollbars(true);
    } else {
        // Keep the meant position with the target: the glide after the
        // release may find the panel first and goes on from this position
        // (not from where the press began).
        target->set_position(target->position() + worldDelta);
        mTargetPos = target->position();
    }
}

void UIDragObject::LateUpdate() {
    if (!target) return;
    const float dt = engine::Time::unscaledDeltaTime();
    // OnScroll subtracts into mScroll and this subtracts again, so the signs cancel:
    // scrollMomentum y 2 and delta 1 give mScroll -0.1 and momentum +0.1. mScroll then fades,
    // spreading one wheel step over several frames.
    mMomentum = mMomentum - mScroll;
    mScroll = BrimMath::SpringLerp(mScroll, Vector3{}, 20, dt);
    if (mMomentum.magnitude() < 0.0001f) return;
    if (mPressed) {
        // Called only to damp mMomentum, since OnDrag does the moving; a finger held still thus
        // loses its glide before release.
        BrimMath::SpringDampen(mMomentum, 9, dt);
        return;
    }
    if (!panelRegion) FindPanel();
    Move(BrimMath::SpringDampen(mMomentum, 9, dt));
    if (restrictWithinPanel && panel()) {
        UpdateBounds();
        if (panel()->ConstrainTargetToBounds(target.get(), mBounds, dragEffect == DragEffect::None)) CancelMovement();
        else CancelSpring();
    }
    BrimMath::SpringDampen(mMomentum, 9, dt);
    if (mMomentum.magnitude() < 0.0001f) CancelMovement();
}

void UIDragObject::OnScroll(float delta) {
    engine::GameObject* go = gameObject();
    if (enabled() && go && go->activeInHierarchy()) mScroll = mScroll - scrollMomentum * (delta * 0.05f);
}

void UIDragObject::CancelMovement() {
    if (target) {
        const Vector3 p = target->localPosition();
        target->set_localPosition({ui::RoundHalfEven(p.x), ui::RoundHalfEven(p.y), ui::RoundHalfEven(p.z)});
    }
    // Read after the rounding, so the next Move continues from the position on display.
    mTargetPos = target ? target->position() : Vector3{};
    mMomentum = {};
    mScroll = {};
}

void UIDragObject::CancelSpring() {
    if (!target) return;
    if (auto* sp = target->GetComponent<SpringPosition>()) sp->set_enabled(false);
}

}  // namespace wc

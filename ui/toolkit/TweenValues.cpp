/*
 * Gives the tweens access to what they animate: alpha, colour, position, rotation, scale, widget
 * size, camera settings, volume and whole transform poses. ValueTween in the header blends from
 * and to and passes the result to set_value here, while BeginTo calls value() for the starting
 * point. The two must therefore agree on component and space, or a tween would jump as it starts.
 * Components are looked up again on every call; where one is absent, the getter returns a fixed
 * fallback and the setter does nothing. TweenTransform has no such pair and blends straight
 * between transforms.
 */
#include "ui/toolkit/TweenValues.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Renderers.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/UIRect.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

using engine::Color;
using engine::Vector3;

namespace {

std::shared_ptr<engine::Material> RendererMaterial(const engine::Component& c) {
    auto* r = c.GetComponent<engine::MeshRenderer>();
    return r ? r->material : nullptr;
}

// Asks the table above the tween's object to lay out again; without one
// the tween stops asking.
void AskTable(engine::Component& c, bool& updateTable) {
    // The flag is passed by reference, so clearing it below changes the tween's own updateTable;
    // later updates then return here until something sets it again.
    if (!updateTable) return;
    if (!tableRepositionHook || !tableRepositionHook(c.gameObject())) updateTable = false;
}

}  // namespace

// ---- TweenAlpha
float TweenAlpha::value() {
    if (auto* r = GetComponent<UIRect>()) return r->alpha();
    if (auto m = RendererMaterial(*this)) return m->GetColor("_Color").a;
    return 1;
}

void TweenAlpha::set_value(float a) {
    if (auto* r = GetComponent<UIRect>()) {
        r->set_alpha(a);
        return;
    }
    if (auto m = RendererMaterial(*this)) {
        // The colour is read back first so that only its alpha changes and the material keeps its
        // red, green and blue.
        Color c = m->GetColor("_Color");
        c.a = a;
        m->SetColor("_Color", c);
    }
}

// ---- TweenColor
Color TweenColor::value() {
    if (auto* w = GetComponent<UIWidget>()) return w->color();
    if (auto m = RendererMaterial(*this)) return m->GetColor("_Color");
    return Color::black();
}

void TweenColor::set_value(Color c) {
    if (auto* w = GetComponent<UIWidget>()) {
        w->set_color(c);
        return;
    }
    if (auto m = RendererMaterial(*this)) m->SetColor("_Color", c);
}

// ---- TweenPosition
Vector3 TweenPosition::value() {
    engine::Transform* t = transform();
    if (!t) return {};
    return worldSpace ? t->position() : t->localPosition();
}

void TweenPosition::set_value(Vector3 p) {
    engine::Transform* t = transform();
    if (!t) return;
    UIRect* rect = GetComponent<UIRect>();
    if (rect && rect->isAnchored() && !worldSpace) {
        // MoveRect takes an offset, so the wanted position becomes a difference from the present
        // local one: from (10, 20) to (15, 20) passes 5 and 0. The z of p is not used on this
        // path.
        Vector3 d = p - t->localPosition();
        BrimMath::MoveRect(rect, d.x, d.y);
    } else if (worldSpace) {
        t->set_position(p);
    } else {
        t->set_localPosition(p);
    }
}

TweenPosition* TweenPosition::Begin(engine::GameObject* go, float duration, Vector3 pos, bool world) {
    TweenPosition* comp = UITweener::Begin<TweenPosition>(go, duration);
    if (!comp) return nullptr;
    // Must come before value() is read, since it decides whether from is a world or a local
    // position.
    comp->worldSpace = world;
    comp->from = comp->value();
    comp->to = pos;
    // The negated test also sends a NaN duration down this path.
    if (!(comp->duration > 0)) {
        comp->Sample(1, true);
        comp->set_enabled(false);
    }
    return comp;
}

// ---- TweenRotation
Vector3 TweenRotation::value() {
    engine::Transform* t = transform();
    return t ? t->localEulerAngles() : Vector3{};
}

void TweenRotation::set_value(Vector3 e) {
    if (engine::Transform* t = transform()) t->set_localEulerAngles(e);
}

// Replaces the shared blend because the two modes differ along the way. The Euler blend works per
// axis and keeps whole turns: z from 0 to 360 passes 180 at v = 0.5. The Slerp works on the two
// orientations, which hold no count of turns.
void TweenRotation::OnUpdate(float v, bool) {
    engine::Transform* t = transform();
    if (!t) return;
    if (quaternionLerp)
        t->set_localRotation(engine::Quaternion::Slerp(engine::Quaternion::Euler(from), engine::Quaternion::Euler(to), v));
    else
        t->set_localRotation(engine::Quaternion::Euler(from + (to - from) * v));
}

// ---- TweenScale
Vector3 TweenScale::value() {
    engine::Transform* t = transform();
    return t ? t->localScale() : Vector3::one();
}

void TweenScale::set_value(Vector3 s) {
    if (engine::Transform* t = transform()) t->set_localScale(s);
}

void TweenScale::OnUpdate(float v, bool f) {
    // The scale is written before the table is asked, so that a layout done inside the hook
    // already sees the new size.
    ValueTween::OnUpdate(v, f);
    AskTable(*this, updateTable);
}

// ---- TweenWidth, TweenHeight
int TweenWidth::value() {
    auto* w = GetComponent<UIWidget>();
    return w ? w->width() : 0;
}
void TweenWidth::set_value(int v) {
    if (auto* w = GetComponent<UIWidget>()) w->set_width(v);
}
void TweenWidth::OnUpdate(float v, bool f) {
    // The shared blend rounds for int values: from 100 to 103 at v = 0.25 is 100.75, so the width
    // becomes 101.
    ValueTween::OnUpdate(v, f);
    AskTable(*this, updateTable);
}
TweenWidth* TweenWidth::Begin(UIWidget* widget, float duration, int width) {
    return widget ? BeginTo(widget->gameObject(), duration, width) : nullptr;
}

int TweenHeight::value() {
    auto* w = GetComponent<UIWidget>();
    return w ? w->height() : 0;
}
void TweenHeight::set_value(int v) {
    if (auto* w = GetComponent<UIWidget>()) w->set_height(v);
}
void TweenHeight::OnUpdate(float v, bool f) {
    ValueTween::OnUpdate(v, f);
    AskTable(*this, updateTable);
}
TweenHeight* TweenHeight::Begin(UIWidget* widget, float duration, int height) {
    return widget ? BeginTo(widget->gameObject(), duration, height) : nullptr;
}

// ---- Cameras
float TweenFOV::value() {
    auto* c = GetComponent<engine::CameraComponent>();
    return c ? c->fieldOfView : 0;
}
void TweenFOV::set_value(float fov) {
    if (auto* c = GetComponent<engine::CameraComponent>()) c->fieldOfView = fov;
}
float TweenOrthoSize::value() {
    auto* c = GetComponent<engine::CameraComponent>();
    return c ? c->orthographicSize : 0;
}
void TweenOrthoSize::set_value(float size) {
    if (auto* c = GetComponent<engine::CameraComponent>()) c->orthographicSize = size;
}

// ---- TweenVolume
float TweenVolume::value() {
    auto* a = GetComponent<engine::AudioSource>();
    return a ? a->volume() : 0;
}
void TweenVolume::set_value(float v) {
    auto* a = GetComponent<engine::AudioSource>();
    if (!a) return;
    a->set_volume(v);
    // The test uses the v passed in, and exactly 0.01 already switches the source off. A fade from
    // 0 upwards switches it back on once v passes that mark.
    a->set_enabled(v > 0.01f);
}

// ---- TweenTransform
TweenTransform* TweenTransform::Begin(engine::GameObject* go, float duration, engine::Transform* f,
                                      engine::Transform* t) {
    TweenTransform* comp = UITweener::Begin<TweenTransform>(go, duration);
    if (!comp) return nullptr;
    comp->from = f;
    comp->to = t;
    // Forces a fresh capture of the start pose in case the component has run before. It has to
    // precede Sample, which may apply the pose at once.
    comp->mCaptured = false;
    if (!(comp->duration > 0)) {
        comp->Sample(1, true);
        comp->set_enabled(false);
    }
    return comp;
}

// Blends world position, local scale and world rotation. Both ends are read on each update, so a
// target or start that moves during the tween is followed.
void TweenTransform::OnUpdate(float v, bool isFinished) {
    engine::Transform* self = transform();
    engine::Transform* target = to.get();
    if (!self || !target) return;
    if (engine::Transform* start = from.get()) {
        self->set_position(start->position() + (target->position() - start->position()) * v);
        self->set_localScale(start->localScale() + (target->localScale() - start->localScale()) * v);
        self->set_rotation(engine::Quaternion::Slerp(start->rotation(), target->rotation(), v));
    } else {
        // Without a start transform the object's own pose is the start, and it is captured only
        // once. Reading it on every update would compound the motion: from 0 to 10, two updates at
        // v = 0.5 would give 5 and then 7.5 instead of 5 twice.
        if (!mCaptured) {
            mPos = self->position();
            mRot = self->rotation();
            mScale = self->localScale();
            mCaptured = true;
        }
        self->set_position(mPos + (target->position() - mPos) * v);
        self->set_localScale(mScale + (target->localScale() - mScale) * v);
        self->set_rotation(engine::Quaternion::Slerp(mRot, target->rotation(), v));
    }
    // Runs after the pose is written, because the local scale above was set under the old parent.
    if (parentWhenFinished && isFinished) self->SetParent(target, true);
}

}  // namespace wc

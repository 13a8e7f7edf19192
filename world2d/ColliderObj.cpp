/*
 * Ties a scene object to its body in the PhysicWorld and fades its renderers in or out.
 * AddToPhysicWorld caches the transform and renderers through Init, then registers the object and
 * creates the body under id; later calls pass changes on under the same id. Positions come back
 * through UpdatePos, while UpdateLogic advances a running fade. Until Init has cached the
 * transform, the move and property calls do nothing. Each method copies the world's shared
 * pointer, which keeps the world alive during the call and allows for there being none.
 */
#include "world2d/ColliderObj.h"

#include "world2d/PhysicWorld.h"

#include <cmath>

#include "core/helpers/RenderUtil.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathQuaternion.h"
#include "engine/render/Renderers.h"
#include "engine/time/Time.h"

namespace wc::GameClient {

namespace {
// The shader property behind every opacity change here: 1 is written on joining the world, 0 at
// the end of a fade-out.
constexpr const char* kFadeOut = "_FadeOut";

float2 F2(engine::Vector2 v) { return {v.x, v.y}; }
}  // namespace

// A copy carries the settings; its run-time state starts afresh.
ColliderObj::ColliderObj(const ColliderObj& o)
    : Cloneable(o),
      shape(o.shape),
      Size(o.Size),
      Offset(o.Offset),
      Speed(o.Speed),
      radius(o.radius),
      isTrigger(o.isTrigger),
      mass(o.mass),
      isStatic(o.isStatic),
      layer(o.layer),
      gravity(o.gravity),
      AutoAsyncTransform(o.AutoAsyncTransform),
      AutoChangeRotation(o.AutoChangeRotation),
      id(o.id) {}

void ColliderObj::Init() {
    if (inited_) return;
    inited_ = true;
    CacheRenderList();
    cacheTransform_ = engine::Ref<engine::Transform>(transform());
}

// The list is taken once, so renderers added to the object later are neither faded nor hidden.
// Without a game object the flag stays false and the fade calls write nothing.
void ColliderObj::CacheRenderList() {
    if (haveRenderList_) return;
    engine::GameObject* go = gameObject();
    if (!go) return;
    for (engine::MeshRenderer* r : go->GetComponentsInChildren<engine::MeshRenderer>(false))
        renderList_.emplace_back(r);
    haveRenderList_ = true;
    propertyBlock_ = engine::MaterialPropertyBlock();
}

void ColliderObj::AddToPhysicWorld() {
    Init();
    // Has to come before scale_ is computed below, because it also resets scale_ to zero.
    ResetFadeIn();
    inPhysicWorld_ = true;
    const std::shared_ptr<PhysicWorld> world = PhysicWorld::Instance;
    if (world) world->RegisterColObj(this);
    engine::Transform* t = cacheTransform_.get();
    if (!t) return;
    const engine::Vector3 s = t->lossyScale();
    // A mirrored object has a negative scale, but extents must be positive: scale -2 with radius
    // 0.5 gives a body of radius 1.
    scale_ = {std::fabs(s.x), std::fabs(s.y)};
    if (!world) return;
    const engine::Vector3 p = t->position();
    world->AddObj(id, layer, {p.x + scale_.x * Offset.x, p.y + scale_.y * Offset.y}, shape, radius * scale_.x,
                  Size.x * scale_.x, Size.y * scale_.y, mass, isTrigger, isStatic, false);
    // Gravity near zero is not sent here. UpdateProp sends it without this test, so a change back
    // to 0 gets through.
    if (std::fabs(gravity) > 0.0001f) world->ChangeGravity(id, gravity);
}

// The flag makes a second call do nothing, and it is cleared even when the world is already gone.
void ColliderObj::RemoveFromPhysicWorld() {
    if (!inPhysicWorld_) return;
    const std::shared_ptr<PhysicWorld> world = PhysicWorld::Instance;
    if (world) world->UnRegisterColObj(this);
    inPhysicWorld_ = false;
    if (world) world->RemoveObj(id);
}

// Sends the current settings and transform to the existing body; changing a field alone does not
// reach the world until this runs.
void ColliderObj::UpdateProp() {
    engine::Transform* t = cacheTransform_.get();
    if (!t) return;
    const std::shared_ptr<PhysicWorld> world = PhysicWorld::Instance;
    if (!world) return;
    // Extents take the size of the scale: a mirrored object keeps its body.
    // The offset follows the signed scale, as a mirrored child's place does.
    const engine::Vector3 s = t->lossyScale();
    const engine::Vector3 p = t->position();
    world->UpdateProp(id, {p.x + Offset.x * s.x, p.y + Offset.y * s.y}, shape, radius * std::fabs(s.x),
                      Size.x * std::fabs(s.x), Size.y * std::fabs(s.y), mass, {0, 0}, isTrigger, isStatic);
    world->ChangeGravity(id, gravity);
    world->UpdateSigleMove(id, F2(Speed));
}

// The world computes the motion; the cached transform serves only as a check that the object is
// still there. The same holds for UpdateBezierMove.
void ColliderObj::UpdateCircleMove(float r, float period, engine::Vector2 center, float startAngle, float moveDir,
                                   std::int32_t luaID, std::int32_t callbackID) {
    if (!cacheTransform_.get()) return;
    if (const std::shared_ptr<PhysicWorld> world = PhysicWorld::Instance)
        world->UpdateCircleMove(id, r, period, F2(center), startAngle, moveDir, luaID, callbackID);
}

void ColliderObj::UpdateBezierMove(engine::Vector2 startPos, engine::Vector2 endPos, float controlXFactor,
                                   float controlYFactor, float speed, std::int32_t luaID, std::int32_t callbackID,
                                   std::int32_t targetID) {
    if (!cacheTransform_.get()) return;
    if (const std::shared_ptr<PhysicWorld> world = PhysicWorld::Instance)
        world->UpdateBezierMove(id, F2(startPos), F2(endPos), controlXFactor, controlYFactor, speed, luaID,
                                callbackID, targetID);
}

engine::Vector2 ColliderObj::GetPos() const {
    engine::Transform* t = cacheTransform_.get();
    // A far-off point stands for "no transform", so callers should not take it for a real place.
    if (!t) return {-100000, -100000};
    const engine::Vector3 p = t->position();
    return {p.x, p.y};
}

void ColliderObj::UpdatePos(engine::Vector2 pos) {
    if (!AutoAsyncTransform) return;
    engine::Transform* t = cacheTransform_.get();
    if (!t) return;
    const engine::Vector3 cur = t->position();
    // The heading is the step from the last position given here, so it must be worked out before
    // lastPos_ is overwritten.
    if (AutoChangeRotation) {
        const float a = RenderUtil::VectorToAngle(pos.x - lastPos_.x, pos.y - lastPos_.y);
        t->set_localRotation(engine::Quaternion::Euler(0, 0, -a));
    }
    lastPos_ = {pos.x, pos.y, cur.z};
    // Only x and y come from the caller; z is kept, so the object's depth does not change.
    t->set_position({pos.x, pos.y, cur.z});
}

// A property block overrides the value per renderer and leaves the shared material alone.
// Renderers that no longer exist are skipped.
void ColliderObj::ApplyFade(float value) {
    propertyBlock_.SetFloat(kFadeOut, value);
    for (const auto& r : renderList_)
        if (engine::MeshRenderer* mr = r.get()) mr->SetPropertyBlock(propertyBlock_);
}

// Leaves the fade state alone, so a running fade overwrites this value at its next step.
void ColliderObj::SetAlpha(float alpha) {
    if (haveRenderList_) ApplyFade(alpha);
}

void ColliderObj::ResetFadeIn() {
    InFade_ = false;
    fadeTime_ = 0;
    fadeStartTime_ = 0;
    bein_ = false;
    max_alpha_ = 1;
    scale_ = {0, 0};
    if (haveRenderList_) ApplyFade(1);
}

// Despite the name it fades both ways: with bein true from 0 up to a, otherwise from a down to 0.
// A call during a fade starts over from that end, not from the current opacity. The clock is real
// time, so time scaling has no effect.
void ColliderObj::FadeIn(float t, bool bein, float a) {
    fadeTime_ = t;
    InFade_ = true;
    bein_ = bein;
    max_alpha_ = a;
    fadeStartTime_ = engine::Time::realtimeSinceStartup();
}

void ColliderObj::UpdateLogic() {
    // A pause skips steps but does not shift the start time, so the fade resumes where real time
    // has got to.
    if (_IsPause || !InFade_) return;
    // A fade time that is not positive ends the fade at once (0/0 would
    // leave it running with a NaN opacity).
    float v = max_alpha_;
    if (fadeTime_ > 0) {
        // Opacity changes by 1 / fadeTime_ per second up to the cap. With fadeTime_ 2 and
        // max_alpha_ 1, after 0.5 seconds k is 0.25, giving 0.25 when rising and 0.75 when
        // falling.
        const float k = (engine::Time::realtimeSinceStartup() - fadeStartTime_) / fadeTime_;
        v = std::min(max_alpha_, k);
    }
    float value;
    if (bein_) {
        value = v;
        // Written as a negation so that a NaN also ends the fade.
        if (!(v < max_alpha_)) InFade_ = false;
    } else {
        value = max_alpha_ - v;
        if (!(value > 0)) InFade_ = false;
    }
    if (std::isnan(value)) value = bein_ ? max_alpha_ : 0;
    if (haveRenderList_) ApplyFade(value);
}

// Switches drawing only; the body stays in the world. Before the renderers are cached the list is
// empty and nothing happens.
void ColliderObj::SetRenderVisible(bool enabled) {
    for (const auto& r : renderList_)
        if (engine::MeshRenderer* mr = r.get()) mr->enabled = enabled;
}

void RegisterColliderObj() {
    using C = ColliderObj;
    using S = GameClient::Shape;
    // These are the same settings that the copy constructor carries over, so a new setting has to
    // be added in both places.
    engine::ComponentRegistry::Register(engine::Describe<C>("ColliderObj")
                                            .Enum("shape", &C::shape, S::Circle,
                                                  {{"Circle", S::Circle}, {"Rectangle", S::Rectangle}})
                                            .Field("Size", &C::Size, engine::Vector2(1, 1))
                                            .Field("Offset", &C::Offset, engine::Vector2(0, 0))
                                            .Field("Speed", &C::Speed, engine::Vector2(0, 0))
                                            .Field("radius", &C::radius, 1.0f)
                                            .Field("isTrigger", &C::isTrigger, false)
                                            .Field("mass", &C::mass, 10.0f)
                                            .Field("isStatic", &C::isStatic, false)
                                            .Field("layer", &C::layer, 0)
                                            .Field("gravity", &C::gravity, 0.0f)
                                            .Field("AutoAsyncTransform", &C::AutoAsyncTransform, false)
                                            .Field("AutoChangeRotation", &C::AutoChangeRotation, false)
                                            .Field("id", &C::id, 0));
}

}  // namespace wc::GameClient

#pragma once
// A scene object's body in the active world (`PhysicWorld::Instance`). The
// collider turns its shape, scaled by the object's world scale, into calls on
// the world; while registered, the world copies the object's position into
// the body before every step and, with AutoAsyncTransform, writes the body's
// position back after it. It can also fade or hide the object's renderers
// through the shader property "_FadeOut".
//
// Its settings are template fields (see RegisterColliderObj), so a collider
// stored with a template object comes back with them.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/MathVector.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Renderers.h"
#include "world2d/PhysicBody.h"

namespace wc::GameClient {

class ColliderObj : public engine::Cloneable<ColliderObj, engine::Behaviour> {
public:
    // While set, the fade step does nothing; nothing in the system sets it.
    static inline bool _IsPause = false;

    GameClient::Shape shape = GameClient::Shape::Circle;
    engine::Vector2 Size{1, 1};
    engine::Vector2 Offset{0, 0};
    engine::Vector2 Speed{0, 0};
    float radius = 1;
    bool isTrigger = false;
    float mass = 10;
    bool isStatic = false;
    std::int32_t layer = 0;
    float gravity = 0;
    bool AutoAsyncTransform = false;
    bool AutoChangeRotation = false;
    std::int32_t id = 0;

    ColliderObj() = default;
    ColliderObj(const ColliderObj& o);

    void Awake() override { Init(); }
    void OnDisable() override { RemoveFromPhysicWorld(); }
    // The fade step runs once a frame; it returns at once without a fade.
    void Update() override { UpdateLogic(); }

    void Init();
    void CacheRenderList();
    void AddToPhysicWorld();
    void RemoveFromPhysicWorld();
    void UpdateProp();
    void UpdateCircleMove(float radius, float period, engine::Vector2 center, float startAngle, float moveDir,
                          std::int32_t luaID, std::int32_t callbackID);
    void UpdateBezierMove(engine::Vector2 startPos, engine::Vector2 endPos, float controlXFactor,
                          float controlYFactor, float speed, std::int32_t luaID, std::int32_t callbackID,
                          std::int32_t targetID);
    // The object's position (x, y); (-100000, -100000) once the transform
    // is gone. The offset is not applied.
    engine::Vector2 GetPos() const;
    void UpdatePos(engine::Vector2 pos);
    void SetAlpha(float alpha);
    void ResetFadeIn();
    void FadeIn(float t, bool bein, float a);
    void UpdateLogic();
    void SetRenderVisible(bool enabled);

    bool inPhysicWorld() const { return inPhysicWorld_; }
    bool InFade() const { return InFade_; }
    engine::Vector2 scale() const { return scale_; }
    const std::vector<engine::Ref<engine::MeshRenderer>>& renderList() const { return renderList_; }
    const engine::MaterialPropertyBlock& propertyBlock() const { return propertyBlock_; }

private:
    void ApplyFade(float value);

    engine::Ref<engine::Transform> cacheTransform_;
    bool inPhysicWorld_ = false;
    bool inited_ = false;
    bool InFade_ = false;
    float fadeTime_ = 0;
    float fadeStartTime_ = 0;
    bool bein_ = false;
    float max_alpha_ = 1;
    engine::Vector2 scale_{0, 0};
    engine::Vector3 lastPos_{0, 0, 0};
    std::vector<engine::Ref<engine::MeshRenderer>> renderList_;
    bool haveRenderList_ = false;
    engine::MaterialPropertyBlock propertyBlock_;
};

// Describes the collider's template fields to the component registry.
void RegisterColliderObj();

}  // namespace wc::GameClient

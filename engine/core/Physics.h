#pragma once
// Box colliders and ray casts against them. UI colliders are flat (zero
// depth); a ray through such a box hits it. Boxes live in their object's
// space (centre and size), so they follow its transform.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class BoxCollider : public Cloneable<BoxCollider, Behaviour> {
public:
    Vector3 center;
    Vector3 size{1, 1, 0};
    // A trigger reports overlaps instead of blocking; ray casts meet it all
    // the same.
    bool isTrigger = false;

    void OnEnable() override;
    void OnDisable() override;
    // The enabled colliders of active objects, in enabling order.
    static const std::vector<BoxCollider*>& all();
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
};

struct RaycastHit {
    BoxCollider* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

class Physics {
public:
    // Every enabled collider on a layer of `layerMask` that the ray meets
    // within `maxDistance` (infinity: no limit), nearest first; `out` is
    // cleared first.
    static void RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out);
    // The segment parameter (0..1) where from->to enters the box, or < 0.
    static float SegmentBox(Vector3 from, Vector3 to, Vector3 boxMin, Vector3 boxMax);
    // The parameter t in [0, tMax] where origin + t * direction enters the
    // box (0 when origin is inside), or < 0.
    static float RayBox(Vector3 origin, Vector3 direction, Vector3 boxMin, Vector3 boxMax, float tMax);
};

}  // namespace engine

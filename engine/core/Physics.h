#pragma once
// Box colliders and ray casts against them. UI colliders are flat (zero
// depth); a ray through such a box hits it. Boxes live in their object's
// space (centre and size), so they follow its transform.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// What every collider is: a behaviour that can be switched off.
class Collider : public Behaviour {
protected:
    Collider() = default;
    Collider(const Collider&) = default;
};

class BoxCollider : public Cloneable<BoxCollider, Collider> {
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

class Mesh;

// A collider made of the triangles of a mesh (a terrain), in its object's
// space. The mesh is the one named by the template (`mesh`); a triangle
// source installed by the render layer reads it.
class MeshCollider : public Cloneable<MeshCollider, Collider> {
public:
    std::shared_ptr<Mesh> mesh;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<MeshCollider*>& all();

    // Every triangle of a mesh as three object-space corners each.
    using TriangleSource = void (*)(const Mesh& mesh, std::vector<Vector3>& corners);
    static void SetTriangleSource(TriangleSource source);
    static TriangleSource triangleSource();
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

// The nearest collider a segment meets.
struct LinecastHit {
    Component* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

class Physics {
public:
    // The nearest box or mesh collider on a layer of `layerMask` that the
    // segment start -> end meets; false (hit untouched) when none.
    static bool Linecast(Vector3 start, Vector3 end, LinecastHit& hit, int layerMask);
    // The segment parameter (0..1) where from->to meets the triangle, or < 0.
    static float SegmentTriangle(Vector3 from, Vector3 to, Vector3 a, Vector3 b, Vector3 c);
    // Every enabled collider on a layer of `layerMask` that the ray meets
    // within `maxDistance` (infinity: no limit), nearest first; `out` is
    // cleared first.
    static void RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out);
    // The segment parameter (0..1) where from->to enters the box, or < 0.
    static float SegmentBox(Vector3 from, Vector3 to, Vector3 boxMin, Vector3 boxMax);
    // Overlaps of trigger boxes with the other enabled boxes, by their
    // world-space bounds: each trigger's object hears "OnTriggerEnter" with
    // the other collider on the first step they overlap and "OnTriggerStay"
    // on every later step while they still do. Run after each fixed step.
    static void StepTriggers();
    // Forgets every overlap (a new scene, a test).
    static void ResetTriggers();
    // The parameter t in [0, tMax] where origin + t * direction enters the
    // box (0 when origin is inside), or < 0.
    static float RayBox(Vector3 origin, Vector3 direction, Vector3 boxMin, Vector3 boxMax, float tMax);
};

}  // namespace engine

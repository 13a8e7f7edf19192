#include "engine/core/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::vector<BoxCollider*>& Colliders() {
    static std::vector<BoxCollider*> list;
    return list;
}
}  // namespace

void BoxCollider::OnEnable() { Colliders().push_back(this); }

void BoxCollider::OnDisable() {
    auto& l = Colliders();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

const std::vector<BoxCollider*>& BoxCollider::all() { return Colliders(); }

float Physics::SegmentBox(Vector3 from, Vector3 to, Vector3 lo, Vector3 hi) {
    return RayBox(from, to - from, lo, hi, 1);
}

float Physics::RayBox(Vector3 origin, Vector3 direction, Vector3 lo, Vector3 hi, float tMax) {
    float t0 = 0, t1 = tMax;
    const float f[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) {
            if (f[a] < mn[a] || f[a] > mx[a]) return -1;
            continue;
        }
        float ta = (mn[a] - f[a]) / d[a], tb = (mx[a] - f[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return -1;
    }
    return t0;
}

void Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& out) {
    out.clear();
    if (!(maxDistance > 0)) return;
    for (BoxCollider* c : Colliders()) {
        GameObject* go = c->gameObject();
        if (!c->enabled() || !go || !go->activeInHierarchy()) continue;
        const int layer = go->layer();
        if (layer < 0 || layer > 31 || !((static_cast<unsigned>(layerMask) >> layer) & 1u)) continue;
        Transform* t = go->transform();
        const Vector3 half = c->size * 0.5f;
        // The ray in the box's space keeps its parameter: t stays the world
        // distance along the unit direction.
        const Vector3 o = t->InverseTransformPoint(ray.origin);
        const Vector3 d = t->InverseTransformPoint(ray.origin + ray.direction) - o;
        const float s = RayBox(o, d, c->center - half, c->center + half, maxDistance);
        if (s < 0) continue;
        out.push_back({c, ray.origin + ray.direction * s, s});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

}  // namespace engine

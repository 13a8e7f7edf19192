/*
 * Keeps one list of enabled boxes and one of enabled mesh colliders, and answers segment and ray
 * queries by testing each entry in turn. Colliders enter and leave the lists through OnEnable and
 * OnDisable, so a plain pointer in them is good only between those two calls. The queries carry
 * their end points into a collider's own space and test there; the parameter along the line is the
 * same in both spaces. StepTriggers compares world-space bounds pair by pair and remembers the
 * pairs for the next step, which is how it tells a new overlap from a lasting one.
 */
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

namespace {
std::vector<MeshCollider*>& MeshColliders() {
    static std::vector<MeshCollider*> list;
    return list;
}
MeshCollider::TriangleSource& Source() {
    static MeshCollider::TriangleSource source = nullptr;
    return source;
}
bool OnLayers(const GameObject* go, int layerMask) {
    if (!go || !go->activeInHierarchy()) return false;
    const int layer = go->layer();
    // The range test keeps the shift within 0 to 31, and the unsigned cast lets a mask of -1
    // select every layer. Layer 5 with mask 32 gives 32 >> 5 = 1, a match.
    return layer >= 0 && layer <= 31 && ((static_cast<unsigned>(layerMask) >> layer) & 1u);
}
}  // namespace

void MeshCollider::OnEnable() { MeshColliders().push_back(this); }

void MeshCollider::OnDisable() { std::erase(MeshColliders(), this); }

const std::vector<MeshCollider*>& MeshCollider::all() { return MeshColliders(); }

void MeshCollider::SetTriangleSource(TriangleSource source) { Source() = source; }

MeshCollider::TriangleSource MeshCollider::triangleSource() { return Source(); }

float Physics::SegmentTriangle(Vector3 from, Vector3 to, Vector3 a, Vector3 b, Vector3 c) {
    // Moller-Trumbore on the segment, both faces.
    const Vector3 d = to - from;
    const Vector3 e1 = b - a, e2 = c - a;
    const Vector3 p = Vector3::Cross(d, e2);
    const float det = Vector3::Dot(e1, p);
    // A determinant near zero means that the segment runs parallel to the triangle's plane or that
    // the triangle has no area; both count as a miss.
    if (std::fabs(det) < 1e-12f) return -1;
    const float inv = 1.0f / det;
    const Vector3 s = from - a;
    // u and v are the weights of b and c at the crossing, t the place along the segment. From
    // (0.25, 0.25, -1) to (0.25, 0.25, 1) through the corners (0,0,0), (1,0,0), (0,1,0), det is -2
    // and u = 0.25, v = 0.25, t = 0.5.
    const float u = Vector3::Dot(s, p) * inv;
    if (u < 0 || u > 1) return -1;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(d, q) * inv;
    if (v < 0 || u + v > 1) return -1;
    const float t = Vector3::Dot(e2, q) * inv;
    return t >= 0 && t <= 1 ? t : -1;
}

bool Physics::Linecast(Vector3 start, Vector3 end, LinecastHit& hit, int layerMask) {
    const float length = Vector3::Distance(start, end);
    // Any value above 1 works as a start, since real parameters lie in 0..1. The strict comparison
    // below keeps the earlier collider on a tie, and boxes come before meshes.
    float best = 2;
    Component* found = nullptr;
    for (BoxCollider* c : Colliders()) {
        GameObject* go = c->gameObject();
        if (!OnLayers(go, layerMask)) continue;
        Transform* t = go->transform();
        const Vector3 half = c->size * 0.5f;
        const float s = SegmentBox(t->InverseTransformPoint(start), t->InverseTransformPoint(end), c->center - half,
                                   c->center + half);
        if (s >= 0 && s < best) best = s, found = c;
    }
    const MeshCollider::TriangleSource source = Source();
    std::vector<Vector3> corners;
    for (MeshCollider* c : MeshColliders()) {
        GameObject* go = c->gameObject();
        if (!source || !c->mesh || !OnLayers(go, layerMask)) continue;
        Transform* t = go->transform();
        const Vector3 from = t->InverseTransformPoint(start), to = t->InverseTransformPoint(end);
        corners.clear();
        source(*c->mesh, corners);
        // Corners come in threes; an incomplete triple at the end is left out.
        for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
            const float s = SegmentTriangle(from, to, corners[i], corners[i + 1], corners[i + 2]);
            if (s >= 0 && s < best) best = s, found = c;
        }
    }
    if (!found) return false;
    hit.collider = found;
    // The fraction found in local space applies to the world segment as it is: 0.25 along a
    // segment of length 10 gives a distance of 2.5.
    hit.point = start + (end - start) * best;
    hit.distance = length * best;
    return true;
}

float Physics::SegmentBox(Vector3 from, Vector3 to, Vector3 lo, Vector3 hi) {
    return RayBox(from, to - from, lo, hi, 1);
}

float Physics::RayBox(Vector3 origin, Vector3 direction, Vector3 lo, Vector3 hi, float tMax) {
    float t0 = 0, t1 = tMax;
    const float f[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
    const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // An axis with no movement cannot be divided by, so the origin must already lie between
        // its two planes.
        if (std::fabs(d[a]) < 1e-12f) {
            if (f[a] < mn[a] || f[a] > mx[a]) return -1;
            continue;
        }
        // Each axis narrows the interval [t0, t1]. Origin -2 and direction 4 against planes -1 and
        // 1 give 0.25 to 0.75. A flat box gives ta equal to tb, which still hits because only t0 >
        // t1 is a miss.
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
    // Written as a negation so that NaN is turned away along with zero and negative distances.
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
    // Being stable, the sort leaves colliders at equal distances in enabling order.
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

namespace {

struct Overlap {
    Ref<BoxCollider> trigger, other;
};

std::vector<Overlap>& Overlaps() {
    static std::vector<Overlap> list;
    return list;
}

// The world-space bounds of a box: its eight corners through the transform.
void WorldBounds(const BoxCollider& c, Vector3& lo, Vector3& hi) {
    const Transform* t = c.transform();
    const Vector3 h = c.size * 0.5f;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: i = 5 is the corner at +x, -y, +z.
        const Vector3 local{c.center.x + ((i & 1) ? h.x : -h.x), c.center.y + ((i & 2) ? h.y : -h.y),
                            c.center.z + ((i & 4) ? h.z : -h.z)};
        const Vector3 w = t ? t->TransformPoint(local) : local;
        lo = first ? w : Vector3{std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = first ? w : Vector3{std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        first = false;
    }
}

bool Touching(const Vector3& alo, const Vector3& ahi, const Vector3& blo, const Vector3& bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z && blo.z <= ahi.z;
}

}  // namespace

void Physics::StepTriggers() {
    // Gathered first, delivered after: a handler may enable, disable or
    // destroy colliders.
    struct Note {
        Ref<BoxCollider> trigger, other;
        bool entered;
    };
    // Most frames have no trigger at all: nothing is copied or allocated.
    const bool anyTrigger = std::any_of(Colliders().begin(), Colliders().end(),
                                        [](const BoxCollider* c) { return c->isTrigger; });
    if (!anyTrigger) {
        // With the memory emptied, a trigger switched on later reports its overlaps as entered.
        Overlaps().clear();
        return;
    }
    std::vector<Note> notes;
    std::vector<Overlap> now;
    const std::vector<BoxCollider*> list = Colliders();
    for (BoxCollider* t : list) {
        if (!t->isTrigger || !t->isActiveAndEnabled()) continue;
        Vector3 tlo, thi;
        WorldBounds(*t, tlo, thi);
        for (BoxCollider* o : list) {
            // The other box may be a trigger too, in which case each of the two objects is told.
            // Boxes of the same object never pair up.
            if (o == t || !o->isActiveAndEnabled() || o->gameObject() == t->gameObject()) continue;
            Vector3 olo, ohi;
            WorldBounds(*o, olo, ohi);
            if (!Touching(tlo, thi, olo, ohi)) continue;
            const bool before = std::any_of(Overlaps().begin(), Overlaps().end(), [t, o](const Overlap& p) {
                return p.trigger.get() == t && p.other.get() == o;
            });
            now.push_back({t, o});
            notes.push_back({t, o, !before});
        }
    }
    // Stored before any handler runs, so a handler that calls ResetTriggers clears this step's
    // pairs. A pair that has ended just drops out, with no message.
    Overlaps() = std::move(now);
    for (const Note& n : notes) {
        BoxCollider* t = n.trigger.get();
        GameObject* go = t ? t->gameObject() : nullptr;
        // A collider destroyed by an earlier handler reads as null here; one that was merely
        // disabled still has its message delivered.
        if (!go || !n.other) continue;
        go->SendMessage(n.entered ? "OnTriggerEnter" : "OnTriggerStay", Ref<Object>(n.other.get()));
    }
}

void Physics::ResetTriggers() { Overlaps().clear(); }

}  // namespace engine

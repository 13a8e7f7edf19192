/*
 * Simulates particles and trails on the CPU and turns both into draw items for the render queue.
 * Constructors put each ParticleSystem and TrailRenderer on a process-wide list of raw pointers.
 * SimulateActive walks both lists: Advance ages, moves and emits particles while writing their
 * instance matrices and colours for the current facing, and Record collects trail points.
 * ParticleSystem::Submit hands those buffers over, rewriting them only when they no longer match,
 * while TrailRenderer::Submit rebuilds its mesh on each call. Buffers still held by an earlier
 * draw are replaced, not overwritten.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Templates and objects inactive in the hierarchy stand still: their particles and trail points do
// not even age.
bool Runs(const Component& c) {
    const GameObject* go = c.gameObject();
    return go && !go->isTemplate() && go->activeInHierarchy();
}

float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// One quad for every particle: corners at +-0.5 in x and y, facing +z.
std::shared_ptr<const Mesh> QuadMesh() {
    static const std::shared_ptr<const Mesh> quad = [] {
        auto m = std::make_shared<Mesh>();
        m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        m->colors32 = std::vector<Color32>(4, Color32{255, 255, 255, 255});
        m->SetTriangles({0, 1, 2, 0, 2, 3});
        m->RecalculateBounds();
        m->set_name("Particle Quad");
        return m;
    }();
    return quad;
}

// Returns data that only the caller's pointer holds. A replacement starts empty, so the caller
// must fill in everything again.
template <class V>
std::shared_ptr<V>& Writable(std::shared_ptr<V>& held) {
    // A draw of an earlier frame that still holds the data keeps its copy.
    if (!held || held.use_count() > 1) held = std::make_shared<V>();
    return held;
}

// One particle's quad: its matrix (axes sized, placed at the particle, or
// stretched back along its motion on screen) and its fading colour. Every
// input is a value, so the compiler keeps them in registers across the
// writes.
struct QuadWriter {
    Vector3 right, up, forward;
    Color color;
    float trailLength;
    [[gnu::always_inline]] void operator()(const ParticleSystem::Particle& p, Matrix4x4& m, Vector4& c) const {
        Vector3 across = right * p.size, along = up * p.size, at = p.position;
        if (p.trail && trailLength > 0) {
            // Only the motion across the view counts, so the part along forward is removed. A
            // particle flying straight at or away from the camera has almost none left and stays a
            // plain square.
            const Vector3 v = p.velocity - forward * Dot(p.velocity, forward);
            const float speed = Length(v);
            if (speed > 1e-5f) {
                const Vector3 u = v / speed;
                const float a = Dot(u, right), b = Dot(u, up);
                // trailLength is in seconds, and age caps it so that the streak does not reach
                // back past the particle's birth. With speed 4, trailLength 0.5 and age 0.25 the
                // streak is 1 unit long.
                const float streak = speed * std::min(trailLength, p.age);
                // This is the motion direction turned a quarter within the view plane. For motion
                // along up, a is 0 and b is 1, which gives right again, so the quad is turned but
                // not mirrored.
                across = (right * b - up * a) * p.size;
                along = u * (p.size + streak);
                // Moving the centre back by half the streak keeps the front edge in place. With
                // size 0.2 and streak 1 the quad is 1.2 long and its centre 0.5 behind, so the
                // front is still 0.1 ahead of the particle.
                at -= u * (streak * 0.5f);
            }
        }
        float* o = m.m.data();
        o[0] = across.x, o[1] = across.y, o[2] = across.z, o[3] = 0;
        o[4] = along.x, o[5] = along.y, o[6] = along.z, o[7] = 0;
        o[8] = forward.x, o[9] = forward.y, o[10] = forward.z, o[11] = 0;
        o[12] = at.x, o[13] = at.y, o[14] = at.z, o[15] = 1;
        // Alpha falls linearly from full at birth to 0 at the end of life. The division holds
        // because only particles with an age below their lifetime are kept, so lifetime is above
        // 0.
        c = {color.r, color.g, color.b, color.a * (1.0f - p.age / p.lifetime)};
    }
};

// The live systems and trails, for the frame's simulation. Each knows its
// place, so leaving a list is a swap with the last.
std::vector<ParticleSystem*>& LiveSystems() {
    static std::vector<ParticleSystem*> list;
    return list;
}
std::vector<TrailRenderer*>& LiveTrails() {
    static std::vector<TrailRenderer*> list;
    return list;
}
template <class T>
void Enlist(std::vector<T*>& list, T* t, std::size_t& slot) {
    slot = list.size();
    list.push_back(t);
}
// Removes t without shifting the rest, so the list's order is not kept. Taking A out of [A, B, C]
// moves C to slot 0, and C's stored slot must follow or its own removal would fail the check
// below. When t is the last entry it is merely written over itself.
template <class T, class GetSlot>
void Delist(std::vector<T*>& list, T* t, std::size_t slot, GetSlot getSlot) {
    if (slot >= list.size() || list[slot] != t) return;
    list[slot] = list.back();
    getSlot(list[slot]) = slot;
    list.pop_back();
}
}  // namespace

// ---------------------------------------------------------------- systems

ParticleSystem::ParticleSystem() { Enlist(LiveSystems(), this, slot_); }

// The copy carries the live particles and the random state, so it goes on from the same moment
// with the same sequence. slot_ and the instance buffers are left out: the copy needs its own
// place in the list and makes its own buffers.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Cloneable(o),
      startDelay(o.startDelay), startLifetime(o.startLifetime), startSize(o.startSize), duration(o.duration),
      loop(o.loop), emissionRate(o.emissionRate), emissionTimes(o.emissionTimes),
      hierarchyScaling(o.hierarchyScaling), playbackSpeed(o.playbackSpeed), trailRatio(o.trailRatio),
      trailLength(o.trailLength), startSpeed(o.startSpeed), spreadAngle(o.spreadAngle),
      shapeRadius(o.shapeRadius), gravity(o.gravity), startColor(o.startColor), maxParticles(o.maxParticles),
      material(o.material), sortingOrder(o.sortingOrder), randomSeed(o.randomSeed), particles_(o.particles_),
      playing_(o.playing_), paused_(o.paused_), time_(o.time_), pending_(o.pending_), state_(o.state_) {
    Enlist(LiveSystems(), this, slot_);
}

// The list holds raw pointers, so a system must leave it before its memory goes, or SimulateActive
// would follow a dangling pointer.
ParticleSystem::~ParticleSystem() {
    Delist(LiveSystems(), this, slot_, [](ParticleSystem* p) -> std::size_t& { return p->slot_; });
}

void ParticleSystem::Play() {
    // Resuming from a pause keeps the time and the pending fraction; only a fresh start resets
    // them.
    if (paused_) {
        paused_ = false;
        return;
    }
    if (playing_) return;
    playing_ = true;
    time_ = 0;
    pending_ = 0;
    // State 0 means not yet seeded. Stop and Clear leave the state alone, so a second Play goes on
    // with the sequence instead of repeating it, even with a fixed randomSeed.
    if (state_ == 0) {
        state_ = randomSeed != 0 ? randomSeed
                                 : static_cast<std::uint32_t>(Random::Range(1, 0x7fffffff));
    }
}

void ParticleSystem::Pause() {
    if (IsAlive()) paused_ = true;
}

// Ends emission only. Live particles stay, and lifting the pause lets them run out their
// lifetimes.
void ParticleSystem::Stop() {
    playing_ = false;
    paused_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
    built_ = false;
}

float ParticleSystem::Uniform() {
    // xorshift32: small, fast, and the same sequence on every platform.
    std::uint32_t x = state_ ? state_ : 0x9e3779b9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state_ = x;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and the
    // range is [0, 1), without 1 itself.
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// Boils the world scale down to one factor, the mean of the absolute axes, so particles stay
// square under uneven scaling: (1, 2, -3) gives 2.
float ParticleSystem::ScaleFactor() const {
    if (!hierarchyScaling) return 1;
    const Transform* t = transform();
    if (!t) return 1;
    const Vector3 s = t->lossyScale();
    return (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f;
}

void ParticleSystem::Emit(int count, float span) {
    // Particles beyond maxParticles are dropped, not put off to a later step.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    if (count <= 0) return;
    const Transform* t = transform();
    const Vector3 origin = t ? t->position() : Vector3{};
    const Quaternion rotation = t ? t->rotation() : Quaternion::identity();
    const float scale = ScaleFactor();
    // The cone's half angle: 0 sends everything straight up, 180 covers the whole sphere. At 60
    // degrees the cosine is 0.5, so cosT is drawn evenly between 0.5 and 1, which gives equal
    // areas of the cap equal shares.
    const float spread = std::clamp(spreadAngle, 0.0f, 180.0f) * (kPi / 180.0f);
    for (int i = 0; i < count; ++i) {
        Particle p;
        // Direction in a cone about the local up axis, uniform over its cap.
        const float cosT = 1.0f - Uniform() * (1.0f - std::cos(spread));
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = Uniform() * 2.0f * kPi;
        const Vector3 local{sinT * std::cos(phi), cosT, sinT * std::sin(phi)};
        p.velocity = rotation * local * (startSpeed * scale);
        p.position = origin;
        if (shapeRadius > 0) {
            // The cube root spreads starting points evenly through the ball's volume; without it
            // they would crowd the centre. A draw of 0.125 lands at half the radius, which
            // encloses an eighth of the volume.
            const float r = shapeRadius * scale * std::cbrt(Uniform());
            const float u = Uniform() * 2.0f - 1.0f, a = Uniform() * 2.0f * kPi;
            const float s = std::sqrt(std::max(0.0f, 1.0f - u * u));
            p.position += Vector3{s * std::cos(a), u, s * std::sin(a)} * r;
        }
        p.lifetime = startLifetime;
        p.size = startSize * scale;
        // Since Uniform stays below 1, a ratio of 1 gives every particle a trail and a ratio of 0
        // gives none.
        p.trail = Uniform() < trailRatio;
        // Particles of one step are spread over it rather than bunched at
        // its end, so a slow frame does not show clumps.
        p.age = span * (static_cast<float>(count - i) - 0.5f) / static_cast<float>(count);
        // The particle has already flown for its age. With count 4 and span 0.02 the ages are
        // 0.0175, 0.0125, 0.0075 and 0.0025; a span of 0 leaves them all at their starting point.
        p.position += p.velocity * p.age;
        if (p.age < p.lifetime) particles_.push_back(p);
    }
}

// With no facing no matrices are written; built_ goes false and the next Submit writes them.
void ParticleSystem::Simulate(float dt) { Advance(dt, nullptr); }

// Makes both instance buffers n long and free to write. One still shared with a draw is swapped
// for a new empty one, so that draw keeps its data; an unshared one keeps its contents up to n.
bool ParticleSystem::Buffers(std::size_t n) const {
    bool kept = true;
    if (!matrices_ || matrices_.use_count() > 1) matrices_ = std::make_shared<std::vector<Matrix4x4>>(), kept = false;
    if (!colors_ || colors_.use_count() > 1) colors_ = std::make_shared<InstanceVectors>(), kept = false;
    static const int colorsId = Shader::PropertyToID("colors");
    if (colors_->empty()) colors_->emplace_back(colorsId, std::vector<Vector4>());
    matrices_->resize(n);
    colors_->front().second.resize(n);
    return kept;
}

void ParticleSystem::Advance(float dt, const SceneView::Facing* facing) {
    // The negated comparisons also turn away NaN, which would otherwise spread into every age and
    // position.
    if (paused_ || !(dt > 0) || !(playbackSpeed > 0)) return;
    const float step = dt * playbackSpeed;
    if (!std::isfinite(step)) return;
    const Vector3 fall{0, -gravity * step, 0};
    Matrix4x4* mats = nullptr;
    Vector4* cols = nullptr;
    QuadWriter write{};
    if (facing) {
        Buffers(particles_.size());
        mats = matrices_->data();
        cols = colors_->front().second.data();
        write = {facing->right, facing->up, Cross(facing->right, facing->up), startColor, trailLength};
    }
    std::size_t n = particles_.size();
    Particle* ps = particles_.data();
    for (std::size_t i = 0; i < n;) {
        Particle& p = ps[i];
        p.age += step;
        if (p.age >= p.lifetime) {
            // The last live particle fills the gap and i stays put, so that particle is aged in
            // its turn. It has not been stepped yet, because everything from i onward is still
            // waiting. Matrices written earlier keep their index.
            p = ps[--n];
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * step;
        if (mats) write(p, mats[i], cols[i]);
        ++i;
    }
    particles_.resize(n);
    built_ = false;
    // Emission comes after the move, because Emit already advances new particles by their own age;
    // the other order would move them twice.
    Emitting(step);
    if (facing) {
        // The ones just emitted.
        const std::size_t all = particles_.size();
        if (all != n) {
            // Growing may reallocate, so the pointers are fetched again. The first n entries
            // survive the resize and only the new particles need writing.
            Buffers(all);
            mats = matrices_->data();
            cols = colors_->front().second.data();
            for (std::size_t i = n; i < all; ++i) write(particles_[i], mats[i], cols[i]);
        } else {
            // The buffers were sized before the expired particles left; this trims them to the
            // survivors, the size Submit checks for.
            Buffers(all);
        }
        built_ = true;
        builtFacing_ = *facing;
    }
}

void ParticleSystem::Emitting(float step) {
    if (!playing_) return;
    // Emission time counts from the end of the start delay and is negative until then.
    const float before = time_ - startDelay;
    time_ += step;
    const float after = time_ - startDelay;
    if (after <= 0) return;
    const bool cycles = loop && duration > 0;
    // Continuous emission over the part of the step inside the emitting
    // time: every cycle while looping, the first one otherwise.
    if (emissionRate > 0 && duration > 0) {
        const float from = std::max(before, 0.0f);
        const float to = cycles ? after : std::min(after, duration);
        if (to > from) {
            pending_ += (to - from) * emissionRate;
            // A hair of slack: steps that sum to a whole particle in decimal
            // may fall just short of it in binary.
            const float whole = std::floor(pending_ + 1e-4f);
            // The fraction carries over: rate 10 over 0.25 s gives 2.5, so 2 are emitted and 0.5
            // waits. The whole part is taken off even when Emit has no room, so a full system does
            // not save up a burst.
            pending_ -= whole;
            Emit(static_cast<int>(std::min(whole, 1e6f)), to - from);
        }
    }
    // Set emissions: each time of each cycle that falls in [before, after),
    // so one at the very start of a cycle comes on its first step.
    float last = 0;
    // Each entry is worth one particle, so a time listed twice emits two. Negative and NaN entries
    // are skipped.
    for (float at : emissionTimes) {
        if (!(at >= 0)) continue;
        last = std::max(last, at);
        int count = 0;
        if (cycles) {
            // lo and hi are the first and last cycle numbers whose emission falls in the step.
            // With duration 2, at 0.5 and a step from 2.4 to 2.6, both are 1, so one is emitted; a
            // step ending exactly at 2.5 gives hi 0 and leaves it to the next.
            const float lo = std::max(std::ceil((before - at) / duration), 0.0f);
            const float hi = std::ceil((after - at) / duration) - 1;
            count = static_cast<int>(std::clamp(hi - lo + 1, 0.0f, 1e6f));
        } else if (at >= before && at < after) {
            count = 1;
        }
        if (count > 0) Emit(count, 0);
    }
    // The comparison with last is strict because a time equal to after has not been emitted yet;
    // stopping there would lose it.
    if (!cycles && after >= duration && after > last) playing_ = false;
}

void ParticleSystem::SimulateActive(float dt) {
    // Indexed, not iterated: the size is read again at each step.
    const auto& systems = LiveSystems();
    SceneView view;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        ParticleSystem* p = systems[i];
        if (p->IsAlive() && Runs(*p)) p->Advance(dt, &view.FacingFor(p->gameObject()->layer()));
    }
    const auto& trails = LiveTrails();
    for (std::size_t i = 0; i < trails.size(); ++i)
        if (Runs(*trails[i])) trails[i]->Record(dt);
}

void ParticleSystem::WriteAll(const SceneView::Facing& f) const {
    Buffers(particles_.size());
    const QuadWriter write{f.right, f.up, Cross(f.right, f.up), startColor, trailLength};
    Matrix4x4* mats = matrices_->data();
    Vector4* cols = colors_->front().second.data();
    for (std::size_t i = 0; i < particles_.size(); ++i) write(particles_[i], mats[i], cols[i]);
    built_ = true;
    builtFacing_ = f;
}

void ParticleSystem::Submit(RenderQueue& queue, const SceneView& view) const {
    GameObject* go = gameObject();
    if (particles_.empty() || !material || !go || !go->activeInHierarchy()) return;
    const SceneView::Facing& f = view.FacingFor(go->layer());
    // The frame loop wrote them as it moved the particles; anything since
    // (a hand-driven step, a clear, another camera) writes them again.
    const bool same = built_ && f.right == builtFacing_.right && f.up == builtFacing_.up &&
                      matrices_ && matrices_->size() == particles_.size();
    // right and up are enough to compare, since the third axis is computed from them.
    if (!same) WriteAll(f);
    DrawItem item;
    item.mesh = QuadMesh();
    item.material = material;
    item.layer = go->layer();
    item.sortingOrder = sortingOrder;
    item.name = go->name();
    item.object = go;
    // The draw shares these buffers instead of copying them. While it holds them, use_count is
    // above 1 and Buffers makes new ones for the next write.
    item.instances = matrices_;
    item.instanceVectors = colors_;
    queue.Submit(std::move(item));
}

// ----------------------------------------------------------------- trails

TrailRenderer::TrailRenderer() { Enlist(LiveTrails(), this, slot_); }

TrailRenderer::TrailRenderer(const TrailRenderer& o)
    : Cloneable(o), time(o.time), startWidth(o.startWidth), endWidth(o.endWidth),
      minVertexDistance(o.minVertexDistance), color(o.color), material(o.material), sortingOrder(o.sortingOrder),
      points_(o.points_) {
    Enlist(LiveTrails(), this, slot_);
}

TrailRenderer::~TrailRenderer() {
    Delist(LiveTrails(), this, slot_, [](TrailRenderer* t) -> std::size_t& { return t->slot_; });
}

void TrailRenderer::Clear() { points_.clear(); }

void TrailRenderer::Record(float dt) {
    if (dt > 0 && std::isfinite(dt))
        for (Point& p : points_) p.age += dt;
    // Runs before the checks below, so a trail whose time is set to 0 loses all its points.
    std::erase_if(points_, [this](const Point& p) { return !(p.age < time); });
    const Transform* t = transform();
    if (!t || !(time > 0)) return;
    const Vector3 at = t->position();
    // Points are stored oldest first, and the distance is measured from the newest. An object at
    // rest adds none once it has one, and its trail shrinks as the points expire.
    if (points_.empty() || Length(at - points_.back().position) >= minVertexDistance) points_.push_back({at, 0});
}

void TrailRenderer::Submit(RenderQueue& queue, const SceneView& view) const {
    GameObject* go = gameObject();
    if (points_.size() < 2 || !material || !go || !go->activeInHierarchy()) return;
    const SceneView::Facing& f = view.FacingFor(go->layer());
    const Vector3 forward = Cross(f.right, f.up);
    auto& mesh = *Writable(mesh_);
    const std::size_t n = points_.size();
    mesh.vertices.resize(n * 2);
    mesh.uv.resize(n * 2);
    mesh.colors32.resize(n * 2);
    std::vector<std::int32_t> indices;
    indices.reserve((n - 1) * 6);
    for (std::size_t i = 0; i < n; ++i) {
        // Newest point first: the band is widest at the object.
        auto newest = [this, n](std::size_t k) -> const Point& { return points_[n - 1 - k]; };
        const Point& p = newest(i);
        // Direction towards the next older point; the oldest has none and uses the segment before
        // it. That takes at least two points, which the check at the top ensures.
        const Vector3 dir = i + 1 < n ? newest(i + 1).position - p.position : p.position - newest(i - 1).position;
        Vector3 side = Cross(dir, forward);
        const float len = Length(side);
        // Where two points coincide or the segment runs along the view, the cross product has no
        // usable length, and the camera's right axis stands in to avoid dividing by almost zero.
        side = len > 1e-6f ? side / len : f.right;
        const float k = std::clamp(p.age / time, 0.0f, 1.0f);
        // Width and alpha follow the point's age, not its place in the band. With startWidth 1,
        // endWidth 0 and half the time gone, k is 0.5 and the band reaches 0.25 to each side.
        const float half = 0.5f * (startWidth + (endWidth - startWidth) * k);
        mesh.vertices[i * 2] = p.position + side * half;
        mesh.vertices[i * 2 + 1] = p.position - side * half;
        const float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
        mesh.uv[i * 2] = {u, 1};
        mesh.uv[i * 2 + 1] = {u, 0};
        const Color c{color.r, color.g, color.b, color.a * (1 - k)};
        mesh.colors32[i * 2] = mesh.colors32[i * 2 + 1] = Color32::FromColor(c);
        if (i + 1 < n) {
            const auto a = static_cast<std::int32_t>(i * 2);
            // Two triangles join this pair of vertices to the next: for i = 0 they are 0, 1, 3 and
            // 0, 3, 2. The last point starts no segment, which makes 6 indices for each of the n -
            // 1 segments.
            indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }
    mesh.SetTriangles(std::move(indices));
    mesh.RecalculateBounds();
    DrawItem item;
    item.mesh = mesh_;
    item.material = material;
    item.layer = go->layer();
    item.sortingOrder = sortingOrder;
    item.name = go->name();
    item.object = go;
    queue.Submit(std::move(item));
}

}  // namespace engine

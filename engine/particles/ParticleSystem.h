#pragma once
// Particle systems and trails: the scene components an effect is made of.
//
// ParticleSystem emits camera-facing quads and moves them on the CPU.
// After its start delay it emits `emissionRate` particles a second over
// each cycle of `duration` seconds (cycles repeat while `loop`), plus one
// particle at each of `emissionTimes` (seconds into a cycle). A particle
// lives `startLifetime` seconds and fades out over its life. Play, Pause,
// Stop and Clear act on this system only (an effect drives every system
// under its object one by one). Simulate(dt) advances it by dt seconds of
// scaled time, times `playbackSpeed`; the frame loop calls it for every
// system of an active object. With `hierarchyScaling` the sizes, speeds
// and emitter radius follow the object's world scale; without it they are
// taken as given (an effect scales them through `startSize` itself).
//
// TrailRenderer keeps a strip of its object's recent positions, each kept
// `time` seconds, drawn as a camera-facing band that narrows and fades.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace engine {

class ParticleSystem : public Cloneable<ParticleSystem, DrawingComponent> {
public:
    float startDelay = 0;
    float startLifetime = 5;
    float startSize = 1;
    float duration = 5;
    bool loop = true;
    float emissionRate = 10;
    // Emissions at set times (seconds into each cycle), one particle each.
    std::vector<float> emissionTimes;
    bool hierarchyScaling = true;
    float playbackSpeed = 1;
    // The share of particles that leave a trail (0..1): such a particle is
    // drawn stretched back along its motion over `trailLength` seconds.
    float trailRatio = 1;
    float trailLength = 0.1f;

    // Where and how particles start: inside a sphere of `shapeRadius` around
    // the object, at `startSpeed` units a second in a direction up to
    // `spreadAngle` degrees off the object's up axis; `gravity` pulls them
    // down the world's y axis (units a second squared).
    float startSpeed = 1;
    float spreadAngle = 25;
    float shapeRadius = 0;
    float gravity = 0;
    Color startColor{1, 1, 1, 1};
    int maxParticles = 1000;
    std::shared_ptr<Material> material;
    int sortingOrder = 0;
    // The random source's seed; 0 takes one from the engine's random source
    // when the system first plays. A fixed seed repeats the same particles.
    std::uint32_t randomSeed = 0;

    ParticleSystem();
    ParticleSystem(const ParticleSystem& o);
    ParticleSystem& operator=(const ParticleSystem&) = delete;
    ~ParticleSystem() override;

    // Starts a stopped system from the beginning of its first cycle (after
    // its start delay), or resumes a paused one; nothing while playing.
    void Play();
    // Freezes emission and the particles until Play.
    void Pause();
    // Ends emission; live particles finish their lives.
    void Stop();
    // Removes every live particle.
    void Clear();
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    // Emitting, or particles still live.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds of system time since Play (playback speed applied).
    float time() const { return time_; }
    void Simulate(float dt);

    // Simulates every system (and records every trail) of an active scene
    // object by dt seconds; the frame loop calls it once a frame.
    static void SimulateActive(float dt);

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age = 0;
        float lifetime = 0;
        float size = 0;
        bool trail = false;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    void Submit(RenderQueue& queue, const SceneView& view) const override;

private:
    float Uniform();  // [0, 1)
    void Emit(int count, float span);
    float ScaleFactor() const;
    // Simulate's work; with a facing, the instance data of every particle
    // is written in the same pass (the frame loop's way: one walk over the
    // particles a frame).
    void Advance(float dt, const SceneView::Facing* facing);
    // Emission over a step of `step` seconds of system time.
    void Emitting(float step);
    // The instance buffers for this frame, fresh when an earlier frame's
    // draw still holds them; false when they were replaced (all slots must
    // be written).
    bool Buffers(std::size_t n) const;
    void WriteAll(const SceneView::Facing& f) const;

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    float pending_ = 0;  // fractional particles of the continuous emission
    std::uint32_t state_ = 0;
    std::size_t slot_ = 0;  // place in the list of live systems
    // This frame's instance data, reused while no draw of an earlier frame
    // still holds it.
    mutable std::shared_ptr<std::vector<Matrix4x4>> matrices_;
    mutable std::shared_ptr<InstanceVectors> colors_;
    // The buffers hold every particle as it stands, facing builtFacing_.
    mutable bool built_ = false;
    mutable SceneView::Facing builtFacing_;
};

class TrailRenderer : public Cloneable<TrailRenderer, DrawingComponent> {
public:
    float time = 0.5f;
    float startWidth = 0.2f;
    float endWidth = 0;
    float minVertexDistance = 0.05f;
    Color color{1, 1, 1, 1};
    std::shared_ptr<Material> material;
    int sortingOrder = 0;

    TrailRenderer();
    TrailRenderer(const TrailRenderer& o);
    TrailRenderer& operator=(const TrailRenderer&) = delete;
    ~TrailRenderer() override;

    // Forgets every recorded position (a trail that restarts where its
    // object stands, not from where it stood when pooled).
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }
    // Ages the recorded positions by dt seconds and records the object's
    // position when it moved far enough.
    void Record(float dt);

    void Submit(RenderQueue& queue, const SceneView& view) const override;

private:
    friend class ParticleSystem;
    struct Point {
        Vector3 position;
        float age = 0;
    };
    std::vector<Point> points_;
    std::size_t slot_ = 0;
    mutable std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine

#pragma once
// Particle systems and trails: the scene components an effect is made of.
//
// ParticleSystem emits camera-facing quads over its duration and moves them
// on the CPU; Play, Pause, Stop and Clear act on this system only (an effect
// drives every system under its object one by one). Simulate(dt) advances
// it by dt seconds of scaled time; the frame loop calls it for the active
// systems.
//
// TrailRenderer keeps a strip of its object's recent positions.
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ParticleSystem : public Cloneable<ParticleSystem, Component> {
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
    // The share of particles that leave a trail (0..1).
    float trailRatio = 1;

    void Play();
    void Pause();
    void Stop();
    void Clear();
    bool IsPlaying() const;
    bool IsPaused() const;
    // Playing, or particles still live.
    bool IsAlive() const;
    int ParticleCount() const;
    void Simulate(float dt);

private:
    bool playing_ = false;
    bool paused_ = false;
};

class TrailRenderer : public Cloneable<TrailRenderer, Component> {
public:
    void Clear();
};

}  // namespace engine

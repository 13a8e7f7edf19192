#include "engine/particles/ParticleSystem.h"

namespace engine {

void ParticleSystem::Play() {
    playing_ = true;
    paused_ = false;
}
void ParticleSystem::Pause() {
    if (playing_) paused_ = true;
}
void ParticleSystem::Stop() {
    playing_ = false;
    paused_ = false;
}
void ParticleSystem::Clear() {}
bool ParticleSystem::IsPlaying() const { return playing_ && !paused_; }
bool ParticleSystem::IsPaused() const { return paused_; }
bool ParticleSystem::IsAlive() const { return playing_; }
int ParticleSystem::ParticleCount() const { return 0; }
void ParticleSystem::Simulate(float) {}

void TrailRenderer::Clear() {}

}  // namespace engine

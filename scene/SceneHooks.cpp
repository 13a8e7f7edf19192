#include "scene/SceneHooks.h"

#include <random>

namespace wc {

float SceneHooks::SceneTileResCacheTime() { return sceneTileResCacheTime ? sceneTileResCacheTime() : 30.0f; }

void SceneHooks::ClearSoundCache() {
    if (clearSoundCache) clearSoundCache();
}

int SceneHooks::RandomRange(int min, int max) {
    if (randomRange) return randomRange(min, max);
    if (max <= min) return min;
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(min, max - 1)(rng);
}

}  // namespace wc

/*
 * Runs the installed clean-up or cache-time function, or its built-in default otherwise.
 */
#include "scene/SceneHooks.h"

namespace wc {

float SceneHooks::SceneTileResCacheTime() { return sceneTileResCacheTime ? sceneTileResCacheTime() : 30.0f; }

void SceneHooks::ClearSoundCache() {
    if (clearSoundCache) clearSoundCache();
}

}  // namespace wc

#pragma once
// What the scene-change clean-up calls in the subsystems above it: a table
// of plain functions, each with an empty default, installed by the driver at
// start-up.
namespace wc {

struct SceneCleanupHooks {
    // Empties the sound manager's clip caches, its music clip and its
    // temporary music sources.
    static inline void (*ClearSoundCache)() = [] {};
};

}  // namespace wc

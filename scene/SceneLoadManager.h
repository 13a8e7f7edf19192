#pragma once
// The 3D scene loader: fetches the bundle of a scene packed as an engine
// scene ("map/scene/{name}.mirel3d"), starts the engine's asynchronous load
// of the scene by name and, one frame later, reports completion through
// OnSceneLoad and the terrain helper's scene flag. The completion never
// comes during LoadScene (the bundle arrives in a late update at the
// earliest), so the caller sets OnSceneLoad after LoadScene returns.
// Plain singleton, main thread only.
#include <functional>
#include <string>

#include "engine/task/Task.h"

namespace wc {

class WWWLoaderBatch;

class SceneLoadManager {
public:
    using SceneLoadComplete = std::function<void()>;

    static SceneLoadManager& GetInstance();
    // A fresh singleton (tests).
    static void ResetInstance() { GetInstance() = SceneLoadManager(); }
    // An empty name loads nothing and no completion comes.
    void LoadScene(const std::string& sceneName);

    SceneLoadComplete OnSceneLoad;
    std::string LoadingSceneName;

private:
    void LoadSceneComplete(WWWLoaderBatch* batch);
    engine::Task loadscene();
};

}  // namespace wc

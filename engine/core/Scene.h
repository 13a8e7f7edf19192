#pragma once
// The scene: every live scene object, the per-frame call lists, the queue
// of pending destroys and the scene change. The frame loop drives the Run*
// steps; everything here runs on the main thread.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Behaviour;

class Scene {
public:
    static const std::string& name();
    // A scene change: destroys (now, with OnDisable and OnDestroy) every
    // top-level scene object not kept by DontDestroyOnLoad, and takes the
    // new scene's name. Templates are not touched.
    static void Load(std::string name);
    // Destroys every object, kept and template ones included, and drops the
    // pending destroys (tests, shutdown).
    static void DestroyAll();

    // Top-level scene objects in creation order.
    static std::vector<GameObject*> GetRootGameObjects();
    // Live scene objects (templates not counted).
    static std::size_t objectCount();

    // Frame loop steps.
    static void RunStarts();
    static void RunFixedUpdate();
    static void RunUpdate();
    static void RunLateUpdate();
    // End of frame: pending destroys whose delay has passed, then the memory
    // of destroyed objects no handle holds is given back.
    static void RunDestroys();
    static void BroadcastPause(bool paused);
    static void BroadcastFocus(bool focused);
    static void BroadcastQuit();
    static void BroadcastLowMemory();
};

}  // namespace engine

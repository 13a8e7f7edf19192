#pragma once
// The frame runner. One frame, in this order:
//   1. the clock is read (Time::BeginFrame), then the input step, when one
//      is set, takes the frame's input events
//   2. Start of behaviours enabled since the last frame
//   3. the fixed steps due (FixedUpdate), 0.02 s of scaled time each
//   4. Start of behaviours enabled during the fixed steps
//   5. Update
//   6. work spread over frames (AsyncOperation) advances one step, then the
//      task waits: next frame, seconds, predicates (and what they free)
//   7. LateUpdate, then the particle systems and trails of active objects
//      move by the scaled frame time
//   8. the render step, when one is set
//   9. end-of-frame task waits
//  10. pending destroys, then the memory of destroyed objects
// Application events (pause, focus, low memory, quit) are broadcast to the
// enabled behaviours of active objects when the platform reports them.
#include <atomic>
#include <cstdint>
#include <functional>

namespace engine {

class FrameLoop {
public:
    FrameLoop();

    void RunFrame();
    std::int64_t framesRun() const { return framesRun_; }

    // Broadcast only on a change.
    void SetPaused(bool paused);
    void SetFocus(bool focused);
    bool paused() const { return paused_; }
    // OnLowMemory on behaviours, then the low-memory callbacks.
    void NotifyLowMemory();
    // The quit path, once: OnApplicationQuit, then every object is
    // destroyed (OnDisable, OnDestroy) and every task stopped. Asked for
    // from inside a frame (a component's update), it runs when that frame
    // has ended, so no callback loses the object it runs on.
    void Quit();
    bool hasQuit() const { return quit_; }

    // Called between the late update and the end-of-frame waits.
    void SetRenderStep(std::function<void()> step) { render_ = std::move(step); }
    // Called right after the clock is read, before any behaviour runs.
    void SetInputStep(std::function<void()> step) { input_ = std::move(step); }

    // Engine-wide low-memory callbacks (the platform's notice). Returns an id
    // for RemoveLowMemoryCallback.
    static std::uint64_t AddLowMemoryCallback(std::function<void()> callback);
    static void RemoveLowMemoryCallback(std::uint64_t id);

    // Safe from a signal handler or another thread: asks the program's loop
    // to take the quit path at its next frame.
    static void RequestQuit() { quitRequested_.store(true); }
    static bool quitRequested() { return quitRequested_.load(); }
    static void ClearQuitRequest() { quitRequested_.store(false); }

private:
    static inline std::atomic<bool> quitRequested_{false};
    std::function<void()> render_;
    std::function<void()> input_;
    std::int64_t framesRun_ = 0;
    bool paused_ = false;
    bool focused_ = true;
    bool quit_ = false;
    bool inFrame_ = false;
    bool quitPending_ = false;
};

}  // namespace engine

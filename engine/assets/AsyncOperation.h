#pragma once
// Work spread over frames. An operation is advanced one step each time the
// frame loop calls UpdateAll (once per frame, main thread); isDone turns
// true on the step that finishes it, and the completion callbacks run then.
// Pending operations are kept alive until they finish, even when the caller
// has let go of its handle.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    // Runs `callback` when the operation finishes (at once when it already has).
    void OnCompleted(std::function<void(AsyncOperation&)> callback);

    // Advances every pending operation by one step. Operations started by a
    // callback during the call wait for the next one.
    static void UpdateAll();
    static std::size_t PendingCount();
    // Forgets every pending operation without finishing it (shutdown, tests).
    static void AbandonAll();

protected:
    // Puts the operation in the pending list; call once after construction.
    void Begin();
    // One step of work; calls Finish() when there is nothing left to do.
    virtual void Advance() = 0;
    void Finish();
    float progress_ = 0;

private:
    bool done_ = false;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace engine

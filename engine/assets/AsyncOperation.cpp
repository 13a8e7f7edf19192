/*
 * Steps frame-spread work from one process-wide list of shared handles: Begin adds an operation,
 * UpdateAll advances it, and once Finish has marked it done UpdateAll drops it.
 */
#include "engine/assets/AsyncOperation.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<std::shared_ptr<AsyncOperation>>& Pending() {
    static std::vector<std::shared_ptr<AsyncOperation>> p;
    return p;
}
}  // namespace

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (!callback) return;
    if (done_) {
        callback(*this);
        return;
    }
    completed_.push_back(std::move(callback));
}

void AsyncOperation::Begin() { Pending().push_back(shared_from_this()); }

void AsyncOperation::Finish() {
    if (done_) return;
    done_ = true;
    progress_ = 1.0f;
    // done_ is already set, so a callback that registers another one has it run at once instead of
    // growing this list.
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) cb(*this);
}

void AsyncOperation::UpdateAll() {
    // Steps a copy, because Advance or a callback may call Begin and reallocate the list.
    auto batch = Pending();
    for (auto& op : batch)
        if (!op->done_) op->Advance();
    auto& pending = Pending();
    std::erase_if(pending, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
}

std::size_t AsyncOperation::PendingCount() { return Pending().size(); }

void AsyncOperation::AbandonAll() { Pending().clear(); }

}  // namespace engine

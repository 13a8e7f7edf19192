/*
 * Keeps a queue of events sorted by the frame they are due in and hands them to Input as Pump
 * counts frames. The gesture methods build on At and start one frame after the last pending event,
 * so consecutive calls play one after another instead of overlapping. At itself can place an event
 * anywhere, including between those of a gesture.
 */
#include "engine/input/InputInjector.h"

#include <algorithm>

namespace engine {

void InputInjector::At(int frames, InputEvent event) {
    Pending p{pumped_ + std::max(0, frames), std::move(event)};
    // upper_bound places the event behind those of the same frame, so events due together are
    // posted in the order they were added.
    auto it = std::upper_bound(pending_.begin(), pending_.end(), p.frame,
                               [](std::int64_t f, const Pending& q) { return f < q.frame; });
    pending_.insert(it, std::move(p));
}

int InputInjector::Last() const {
    // The -1 for an empty queue makes Last() + 1 equal 0, the next Pump. With pumped_ at 3 and the
    // last event at frame 5 it returns 2, so a new gesture starts at frame 6.
    return pending_.empty() ? -1 : static_cast<int>(pending_.back().frame - pumped_);
}

void InputInjector::Tap(Vector2 at, int finger, int holdFrames) {
    int start = Last() + 1;
    At(start, {InputEventKind::TouchDown, finger, at, {}, {}, 0, 0});
    // At least one frame lies between down and up; in the same frame the touch would show only as
    // Ended.
    At(start + std::max(1, holdFrames), {InputEventKind::TouchUp, finger, at, {}, {}, 0, 0});
}

void InputInjector::DoubleTap(Vector2 at, int finger, int gapFrames) {
    Tap(at, finger);
    // The gap runs from the first up to the second down. With the default of 2 the frames are down
    // 0, up 1, down 3, up 4. Input still decides by time and distance whether this counts as a
    // double tap.
    int start = Last() + std::max(1, gapFrames);
    At(start, {InputEventKind::TouchDown, finger, at, {}, {}, 0, 0});
    At(start + 1, {InputEventKind::TouchUp, finger, at, {}, {}, 0, 0});
}

void InputInjector::Drag(Vector2 from, Vector2 to, int steps, int finger) {
    int start = Last() + 1;
    steps = std::max(1, steps);
    At(start, {InputEventKind::TouchDown, finger, from, {}, {}, 0, 0});
    for (int i = 1; i <= steps; ++i) {
        // Starts at 1 / steps because the down event already covers `from`. Four steps from x 0 to
        // 100 give 25, 50, 75 and 100 on frames 1 to 4, and the up follows on frame 5.
        float k = static_cast<float>(i) / static_cast<float>(steps);
        Vector2 p{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k};
        At(start + i, {InputEventKind::TouchMove, finger, p, {}, {}, 0, 0});
    }
    At(start + steps + 1, {InputEventKind::TouchUp, finger, to, {}, {}, 0, 0});
}

void InputInjector::Click(Vector2 at, int button) {
    int start = Last() + 1;
    At(start, {InputEventKind::MouseDown, button, at, {}, {}, 0, 0});
    At(start + 1, {InputEventKind::MouseUp, button, at, {}, {}, 0, 0});
}

void InputInjector::Compose(const std::vector<std::string>& stages, const std::string& committed) {
    int at = Last() + 1;
    for (const auto& s : stages) At(at++, {InputEventKind::Composition, 0, {}, {}, s, 0, 0});
    At(at, {InputEventKind::Text, 0, {}, {}, committed, 0, 0});
}

void InputInjector::Type(const std::string& text) {
    At(Last() + 1, {InputEventKind::Text, 0, {}, {}, text, 0, 0});
}

void InputInjector::Key(int key, int holdFrames) {
    int start = Last() + 1;
    At(start, {InputEventKind::KeyDown, key, {}, {}, {}, 0, 0});
    At(start + std::max(1, holdFrames), {InputEventKind::KeyUp, key, {}, {}, {}, 0, 0});
}

bool InputInjector::Pump() {
    while (!pending_.empty() && pending_.front().frame <= pumped_) {
        Input::Post(std::move(pending_.front().event));
        pending_.pop_front();
    }
    // Counted after posting, so At(0) belongs to the coming Pump.
    ++pumped_;
    return !pending_.empty();
}

}  // namespace engine

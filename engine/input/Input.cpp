/*
 * Turns a queue of posted events into one fixed picture of input per frame. Post appends to the
 * queue; BeginFrame takes the whole queue, ages the previous frame's state, applies the events in
 * posting order and then calls the screen size listeners. The getters read the result, so their
 * answers change at BeginFrame or Reset and not in between. All of it sits in one shared State:
 * the lock protects the queue, while BeginFrame and the getters use the rest unlocked and so
 * belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "engine/time/Time.h"

namespace engine {
namespace {

struct TouchState {
    Touch touch;
    double changed = 0;  // frame time of its last change
};

struct State {
    std::mutex lock;  // Post may come from another thread
    std::vector<InputEvent> queued;
    std::vector<Touch> touches;
    // Ordered by finger id. BeginFrame rebuilds touches from this map, so a touch has to be
    // changed here to last.
    std::map<int, TouchState> live;
    // The last tap's end, for counting taps.
    Vector2 lastTapPosition;
    // Far enough in the past that the first touch cannot continue an earlier tap.
    double lastTapTime = -1e9;
    int lastTapCount = 0;
    // Held lasts from press to release; the down and up sets hold only the current frame's
    // transitions.
    std::set<int> mouseHeld, mouseDown, mouseUp;
    Vector2 mouse, wheel;
    std::set<int> keysHeld, keysDown, keysUp;
    std::string text, composition;
    std::uint64_t nextListener = 1;
    std::map<std::uint64_t, std::function<void(int, int)>> listeners;
};
// Built on first use, by whichever thread comes first, so it does not depend on the order of
// static initialisation.
State& S() {
    static State s;
    return s;
}

}  // namespace

std::vector<Touch>& Input::Touches() { return S().touches; }

void Input::Post(InputEvent event) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queued.push_back(std::move(event));
}

void Input::BeginFrame() {
    State& s = S();
    std::vector<InputEvent> events;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // The swap keeps the lock short; events posted from here on wait for the next frame.
        events.swap(s.queued);
    }
    // Read once, so all events of a frame share one time and tap intervals are measured between
    // frames.
    const double now = Time::unscaledTimeAsDouble();
    // Touches that ended last frame go; the rest start the frame stationary.
    for (auto it = s.live.begin(); it != s.live.end();) {
        // An ended touch stays through the frame it ended in, or nobody would see its last phase.
        // That is why it is erased here and not at the up event.
        TouchPhase p = it->second.touch.phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
            it = s.live.erase(it);
        } else {
            it->second.touch.phase = TouchPhase::Stationary;
            it->second.touch.deltaPosition = {};
            ++it;
        }
    }
    s.mouseDown.clear();
    s.mouseUp.clear();
    s.keysDown.clear();
    s.keysUp.clear();
    s.wheel = {};
    s.text.clear();
    std::vector<std::pair<int, int>> sizes;
    for (InputEvent& e : events) {
        switch (e.kind) {
            case InputEventKind::TouchDown: {
                TouchState t;
                t.touch.fingerId = e.id;
                t.touch.position = t.touch.rawPosition = e.position;
                t.touch.phase = TouchPhase::Began;
                Vector2 d = e.position - s.lastTapPosition;
                // Both limits are inclusive, and squares spare a root. After a tap ending at (100,
                // 100), a down 0.2 s later at (110, 110) gives 200 <= 400 and counts as 2; at
                // (115, 115) it gives 450 and starts again at 1.
                bool counts = now - s.lastTapTime <= kMultiTapSeconds &&
                              d.x * d.x + d.y * d.y <= kMultiTapPixels * kMultiTapPixels;
                t.touch.tapCount = e.taps > 0 ? e.taps : counts ? s.lastTapCount + 1 : 1;
                t.touch.deltaTime = static_cast<float>(now - t.changed);
                t.changed = now;
                s.live[e.id] = t;
                break;
            }
            case InputEventKind::TouchMove: {
                auto it = s.live.find(e.id);
                // A finger without a live entry, for instance after Reset, is ignored.
                if (it == s.live.end()) break;
                Touch& t = it->second.touch;
                // Moves within a frame add up: x going from 100 to 104 and then 110 gives a delta
                // of 10, not 6.
                t.deltaPosition = t.deltaPosition + (e.position - t.position);
                t.position = e.position;
                // Began outlasts moves in the same frame, otherwise code waiting for it would miss
                // the touch.
                if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                t.deltaTime = static_cast<float>(now - it->second.changed);
                it->second.changed = now;
                break;
            }
            case InputEventKind::TouchUp:
            case InputEventKind::TouchCancel: {
                auto it = s.live.find(e.id);
                if (it == s.live.end()) break;
                Touch& t = it->second.touch;
                t.deltaPosition = t.deltaPosition + (e.position - t.position);
                t.position = e.position;
                t.phase = e.kind == InputEventKind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
                t.deltaTime = static_cast<float>(now - it->second.changed);
                it->second.changed = now;
                // A cancelled touch leaves the tap record alone, so it neither starts nor
                // continues a multiple tap.
                if (e.kind == InputEventKind::TouchUp) {
                    s.lastTapPosition = t.position;
                    s.lastTapTime = now;
                    s.lastTapCount = t.tapCount;
                }
                break;
            }
            case InputEventKind::MouseDown:
                s.mouse = e.position;
                // insert succeeds only if the button was up, so a repeated down is no new press.
                // Press and release within one frame leave the button in mouseDown and mouseUp but
                // not in mouseHeld.
                if (s.mouseHeld.insert(e.id).second) s.mouseDown.insert(e.id);
                break;
            case InputEventKind::MouseUp:
                s.mouse = e.position;
                if (s.mouseHeld.erase(e.id)) s.mouseUp.insert(e.id);
                break;
            case InputEventKind::MouseMove: s.mouse = e.position; break;
            case InputEventKind::MouseWheel: s.wheel = s.wheel + e.delta; break;
            case InputEventKind::KeyDown:
                if (s.keysHeld.insert(e.id).second) s.keysDown.insert(e.id);
                break;
            case InputEventKind::KeyUp:
                if (s.keysHeld.erase(e.id)) s.keysUp.insert(e.id);
                break;
            case InputEventKind::Text:
                s.text += e.text;
                s.composition.clear();
                break;
            case InputEventKind::Composition: s.composition = e.text; break;
            case InputEventKind::ScreenSize: sizes.emplace_back(e.width, e.height); break;
        }
    }
    s.touches.clear();
    for (const auto& [id, t] : s.live) s.touches.push_back(t.touch);
    // Iterating over a copy lets a listener add or remove listeners. A removed one still gets this
    // frame's remaining sizes; an added one starts with a later frame.
    auto listeners = s.listeners;
    for (auto [w, h] : sizes)
        for (auto& [id, l] : listeners) l(w, h);
}

Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    // The default touch has finger 0 and phase Began, so compare the index with touchCount rather
    // than inspecting the result.
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(index)];
}

bool Input::GetMouseButton(int b) { return S().mouseHeld.count(b) > 0; }
bool Input::GetMouseButtonDown(int b) { return S().mouseDown.count(b) > 0; }
bool Input::GetMouseButtonUp(int b) { return S().mouseUp.count(b) > 0; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0}; }
Vector2 Input::mouseScrollDelta() { return S().wheel; }
bool Input::GetKey(int k) { return S().keysHeld.count(k) > 0; }
bool Input::GetKeyDown(int k) { return S().keysDown.count(k) > 0; }
bool Input::GetKeyUp(int k) { return S().keysUp.count(k) > 0; }
bool Input::anyKey() { return !S().keysHeld.empty() || !S().mouseHeld.empty(); }
bool Input::anyKeyDown() { return !S().keysDown.empty() || !S().mouseDown.empty(); }
const std::string& Input::inputString() { return S().text; }
const std::string& Input::compositionString() { return S().composition; }

std::uint64_t Input::AddScreenSizeListener(std::function<void(int, int)> listener) {
    State& s = S();
    std::uint64_t id = s.nextListener++;
    s.listeners[id] = std::move(listener);
    return id;
}
void Input::RemoveScreenSizeListener(std::uint64_t id) { S().listeners.erase(id); }

void Input::Reset() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.queued.clear();
    s.touches.clear();
    s.live.clear();
    s.lastTapTime = -1e9;
    s.lastTapCount = 0;
    s.mouseHeld.clear(), s.mouseDown.clear(), s.mouseUp.clear();
    // nextListener keeps counting, so an id from before the reset cannot remove a newer listener.
    s.keysHeld.clear(), s.keysDown.clear(), s.keysUp.clear();
    s.mouse = s.wheel = {};
    s.text.clear();
    s.composition.clear();
    s.listeners.clear();
}

}  // namespace engine

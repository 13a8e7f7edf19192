// Injected input through the frame loop's input step: taps and double taps,
// drags, mouse buttons and wheel, keys, text with composition, screen size.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "tests/engine/EngineFixture.h"

namespace {

using namespace engine;

// What one frame saw of the first touch (or none).
struct Seen {
    // Stays false for a frame without touches; the other fields then hold just their defaults.
    bool any = false;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position, delta;
    int tapCount = 0;
    float deltaTime = 0;
};

class InjectedInput : public enginetest::EngineTest {
protected:
    // Input is static and outlives a test, so it is reset both here and in TearDown. In the input
    // step Pump comes before BeginFrame: events posted by the injector are then seen in the same
    // frame, where the other order would show them one frame late.
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        loop.SetInputStep([this] {
            injector.Pump();
            Input::BeginFrame();
        });
    }
    void TearDown() override {
        Input::Reset();
        EngineTest::TearDown();
    }
    // Runs frames until the injector is done and one more frame passed.
    std::vector<Seen> RunAll(double dt = 0.05) {
        std::vector<Seen> seen;
        // The guard ends the loop after 200 frames if the injector never becomes idle.
        for (int guard = 0; guard < 200; ++guard) {
            // Idle is read before the frame runs. The frame that uses up the last event is
            // therefore followed by one more, in which a test can see that an ended touch is gone.
            bool wasIdle = injector.idle();
            Frame(dt);
            Seen s;
            if (Input::touchCount() > 0) {
                Touch t = Input::GetTouch(0);
                s = {true, t.phase, t.position, t.deltaPosition, t.tapCount, t.deltaTime};
            }
            seen.push_back(s);
            if (wasIdle) break;
        }
        return seen;
    }
    InputInjector injector;
};

TEST_F(InjectedInput, TapAndDoubleTap) {
    injector.Tap({10, 20});
    auto seen = RunAll();
    // A tap takes one frame for Began and one for Ended; the third is the extra frame from RunAll.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    EXPECT_EQ(seen[0].tapCount, 1);
    EXPECT_EQ(seen[1].phase, TouchPhase::Ended);
    EXPECT_FALSE(seen[2].any);  // an ended touch is gone the next frame

    // This follows soon after the tap at (10, 20) but lies well away from it, so the count starts
    // at 1 again and does not reach 2 and 3.
    injector.DoubleTap({100, 100});
    seen = RunAll();
    std::vector<int> counts;
    for (const auto& s : seen)
        if (s.any && s.phase == TouchPhase::Began) counts.push_back(s.tapCount);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));

    // A third tap soon after counts on.
    injector.Tap({100, 100});
    // The finger goes down in the first frame, and its count carries on from the 2 of the double
    // tap just before.
    EXPECT_EQ(RunAll()[0].tapCount, 3);
    // Too slow (0.2 s frames, the second tap 0.4 s after the first ended)
    // or too far away: the count starts again.
    Frame(1.0);
    // The full second that has passed keeps the first of these taps from joining the three before
    // it.
    injector.DoubleTap({100, 100});
    seen = RunAll(0.2);
    counts.clear();
    for (const auto& s : seen)
        if (s.any && s.phase == TouchPhase::Began) counts.push_back(s.tapCount);
    EXPECT_EQ(counts, (std::vector<int>{1, 1}));
    injector.Tap({300, 300});
    seen = RunAll();
    EXPECT_EQ(seen[0].tapCount, 1);
}

TEST_F(InjectedInput, DragMovesWithDeltasTimedByTheFrameClock) {
    // Four steps over (40, 20) make each move (10, 5). With the Began and Ended frames that gives
    // the six frames checked below.
    injector.Drag({0, 0}, {40, 20}, 4);
    auto seen = RunAll(0.1);
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0].phase, TouchPhase::Began);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].phase, TouchPhase::Moved) << i;
        EXPECT_FLOAT_EQ(seen[static_cast<std::size_t>(i)].delta.x, 10) << i;
        EXPECT_FLOAT_EQ(seen[static_cast<std::size_t>(i)].delta.y, 5) << i;
        // The touch's own delta time must equal the 0.1 s the frame was run with, not the real
        // time the test took.
        EXPECT_NEAR(seen[static_cast<std::size_t>(i)].deltaTime, 0.1, 1e-6) << i;
    }
    EXPECT_EQ(seen[5].phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(seen[5].position.x, 40);
}

TEST_F(InjectedInput, MouseStaysTheMouseAndKeysReportEdges) {
    // The press and the release fall in two successive frames, so each edge can be seen in a frame
    // of its own.
    injector.Click({5, 6}, 1);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);  // the mouse makes no touches
    EXPECT_FLOAT_EQ(Input::mousePosition().x, 5);
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
    // The 0 puts the event in the next frame. The wheel amount is carried in the event's delta,
    // not in its position.
    injector.At(0, {InputEventKind::MouseWheel, 0, {}, {0, -2}, {}, 0, 0});
    Frame();
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, -2);
    Frame();
    // Scroll counts for one frame only and falls back to 0 without an event to clear it.
    EXPECT_FLOAT_EQ(Input::mouseScrollDelta().y, 0);

    // Held for two frames: down in the first, still held in the second, released in the third.
    injector.Key(KeyCode::Return, 2);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_TRUE(Input::anyKeyDown());
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    EXPECT_TRUE(Input::GetKey(KeyCode::Return));
    EXPECT_FALSE(Input::anyKeyDown()) << "held is not down";
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Return));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InjectedInput, TextWithComposition) {
    // Each composition state takes one frame, followed by one for the committed text. In that
    // fourth frame the composition is already empty, so the text never shows as both, and the
    // fifth frame shows that the commit does not repeat.
    injector.Compose({"n", "ni", "\xE4\xBD\xA0"}, "\xE4\xBD\xA0\xE5\xA5\xBD");
    std::vector<std::string> composing, committed;
    for (int i = 0; i < 5; ++i) {
        Frame();
        composing.push_back(Input::compositionString());
        committed.push_back(Input::inputString());
    }
    EXPECT_EQ(composing, (std::vector<std::string>{"n", "ni", "\xE4\xBD\xA0", "", ""}));
    EXPECT_EQ(committed, (std::vector<std::string>{"", "", "", "\xE4\xBD\xA0\xE5\xA5\xBD", ""}));
}

TEST_F(InjectedInput, ScreenSizeChangesReachListeners) {
    std::vector<std::pair<int, int>> sizes;
    Input::AddScreenSizeListener([&](int w, int h) { sizes.emplace_back(w, h); });
    // The delay of 1 skips a frame: the first Frame below must not call the listener, the second
    // must call it once. Width and height travel in the last two fields of the event.
    injector.At(1, {InputEventKind::ScreenSize, 0, {}, {}, {}, 800, 600});
    Frame();
    EXPECT_TRUE(sizes.empty());
    Frame();
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{800, 600}}));
}

}  // namespace

// The touch event system on injected input: gestures as tables of frames,
// the ray cast's choices, multi-touch, the press filter and the listener.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "script/LuaState.h"
#include "resource/bundle/ResCommon.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UIHelper.h"

namespace uitest {
namespace {

using wc::UICamera;

// A at screen (520, 360), B at (920, 360).
constexpr float AX = 520, AY = 360, BX = 920;

// One input step of a gesture: finger 0 down, moved or up at (x, y), or a
// frame of `dt` seconds.
struct Op {
    // Selects which of the other members count: x and y for 'D', 'M' and 'U', dt for 'F' alone.
    char kind;  // 'D' down, 'M' move, 'U' up, 'F' frame
    float x = 0, y = 0;
    double dt = 0.1;
};
// These short builders let a gesture be read as one row of steps. Down, move and up only post
// input; the events come out at the next frame, so a row has to end with F or its last input would
// never be seen.
Op D(float x, float y) { return {'D', x, y}; }
Op M(float x, float y) { return {'M', x, y}; }
Op U(float x, float y) { return {'U', x, y}; }
Op F(double dt = 0.1) { return {'F', 0, 0, dt}; }

struct Gesture {
    const char* name;
    std::vector<Op> ops;
    // The whole event log joined by blanks, so a missing, extra or misplaced event fails the row.
    const char* expected;
};

using GestureTest = TouchTest;

TEST_F(GestureTest, TouchGesturesDeliverTheirEventsInOrder) {
    // The pixel rows sit on both sides of the 40 pixel limit: from AX - 20 to AX + 19 is 39, to AX
    // + 21 is 41. OnDrag keeps going to the pressed A even while the finger is over B, and only
    // the hover and drop events name B. A second tap brings no OnSelect, since A is still
    // selected.
    const Gesture cases[] = {
        {"tap", {D(AX, AY), F(), U(AX, AY), F()}, "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnClick"},
        {"39 pixels still clicks",
         {D(AX - 20, AY), F(), M(AX + 19, AY), F(), U(AX + 19, AY), F()},
         "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnClick"},
        {"41 pixels drags and does not click",
         {D(AX - 20, AY), F(), M(AX + 21, AY), F(), U(AX + 21, AY), F()},
         "A.OnPress(1) A.OnSelect(1) A.OnDragStart A.OnDragOver(A) A.OnDrag A.OnDragOut(A) A.OnDragEnd "
         "A.OnPress(0)"},
        {"drag from A over B drops on B",
         {D(AX, AY), F(), M(BX, AY), F(), U(BX, AY), F()},
         "A.OnPress(1) A.OnSelect(1) A.OnDragStart A.OnDragOver(A) A.OnDragOut(A) B.OnDragOver(A) A.OnDrag "
         "B.OnDragOut(A) A.OnDragEnd A.OnPress(0) B.OnDrop(A)"},
        {"double tap at 0.2 s",
         {D(AX, AY), F(), U(AX, AY), F(0.05), D(AX, AY), F(0.2), U(AX, AY), F(0.05)},
         "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnClick A.OnPress(1) A.OnPress(0) A.OnClick A.OnDoubleClick"},
        {"second tap at 0.35 s is no double click",
         {D(AX, AY), F(), U(AX, AY), F(0.05), F(0.3), D(AX, AY), F(0.05), U(AX, AY), F(0.05)},
         "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnClick A.OnPress(1) A.OnPress(0) A.OnClick"},
        {"hold 1.01 s is one long press and no click",
         {D(AX, AY), F(), F(1.01), F(), U(AX, AY), F()},
         "A.OnPress(1) A.OnSelect(1) A.OnLongPress A.OnPress(0)"},
        {"hold 0.99 s clicks", {D(AX, AY), F(), F(0.99), U(AX, AY), F(0)},
         "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnClick"},
    };
    for (const Gesture& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is taken down and set up again for each row, since the log, the selection
        // and the time of the last click would otherwise carry over; a tap soon after another
        // could count as a double click.
        TearDown();
        SetUp();
        Button("A", AX, AY);
        Button("B", BX, AY);
        Frame();  // panels find their widgets
        for (const Op& op : c.ops) {
            switch (op.kind) {
                case 'D': Down(op.x, op.y); break;
                case 'M': Move(op.x, op.y); break;
                case 'U': Up(op.x, op.y); break;
                default: Frame(op.dt);
            }
        }
        EXPECT_EQ(Joined(), c.expected);
    }
}

// The mouse has two separate limits, both far below the 40 pixels of a finger. A move of 3 pixels
// only clicks, 5 starts a drag and still clicks, and 11 drags without a click.
TEST_F(TouchTest, MouseUsesItsOwnThresholds) {
    Button("A", AX, AY);
    Frame();
    struct Case {
        float move;
        bool drags, clicks;
    } cases[] = {{3, false, true}, {5, true, true}, {11, true, false}};
    for (const Case& c : cases) {
        log.clear();
        // The pointer goes back to the start in a frame of its own before the press, so the offset
        // left by the row before is not taken for a part of this drag.
        Post(engine::InputEventKind::MouseMove, 0, AX, AY);
        Frame();
        Post(engine::InputEventKind::MouseDown, 0, AX, AY);
        Frame();
        Post(engine::InputEventKind::MouseMove, 0, AX + c.move, AY);
        Frame();
        Post(engine::InputEventKind::MouseUp, 0, AX + c.move, AY);
        Frame();
        const std::string s = Joined();
        // Only the presence of the two events is checked, as the log can also hold others, such as
        // hover events.
        EXPECT_EQ(s.find("OnDragStart") != std::string::npos, c.drags) << c.move << ": " << s;
        EXPECT_EQ(s.find("OnClick") != std::string::npos, c.clicks) << c.move << ": " << s;
    }
}

TEST_F(TouchTest, RaycastChoosesTheVisibleDeepestWidget) {
    struct Case {
        const char* name;
        // Runs after both widgets are built and before the frame, so its changes are in place when
        // the panels are updated and the ray is cast.
        std::function<void(TouchTest&, QuadWidget* a, QuadWidget* b)> setup;
        const char* hit;  // "" for none
    } cases[] = {
        {"the deeper of two overlapping widgets", [](TouchTest&, QuadWidget*, QuadWidget*) {}, "B"},
        {"zero alpha is not hit", [](TouchTest&, QuadWidget*, QuadWidget* b) { b->set_alpha(0); }, "A"},
        {"hitCheck rejects", [](TouchTest&, QuadWidget*, QuadWidget* b) { b->hitCheck = [](engine::Vector3) { return false; }; },
         "A"},
        {"raycastRect excludes the point",
         [](TouchTest&, QuadWidget*, QuadWidget*) {},
         ""},
        {"a widget clipped away at the point",
         [](TouchTest&, QuadWidget*, QuadWidget* b) {
             auto* clip = b->transform()->parent()->gameObject()->GetComponent<wc::UIPanel>();
             // Only the inner panel that holds B is clipped. A belongs to the outer panel, so it
             // stays visible and takes the hit.
             clip->set_clipping(wc::UIDrawCall::Clipping::SoftClip);
             clip->set_baseClipRegion({-1000, 0, 20, 720});  // a strip left of A's centre
         },
         "A"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QuadWidget* a = Button("A", AX, AY, 1);
        auto* inner = engine::GameObject::Create("Inner")->AddComponent<wc::UIPanel>();
        // The panel's depth counts before the widget's: B has depth 0 and A has 1, yet B is the
        // deeper one because its panel is at 5.
        inner->set_depth(5);
        QuadWidget* b = Button("B", AX, AY, 0, inner);
        // This row is found by its index, so the number has to follow if rows are added or removed
        // before it. The range from 0 to 100 on x leaves out the cast at 520, and then neither
        // widget is hit.
        if (i == 3) {
            cam->raycastRect[0] = 0;
            cam->raycastRect[2] = 100;
        }
        c.setup(*this, a, b);
        Frame();
        const bool hit = UICamera::Raycast({AX, AY, 0});
        EXPECT_EQ(hit, c.hit[0] != 0);
        // The hit object is read only after a successful cast, since there may be none to take a
        // name from.
        if (hit) {
            EXPECT_EQ(UICamera::rayHitObject()->name(), c.hit);
        }
        ++i;
    }
}

TEST_F(TouchTest, ADeeperWidgetOfAnotherCameraWinsAndTiesKeepCameraOrder) {
    // The second camera draws layer 5 only and the line below limits the first to layer 0, so each
    // sees just one of the two overlapping buttons. Its depth of -1 puts it behind the first in
    // the camera list.
    UICamera* second = NewCamera("Second", -1, 1 << 5);  // later in the list
    cam->gameObject()->GetComponent<engine::CameraComponent>()->cullingMask = 1;
    QuadWidget* a = Button("A", AX, AY, 1);
    auto* other = engine::GameObject::Create("Other")->AddComponent<wc::UIPanel>();
    other->gameObject()->set_layer(5);
    other->set_depth(3);
    QuadWidget* b = Button("B", AX, AY, 0, other);
    b->gameObject()->set_layer(5);
    Frame();
    ASSERT_EQ(UICamera::list().size(), 2u);
    EXPECT_EQ(UICamera::list().front(), cam);
    // The first camera has a hit of its own, A, so this shows that the cast goes on to the other
    // cameras and compares depths before it settles.
    ASSERT_TRUE(UICamera::Raycast({AX, AY, 0}));
    EXPECT_EQ(UICamera::rayHitObject(), b->gameObject());
    // The current camera follows the winning hit, not the order of the list.
    EXPECT_EQ(UICamera::currentCamera, second->cachedCamera());
    // Equal depths: the first camera's hit.
    other->set_depth(0);
    // With its panel at 0 and its own depth at 1, B now equals A, and the order of the cameras
    // decides.
    b->set_depth(1);
    Frame();
    ASSERT_TRUE(UICamera::Raycast({AX, AY, 0}));
    EXPECT_EQ(UICamera::rayHitObject(), a->gameObject());
}

TEST_F(TouchTest, AnEventCameraWithoutACameraLetsTouchesFallThrough) {
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<UICamera>();
    // With the fixture's camera off, the bare one becomes the event handler. It has no camera
    // component to cast with, so A gets nothing although the finger is right on it, and the events
    // go to the fallThrough object.
    cam->set_enabled(false);
    Button("A", AX, AY);
    auto* catcher = engine::GameObject::Create("Catcher");
    catcher->AddComponent<Recorder>();
    UICamera::fallThrough = catcher;
    Frame();
    ASSERT_EQ(UICamera::eventHandler(), bare);
    Down(AX, AY);
    Frame();
    Up(AX, AY);
    Frame();
    EXPECT_EQ(Joined(), "Catcher.OnPress(1) Catcher.OnSelect(1) Catcher.OnPress(0) Catcher.OnClick");
}

TEST_F(TouchTest, MultiTouch) {
    struct Case {
        const char* name;
        // These go into allowMultiTouch and onlyAllowTwoTouches of the camera before the row runs.
        bool multi, two;
        std::function<void(TouchTest&)> run;
        const char* expected;
    } cases[] = {
        {"two fingers beginning in one frame are both pressed", true, true,
         [](TouchTest& t) {
             t.Down(AX, AY, 0);
             // Both presses arrive in one step, yet there is just one selection: the press on B
             // takes it away from A, so OnSelect(0) comes before B's OnSelect(1).
             t.Down(BX, AY, 1);
             t.Step();
         },
         "A.OnPress(1) A.OnSelect(1) B.OnPress(1) A.OnSelect(0) B.OnSelect(1)"},
        {"a finger beginning while another is down waits a frame", true, true,
         [](TouchTest& t) {
             t.Down(AX, AY, 0);
             t.Step();
             t.Down(BX, AY, 1);
             t.Step();
             // The bar marks a frame border in the log. It stands before B's press in the expected
             // text, which proves that the press came with the third step and not with the second.
             t.log.push_back("|");
             t.Step();
         },
         "A.OnPress(1) A.OnSelect(1) | B.OnPress(1) A.OnSelect(0) B.OnSelect(1)"},
        {"a negative coordinate on a later touch is ignored", true, true,
         [](TouchTest& t) {
             t.Down(AX, AY, 0);
             t.Step();
             // Finger 1 starts at x = -5. The two steps that follow give it time to turn up late,
             // as in the row above, and it still must not.
             t.Down(-5, AY, 1);
             t.Step();
             t.Step();
         },
         "A.OnPress(1) A.OnSelect(1)"},
        {"without multi-touch only the first touch counts", false, true,
         [](TouchTest& t) {
             t.Down(AX, AY, 0);
             t.Down(BX, AY, 1);
             t.Step();
             t.Step();
         },
         "A.OnPress(1) A.OnSelect(1)"},
        {"only two touches", true, true,
         [](TouchTest& t) {
             t.Down(AX, AY, 0);
             t.Down(BX, AY, 1);
             // The third finger lands on button C, so a press that slipped through would show up
             // in the log as an event of C.
             t.Down(AX + 700, AY + 200, 2);
             t.Step();
             t.Step();
         },
         "A.OnPress(1) A.OnSelect(1) B.OnPress(1) A.OnSelect(0) B.OnSelect(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Button("A", AX, AY);
        Button("B", BX, AY);
        Button("C", AX + 700, AY + 200);
        cam->allowMultiTouch = c.multi;
        cam->onlyAllowTwoTouches = c.two;
        Frame();
        c.run(*this);
        EXPECT_EQ(Joined(), c.expected);
    }
}

TEST_F(TouchTest, TheFilterBlocksPressesAndUnlocksAfterThreeSeconds) {
    Button("A", AX, AY);
    std::vector<std::string> scripts;
    // The script that runs on unlock is recorded instead of executed, so the test needs no script
    // state.
    UICamera::runScript = [&](const std::string& s) { scripts.push_back(s); };
    Frame();
    // This filter refuses every object, so neither the press nor the release leaves anything in
    // the log.
    UICamera::set_filter([](engine::GameObject*) { return false; });
    Down(AX, AY);
    Frame(0.1);
    Up(AX, AY);
    Frame(0.1);
    EXPECT_EQ(Joined(), "");
    Frame(2.6);  // 2.9 s after it was set
    EXPECT_TRUE(UICamera::hasFilter());
    EXPECT_TRUE(scripts.empty());
    // The camera that was first when the filter was set goes; the unlock
    // still comes.
    UICamera* second = NewCamera("Second", -5);
    cam->set_enabled(false);
    Frame(0.2);  // 3.1 s
    EXPECT_EQ(UICamera::eventHandler(), second);
    EXPECT_FALSE(UICamera::hasFilter());
    // The unlock runs exactly one line of script, and only once.
    EXPECT_EQ(scripts, std::vector<std::string>{"BaseUIPanel.__filter_ref = 0"});
    // The same press that was swallowed before now reaches A.
    Down(AX, AY);
    Frame();
    EXPECT_EQ(Joined(), "A.OnPress(1) A.OnSelect(1)");
}

TEST_F(TouchTest, TouchCallbackObserverSeesEveryCastPosition) {
    Button("A", AX, AY);
    std::vector<engine::Vector2> seen;
    UICamera::touchObserver = [&](engine::Vector2 p) { seen.push_back(p); };
    Frame();
    Down(100, 200);
    Frame();
    Move(110, 210);
    Frame();
    Up(110, 210);
    Frame();
    // Down, move and up give one position each; the frame before the first touch adds none. The
    // release still reports where the finger left.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (engine::Vector2{100, 200}));
    EXPECT_EQ(seen[2], (engine::Vector2{110, 210}));
}

TEST_F(TouchTest, ListenerCallsHostCallbacksAndNeedsAnEnabledCollider) {
    QuadWidget* a = Button("A", AX, AY);
    auto* l = wc::UIEventListener::Get(a->gameObject());
    // A second Get returns the listener already there, so callbacks set through either pointer
    // land in one place.
    EXPECT_EQ(wc::UIEventListener::Get(a->gameObject()), l);
    std::vector<std::string> calls;
    l->onPress = [&](engine::GameObject*, bool b) { calls.push_back(b ? "press" : "release"); };
    l->onClick = [&](engine::GameObject*) { calls.push_back("click"); };
    Frame();
    Down(AX, AY);
    Frame();
    Up(AX, AY);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "release", "click"}));
    calls.clear();
    a->gameObject()->GetComponent<engine::BoxCollider>()->set_enabled(false);
    // The handler is called directly, past the ray cast, so it is the listener itself that refuses
    // because of the disabled collider.
    l->OnClick();
    EXPECT_TRUE(calls.empty());
    l->Clear();
    EXPECT_FALSE(l->onPress);
}

TEST_F(TouchTest, APinchOnOneWidgetScrollsByWindowUnits) {
    QuadWidget* a = Button("A", AX, AY);
    // The widget and its collider are widened separately, since setting the width does not serve
    // both here. At 600 wide it reaches 300 to either side, so both fingers stay on A throughout,
    // even at 100 from the centre.
    a->set_width(600);
    a->gameObject()->GetComponent<engine::BoxCollider>()->size = {600, 100, 0};
    auto* l = wc::UIEventListener::Get(a->gameObject());
    std::vector<float> scrolls;
    int drags = 0;
    l->onScroll = [&](engine::GameObject*, float d) { scrolls.push_back(d); };
    l->onDrag = [&](engine::GameObject*, engine::Vector2) { ++drags; };
    Frame();
    // No UI root: window units are pixels. Fingers 100 apart, then 120.
    Down(AX - 50, AY, 0);
    Down(AX + 50, AY, 1);
    Frame();
    // Each finger moves 50 pixels, which is past the drag limit. This frame only starts the drags:
    // no scroll has been counted for it when the next frame is checked.
    Move(AX - 100, AY, 0);  // drags start past 40 pixels
    Move(AX + 100, AY, 1);
    Frame();
    Move(AX - 60, AY, 0);
    Move(AX + 60, AY, 1);
    Frame();
    // Each finger's step counts: 200 -> 160 -> 120 apart.
    ASSERT_EQ(scrolls.size(), 2u);
    // The fingers are handled one after the other. Finger 0 moves in by 40 and changes the
    // distance from 200 to 160, then finger 1 takes it to 120. Each change of -40 is sent as -0.4,
    // a hundredth per window unit.
    EXPECT_NEAR(scrolls[0], -0.4f, 1e-4f);
    EXPECT_NEAR(scrolls[1], -0.4f, 1e-4f);
    // Finger 0 is posted at its old place, so only finger 1 changes the distance, by 20, and a
    // single scroll of 0.2 is added.
    Move(AX - 60, AY, 0);
    Move(AX + 80, AY, 1);  // 120 -> 140 apart
    Frame();
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_NEAR(scrolls[2], 0.2f, 1e-4f);
    // While two fingers hold the same widget their movement is sent as scrolling only, and onDrag
    // stays silent.
    EXPECT_EQ(drags, 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Sits on the navigation object and turns each message it receives into text, so a row can compare
// kind, key and order at once. The messages reach it through the names registered at the start of
// the test.
class Navigated : public engine::Cloneable<Navigated, engine::Behaviour> {
public:
    std::vector<std::string> got;
    void OnNavigate(int key) { got.push_back("OnNavigate(" + std::to_string(key) + ")"); }
    // Takes no argument, so only the arrival is noted; the amount is checked through lastPanDelta
    // after the loop.
    void OnPan() { got.push_back("OnPan"); }
    void OnKey(int key) { got.push_back("OnKey(" + std::to_string(key) + ")"); }
};

// Controller axes: a step beyond 0.75 either way navigates once per 0.25 s
// (vertical first), pan axes send their amount times the frame time.
TEST_F(TouchTest, ControllerAxesNavigateAndPanTheNavigationObject) {
    engine::Messages::Register<Navigated>("OnNavigate", &Navigated::OnNavigate);
    engine::Messages::Register<Navigated>("OnPan", &Navigated::OnPan);
    engine::Messages::Register<Navigated>("OnKey", &Navigated::OnKey);
    cam->useController = true;
    cam->horizontalPanAxisName = "PanX";
    cam->verticalPanAxisName = "PanY";
    QuadWidget* target = Button("Target", 300, 300);
    auto* nav = target->gameObject()->AddComponent<Navigated>();
    std::map<std::string, float> axes;
    // Axis values come from the map instead of a device, and a name not in the map yet reads as 0.
    wc::UICamera::GetAxis = [&axes](const std::string& name) { return axes[name]; };
    Step();
    wc::UICamera::set_controllerNavigationObject(target->gameObject());

    // Hides the fixture's Frame() inside this test, so time is advanced with Step here.
    struct Frame {
        double dt;
        float horizontal, vertical, panX, panY;
        std::vector<std::string> want;
    };
    // The rows share one timer, so their order matters: the second comes 0.1 s after a step and is
    // held back, the third comes 0.1 + 0.2 = 0.3 s after it and passes. The vertical axis gives
    // 273 above and 274 below zero, the horizontal one 275 and 276. In the fourth row the vertical
    // 0.5 is too small, so the horizontal axis gets its turn.
    const Frame frames[] = {
        {0.1, 0, 0.9f, 0, 0, {"OnNavigate(273)"}},
        {0.1, 0, 0.9f, 0, 0, {}},  // within 0.25 s of the last step
        {0.2, 0.8f, -0.8f, 0, 0, {"OnNavigate(274)"}},  // vertical is read first
        {0.3, 0.8f, 0.5f, 0, 0, {"OnNavigate(275)"}},
        {0.3, -0.76f, 0, 0, 0, {"OnNavigate(276)"}},
        {0.3, 0.75f, -0.75f, 0, 0, {}},  // not beyond 0.75
        {0.5, 0, 0, 2, -1, {"OnPan"}},
    };
    for (const Frame& f : frames) {
        axes["Horizontal"] = f.horizontal;
        axes["Vertical"] = f.vertical;
        axes["PanX"] = f.panX;
        axes["PanY"] = f.panY;
        // Cleared on every row, so an empty want really means that this frame sent nothing.
        nav->got.clear();
        Step(f.dt);
        EXPECT_EQ(nav->got, f.want) << f.horizontal << " " << f.vertical;
    }
    EXPECT_EQ(wc::UICamera::currentScheme(), wc::UICamera::ControlScheme::Controller);
    // Left by the last row, whose frame was 0.5 s long: an axis at 2 gives 1 and an axis at -1
    // gives -0.5.
    EXPECT_FLOAT_EQ(wc::UICamera::lastPanDelta.x, 2 * 0.5f);
    EXPECT_FLOAT_EQ(wc::UICamera::lastPanDelta.y, -1 * 0.5f);

    // A disabled controller reads no axes.
    wc::UICamera::mDisableController = true;
    // A full deflection and a wait of 0.5 s would both be enough for a step, so only the disabled
    // flag can hold it back.
    axes["Vertical"] = 1;
    nav->got.clear();
    Step(0.5);
    EXPECT_TRUE(nav->got.empty());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// A script function as the press filter: it sees the pressed object, only a
// first result of true lets the press through, and the filter lets go of
// the function when it unlocks.
TEST_F(TouchTest, AScriptFilterDecidesByItsFirstResultAndIsReleasedOnUnlock) {
    wc::LuaState state;
    // The filter notes how many arguments it was given and what the second one was. The extra
    // parentheses around select cut its results down to one value for tostring.
    state.DoString(R"(
        seen = {}
        allow = false
        function filter(...) seen[#seen + 1] = select("#", ...) .. ":" .. tostring((select(2, ...))) return allow end
        function yes() return 1 end
        function fails() error("no") end
    )", "filter");
    Button("A", AX, AY);
    Button("B", AX + 300, AY);
    // The unlock sends a line of script meant for a table this state does not have, so the hook
    // swallows it.
    UICamera::runScript = [](const std::string&) {};
    Frame();
    struct Case {
        const char* fn;
        const char* setup;
        float x;
        const char* want;
    };
    // The second row presses B and the others press A, so the expected text also shows which
    // object was let through.
    const Case cases[] = {
        {"filter", "allow = false", AX, ""},
        {"filter", "allow = true", AX + 300, "B.OnPress(1) B.OnSelect(1)"},
        {"yes", "", AX, ""},    // 1 is not true
        {"fails", "", AX, ""},  // a failing filter lets nothing through
    };
    for (const Case& c : cases) {
        state.DoString(c.setup, "setup");
        // A weak pointer watches the function without keeping it alive, so it expires exactly when
        // the last owner lets go.
        std::weak_ptr<wc::LuaFunction> held;
        {
            wc::LuaFunctionPtr f = state.GetFunction(c.fn);
            held = f;
            // Moved, not copied, so that the test keeps no reference of its own that would hide a
            // filter failing to release the function.
            UICamera::set_filter(std::move(f));
        }
        log.clear();
        Down(c.x, AY);
        Frame(0.1);
        EXPECT_EQ(Joined(), c.want) << c.fn;
        // The finger is lifted and the time run past the three seconds before the next row, so
        // each row starts with no touch and no filter.
        Up(c.x, AY);
        Frame(3.5);  // unlocked: the filter's function is released
        EXPECT_FALSE(UICamera::hasFilter()) << c.fn;
        EXPECT_TRUE(held.expired()) << c.fn;
    }
    EXPECT_EQ(state["seen"].Get<wc::LuaTablePtr>() != nullptr, true);
    state.DoString("first = seen[1]", "t");
    EXPECT_EQ(state["first"].String(), "2:nil");  // the pressed object, then nothing
}

// The desktop mini-game host pushes its pointer and wheel; the engine's own
// pointer (here over B) and wheel do not count there.
class WxPCHostTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // The flag lives on the shared hub and changes how every later test would read its
        // pointer, so teardown clears it again.
        wc::ResCommon::instance().IsWxPCRuntime = true;
    }
    void TearDown() override {
        wc::ResCommon::instance().IsWxPCRuntime = false;
        TouchTest::TearDown();
    }
    // Writes the static members the way the host would. Nothing is handled until the next frame
    // reads them.
    static void Push(float x, float y, float dx, float dy) {
        UICamera::wxPCMouseX = x;
        UICamera::wxPCMouseY = y;
        UICamera::wxPCMouseDeltaX = dx;
        UICamera::wxPCMouseDeltaY = dy;
    }
};

TEST_F(WxPCHostTest, ThePushedPointerTakesTheWheelAndTheEnginesButtonClicksThere) {
    Button("A", AX, AY);
    Button("B", BX, AY);
    // The engine's pointer is parked over B and the pushed one goes to A, so every event below
    // tells by its target which of the two was used.
    Post(engine::InputEventKind::MouseMove, 0, BX, AY);
    Frames(2);
    Push(AX, AY, 3, 0);
    Frame();
    EXPECT_EQ(UICamera::wxPCHoveredObject(), engine::GameObject::Find("A"));
    struct Case {
        float pushed;
        const char* expected;
    };
    // Only the sign of the pushed value counts, and it is turned around: 1 scrolls by -0.1 and
    // -0.5 by 0.1, each the fixed step. A value as small as 0.0005 sends nothing but is reset to
    // zero all the same.
    for (Case c : {Case{1, "A.OnScroll(-0.100000)"}, Case{-0.5f, "A.OnScroll(0.100000)"}, Case{0.0005f, ""}}) {
        log.clear();
        UICamera::wxPCScrollDelta = c.pushed;
        engine::InputEvent wheel;
        wheel.kind = engine::InputEventKind::MouseWheel;
        wheel.delta = {0, 4};  // the engine's wheel is not read on this host
        engine::Input::Post(wheel);
        Frame();
        EXPECT_EQ(Joined(), c.expected) << c.pushed;
        EXPECT_EQ(UICamera::wxPCScrollDelta, 0.0f) << "read once";
    }
    log.clear();
    // With a step of 0.25 a pushed 2 gives -0.25, so the size of the push still has no effect.
    UICamera::wxPCScrollStep = 0.25f;
    UICamera::wxPCScrollDelta = 2;
    Frame();
    EXPECT_EQ(Joined(), "A.OnScroll(-0.250000)");
    // The step is static, so the value used in the rows above is put back for later tests.
    UICamera::wxPCScrollStep = 0.1f;

    log.clear();
    // The engine's button is pressed at B's position, but only the fact of the press is used;
    // where it lands is decided by the pushed pointer over A.
    Post(engine::InputEventKind::MouseDown, 0, BX, AY);
    Frame();
    Post(engine::InputEventKind::MouseUp, 0, BX, AY);
    Frame();
    // A mouse release hovers the released object again before the click.
    EXPECT_EQ(Joined(), "A.OnPress(1) A.OnSelect(1) A.OnPress(0) A.OnHover(1) A.OnClick");

    // The pushed pointer moves on to B: the wheel follows it.
    Push(BX, AY, 400, 0);
    Frame();
    // The move to B brings events of its own, which are dropped so that the log holds the scroll
    // alone.
    log.clear();
    UICamera::wxPCScrollDelta = 1;
    Frame();
    EXPECT_EQ(Joined(), "B.OnScroll(-0.100000)");
}

TEST_F(TouchTest, OffTheDesktopHostThePushedValuesAreNotRead) {
    Button("A", AX, AY);
    Post(engine::InputEventKind::MouseMove, 0, AX, AY);
    Frames(2);
    log.clear();
    // Pushed values are set to point at B and to scroll the other way, so using them by mistake
    // would change the target or the sign.
    UICamera::wxPCScrollDelta = 1;
    UICamera::wxPCMouseX = BX;
    UICamera::wxPCMouseDeltaX = 5;
    engine::InputEvent wheel;
    wheel.kind = engine::InputEventKind::MouseWheel;
    wheel.delta = {0, 2};
    engine::Input::Post(wheel);
    Frame();
    // Here the engine's wheel is passed on as it is, 2 for 2, without the fixed step or the turned
    // sign.
    EXPECT_EQ(Joined(), "A.OnScroll(2.000000)");
    // The pushed value is neither used nor reset, as it would be after a read.
    EXPECT_EQ(UICamera::wxPCScrollDelta, 1.0f);
    EXPECT_EQ(UICamera::wxPCHoveredObject(), nullptr);
}

TEST_F(TouchTest, KeysAreReadOnlyWhenTheAnyKeyReaderSaysOneWentDown) {
    std::vector<int> keys;
    UICamera::onKey = [&](engine::GameObject*, int key) { keys.push_back(key); };
    Frame();
    for (bool reported : {true, false}) {
        keys.clear();
        // The same key goes down in both rounds and only the answer of this reader differs, so it
        // alone decides whether keys are looked at.
        UICamera::GetAnyKeyDown = [reported] { return reported; };
        Post(engine::InputEventKind::KeyDown, 'a', 0, 0);
        Frame();
        Post(engine::InputEventKind::KeyUp, 'a', 0, 0);
        Frame();
        EXPECT_EQ(keys, reported ? std::vector<int>{'a'} : std::vector<int>{}) << reported;
    }
    // The engine's reader by default: a held key is not a new one.
    UICamera::GetAnyKeyDown = nullptr;
    keys.clear();
    Post(engine::InputEventKind::KeyDown, 'b', 0, 0);
    Frames(3);
    EXPECT_EQ(keys, std::vector<int>{'b'});
}

}  // namespace
}  // namespace uitest

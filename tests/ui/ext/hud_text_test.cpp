// HUD texts on the test clock: the end rule (the last evaluation lands past
// the duration, the callback runs on the next step, once), Restart and stop,
// the pass that survives a component leaving its list mid-walk and steps
// each component once per frame, and what each curve channel writes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/CameraComponent.h"
#include "script/LuaState.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/ext/HUDText.h"

namespace {

using wc::HUDText;
using Curve = HUDText::Curve;

// A straight line from v0 at 0 to v1 at `end` (held outside).
Curve Line(float v0, float v1, float end) {
    auto c = std::make_shared<engine::AnimationCurve>();
    const float slope = (v1 - v0) / end;
    c->AddKey({0, v0, slope, slope});
    c->AddKey({end, v1, slope, slope});
    return c;
}

HUDText* gDisableInCallback = nullptr;

class HudTextTest : public uitest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        HUDText::sHUDTextList().Clear();
        // Half-second frames are not cut short.
        engine::Time::setMaximumDeltaTime(1);
        state.DoString(R"(
            calls = {}
            function counter(name) return function() calls[name] = (calls[name] or 0) + 1 end end
        )",
                       "fixture");
        lua_register(state.L, "disable_self", [](lua_State*) -> int {
            gDisableInCallback->set_enabled(false);
            return 0;
        });
        Frame();
    }
    void TearDown() override {
        ToolkitTest::TearDown();
        engine::Time::setMaximumDeltaTime(1.0f / 3);
        HUDText::sHUDTextList().Clear();
    }
    wc::LuaFunctionPtr Counter(const std::string& name) {
        state.DoString(name + "_cb = counter('" + name + "')", "counter");
        return state.GetFunction(name + "_cb");
    }
    int Calls(const std::string& name) {
        auto v = state.DoString("return calls['" + name + "'] or 0", "calls");
        return v && !v->empty() ? static_cast<int>((*v)[0].Number()) : -1;
    }
    // A frame of dt seconds, then the late pass.
    void Step(double dt) {
        Frame(dt);
        HUDText::UpdateHudText();
    }
    static engine::GameObject* NewObject(const std::string& name, engine::Vector3 at = {}) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->set_localPosition(at);
        return go;
    }

    wc::LuaState state;
};

TEST_F(HudTextTest, TheLastEvaluationLandsPastTheDurationAndTheCallbackRunsOnceOnTheNextStep) {
    engine::GameObject* go = NewObject("hit", {5, 0, 0});
    HUDText* h = HUDText::begin(go, 3, Line(0, 30, 3), nullptr, nullptr, nullptr, Counter("end"));
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 5) << "begin evaluates at 0 at once";
    struct Row {
        float tm;  // time of the evaluation after the step
        int calls;
        bool stopped;
    };
    // Steps of 0.5 s: 3.0 is not past the duration, 3.5 is the last
    // evaluation, the step after it ends the run.
    const std::vector<Row> rows = {{0.5f, 0, false}, {1, 0, false},  {1.5f, 0, false}, {2, 0, false},
                                   {2.5f, 0, false}, {3, 0, false},  {3.5f, 0, false}, {3.5f, 1, true},
                                   {3.5f, 1, true},  {3.5f, 1, true}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        Step(0.5);
        EXPECT_NEAR(h->tm, rows[i].tm, 1e-4);
        EXPECT_EQ(Calls("end"), rows[i].calls);
        EXPECT_EQ(h->stoped, rows[i].stopped);
    }
    // The curve is held at its end value past its last key.
    EXPECT_NEAR(go->transform()->localPosition().x, 35, 1e-3);
}

TEST_F(HudTextTest, RestartRunsAgainAndCallsBackAgainWhileStopFreezes) {
    engine::GameObject* go = NewObject("hit");
    HUDText* h = HUDText::begin(go, 1, nullptr, Line(0, 10, 1), nullptr, nullptr, Counter("end"));
    for (int i = 0; i < 6; ++i) Step(0.5);
    ASSERT_EQ(Calls("end"), 1);
    ASSERT_NEAR(go->transform()->localPosition().y, 10, 1e-3);

    h->Restart();
    EXPECT_FALSE(h->stoped);
    EXPECT_NEAR(go->transform()->localPosition().y, 0, 1e-3) << "back at rest, evaluated at 0";
    Step(0.5);
    EXPECT_NEAR(go->transform()->localPosition().y, 5, 1e-3);
    for (int i = 0; i < 5; ++i) Step(0.5);
    EXPECT_EQ(Calls("end"), 2);

    h->Restart();
    Step(0.25);
    h->stop();
    const float frozen = go->transform()->localPosition().y;
    for (int i = 0; i < 8; ++i) Step(0.5);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().y, frozen);
    EXPECT_EQ(Calls("end"), 2) << "a stopped run never reaches its end";
}

TEST_F(HudTextTest, ACallbackThatRestartsItsOwnRunIsNotStoppedBehindItsBack) {
    engine::GameObject* go = NewObject("loop");
    state.DoString(
        "function again() calls.again = (calls.again or 0) + 1; "
        "hud:Restart() end",
        "again");
    HUDText* h = HUDText::begin(go, 1, Line(0, 1, 1), nullptr, nullptr, nullptr, state.GetFunction("again"));
    // No binding layer here: the script reaches the component through a
    // host function in its place.
    static HUDText* restartTarget = nullptr;
    restartTarget = h;
    lua_register(state.L, "restart_hud", [](lua_State*) -> int {
        restartTarget->Restart();
        return 0;
    });
    state.DoString("hud = { Restart = function() restart_hud() end }", "hud");
    for (int i = 0; i < 4; ++i) Step(0.5);
    ASSERT_EQ(Calls("again"), 1);
    EXPECT_FALSE(h->stoped);
    for (int i = 0; i < 4; ++i) Step(0.5);
    EXPECT_EQ(Calls("again"), 2);
}

TEST_F(HudTextTest, APassStepsEveryComponentOnceAlsoWhenOneLeavesTheListInItsCallback) {
    // The first one ends at once and disables itself from its callback;
    // the two behind it must still be stepped in that frame.
    HUDText* first = HUDText::begin(NewObject("a"), 0, Line(0, 1, 1), nullptr, nullptr, nullptr, nullptr);
    state.DoString("function leave() disable_self() end", "leave");
    first->luaCallBack = state.GetFunction("leave");
    gDisableInCallback = first;
    HUDText* second = HUDText::begin(NewObject("b"), 5, Line(0, 10, 10), nullptr, nullptr, nullptr, nullptr);
    HUDText* third = HUDText::begin(NewObject("c"), 5, Line(0, 10, 10), nullptr, nullptr, nullptr, nullptr);
    Step(0.5);  // the first evaluates past its zero duration
    Frame(0.5);
    const float before = second->lastCurveTime;
    HUDText::UpdateHudText();
    EXPECT_FALSE(HUDText::sHUDTextList().Contains(first));
    EXPECT_EQ(HUDText::sHUDTextList().size, 2);
    EXPECT_GT(second->lastCurveTime, before);
    EXPECT_EQ(second->lastCurveTime, third->lastCurveTime);
    EXPECT_EQ(second->frame, third->frame);

    // A second pass in the same frame steps nobody again.
    const engine::Vector3 at = second->transform()->localPosition();
    second->startTime -= 1;  // what a second step would show at once
    HUDText::UpdateHudText();
    EXPECT_EQ(second->transform()->localPosition(), at);
}

TEST_F(HudTextTest, EachChannelWritesItsOwnPartAndMissingCurvesLeaveTheirsAlone) {
    wc::UIPanel* panel = NewPanel();
    uitest::QuadWidget* w = NewQuad(panel, NewMaterial(), 1, "label");
    engine::GameObject* go = w->gameObject();
    go->transform()->set_localPosition({1, 2, 3});
    go->transform()->set_localScale({2, 2, 2});
    go->transform()->set_localEulerAngles({0, 0, 30});
    auto* camObj = engine::GameObject::Create("cam");
    camObj->transform()->SetParent(go->transform(), false);
    auto* cam = camObj->AddComponent<engine::CameraComponent>();
    cam->orthographicSize = 4;

    // Only x and y curves: rotation, scale, alpha and camera untouched.
    HUDText* h = HUDText::begin(go, 2, Line(0, 10, 1), Line(0, -4, 1), nullptr, nullptr, nullptr);
    Step(1);
    EXPECT_NEAR(go->transform()->localPosition().x, 11, 1e-3);
    EXPECT_NEAR(go->transform()->localPosition().y, -2, 1e-3);
    EXPECT_NEAR(go->transform()->localPosition().z, 3, 1e-3);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 30, 1e-2);
    EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{2, 2, 2}));
    EXPECT_FLOAT_EQ(w->alpha(), 1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 4);

    // Mirrored x; alpha running below zero is held at 0; the scale curve
    // of the short form serves all three axes; the camera adds its curve.
    h->ReverseX(true);
    HUDText::begin(go, 2, Line(0, 10, 1), nullptr, Line(1, 3, 1), Line(1, -1, 1), nullptr);
    go->GetComponent<HUDText>()->cameraScaleCurveList = Line(0, 2, 1);
    Step(1);
    EXPECT_NEAR(go->transform()->localPosition().x, -10 + 11, 1e-3) << "rest read again at begin: x 11";
    EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{3, 3, 3}));
    EXPECT_FLOAT_EQ(w->alpha(), 0);
    EXPECT_NEAR(h->a, -1, 1e-4) << "the curve value itself is kept";
    EXPECT_NEAR(cam->orthographicSize, 6, 1e-4);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 30, 1e-2);

    // The rotation curves add to the resting angles.
    HUDText::begin(go, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Line(0, 60, 1),
                   nullptr, nullptr, nullptr);
    Step(1);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 90, 1e-2);
}

}  // namespace

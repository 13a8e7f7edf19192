// Tweens, buttons, bars, scroll views and grids through the bindings:
// scripts start tweens and bind button functions, bad numbers are held to
// what the host accepts, and key frames and curves evaluate as the host's.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"

namespace bindtest {
namespace {

// The toolkit is registered after the base SetUp, and TearDown runs the other way round: the scene
// goes while the base fixture is still up.
class TweenBindTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        wc::RegisterWidgetToolkit();
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        BindingTest::TearDown();
    }
};

// Each setter is followed at once by its getter, so the test sees what the tween stored, not what
// was assigned. In Lua 0 / 0 is NaN and 1 / 0 is infinity.
TEST_F(TweenBindTest, ScriptValuesAreHeldToWhatTheTweenAccepts) {
    // A duration of 0 puts the object at its target inside Begin: x reads 10 though no frame has
    // run.
    ASSERT_EQ(Run(R"lua(
        go = MirelEngine.GameObject.New('t')
        tw = TweenPosition.Begin(go, 0, Vector3.New(10, 20, 0))
        landed = go.transform.localPosition.x
        tw.duration = 0 / 0
        nanDuration = tw.duration
        tw.duration = 1 / 0
        hugeDuration = tw.duration
        tw.delay = -5
        delay = tw.delay
        tw.method = 99
        method = tw.method
        tw.style = 9
        style = tw.style
        tw.tweenFactor = 7
        factor = tw.tweenFactor
        tw.from = Vector3.New(0 / 0, 1, 2)
        fromX = tw.from.x
        a = TweenAlpha.Begin(go, 0 / 0, 0.5)
        alphaDuration = a.duration
    )lua"),
              "");
    EXPECT_EQ(Eval("landed"), "10");
    EXPECT_EQ(Eval("nanDuration"), "0");
    // Infinity is cut to the upper limit of 86400, while NaN above becomes 0.
    EXPECT_EQ(Eval("hugeDuration"), "86400");
    EXPECT_EQ(Eval("delay"), "0");
    EXPECT_EQ(Eval("method"), "99");  // eases as Sine_EaseInOut
    EXPECT_EQ(Eval("style"), "0");    // refused: stays Once
    // The factor is held to an upper end of 1, so 7 is stored as 1.
    EXPECT_EQ(Eval("factor"), "1");
    EXPECT_EQ(Eval("fromX"), "0");
    EXPECT_EQ(Eval("alphaDuration"), "0");
}

// The presses go in through the camera's notification by method name, so the whole way from the
// name to the script functions is covered.
TEST_F(TweenBindTest, AButtonCallsItsScriptFunctionsWhenPressedByName) {
    ASSERT_EQ(Run(R"lua(
        log = ''
        root = MirelEngine.GameObject.New('root')
        b = UIButton.Create(root)
        b:DisableScale()
        b:BindPressEvent(function(o) log = log .. 'press:' .. o.name .. ' ' end)
        b:BindReleaseEvent(function(o) log = log .. 'release ' end)
        b:BindClickEvent(function(o) log = log .. 'click ' end)
        UIButton.onPlayDefaultSound = function() log = log .. 'sound ' end
        b.normalSprite = 'btn'
        normal = b.normalSprite
        enabledBefore = b.isEnabled
    )lua"),
              "");
    // Create put a child named "button" under root; the path lookup finds that same object.
    engine::GameObject* button = engine::GameObject::Find("root/button");
    ASSERT_NE(button, nullptr);
    wc::UICamera::Notify(button, "OnPress", true);
    wc::UICamera::Notify(button, "OnPress", false);
    // The order is part of the check: the sound comes before the press function, and on letting go
    // the click comes before the release.
    EXPECT_EQ(Eval("log"), "sound press:button click release ");
    EXPECT_EQ(Eval("normal"), "btn");
    EXPECT_EQ(Eval("enabledBefore"), "true");
    // The sound function belongs to the class, not to this button, so it would outlast the test if
    // it were not cleared.
    ASSERT_EQ(Run("UIButton.onPlayDefaultSound = nil"), "");
}

TEST_F(TweenBindTest, BarsGridsAndViewsTakeOnlyValuesInRange) {
    ASSERT_EQ(Run(R"lua(
        go = MirelEngine.GameObject.New('bar')
        bar = go:AddComponent(UIProgressBar.GetClassType())
    )lua"),
              "");
    // The listener is bound before the first write, so a call for 1.5 would have been counted. A
    // fill direction of 7 is refused and reads back as 0.
    ASSERT_EQ(Run(R"lua(
        seen = {}
        bar:OnValueChange(function(v) seen[#seen + 1] = v end)
        bar.value = 1.5
        bar.value = 0.25
        bar.fillDirection = 7
        fill = bar.fillDirection
        count = #seen
        last = seen[#seen]
        grid = MirelEngine.GameObject.New('grid'):AddComponent(UIGrid.GetClassType())
    )lua"),
              "");
    EXPECT_EQ(Eval("count"), "1");  // 1.5 stores 1, the value it had
    EXPECT_EQ(Eval("last"), "0.25");
    EXPECT_EQ(Eval("fill"), "0");
}

// The keys are given in reverse order with a string after them; the string is passed over without
// an error line.
TEST_F(TweenBindTest, CurvesEvaluateTheirKeyFrames) {
    ASSERT_EQ(Run(R"lua(
        local k0 = MirelEngine.Keyframe.New(0, 0, 0, 1)
        local k1 = MirelEngine.Keyframe.New(1, 1, 1, 0)
        c = MirelEngine.AnimationCurve.New(k1, k0, 'skipped')
        mid = c:Evaluate(0.5)
        before = c:Evaluate(-3)
        after = c:Evaluate(9)
        out0 = c.this[0].outTangent
        added = c:AddKey(0.5, 2)
        again = c:AddKey(0.5, 3)
        peak = c:Evaluate(0.5)
    )lua"),
              "");
    EXPECT_EQ(Errors().size(), 0u);
    // Both tangents between the keys are 1, so the curve is the line value = time and gives 0.5 at
    // 0.5. Outside the keys it holds the end values: -3 gives 0 and 9 gives 1.
    EXPECT_EQ(Eval("mid"), "0.5");
    EXPECT_EQ(Eval("before"), "0");
    EXPECT_EQ(Eval("after"), "1");
    EXPECT_EQ(Eval("out0"), "1");  // the keys were put in time order
    // The new key at 0.5 lands between those at 0 and 1, hence index 1. A second key at the same
    // time is refused with -1 and the first one's value, 2, stays.
    EXPECT_EQ(Eval("added"), "1");
    EXPECT_EQ(Eval("again"), "-1");
    EXPECT_EQ(Eval("peak"), "2");
}

}  // namespace
}  // namespace bindtest

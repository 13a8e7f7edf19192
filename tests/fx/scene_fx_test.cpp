// Scene effects on the engine's scaled frame time: the play modes, the
// readiness report, destroying, the description's two starting states.
#include <gtest/gtest.h>

#include "tests/fx/FxFixture.h"

namespace fxtest {
namespace {

using wc::FxHideStrategy;
using wc::FxWeight;
using wc::SceneFxType;

// Steps the engine clock through scene effects and checks when each play mode becomes ready,
// plays, hides or ends. SetUp registers one template, "burst", with a run time of 2 s, and the
// tests measure their frame steps against that figure. Make builds a description whose two
// callbacks write to a shared log. Run then advances the frames, and TakeLog returns what was
// written since the last call and empties the log. That makes the order of Run and TakeLog part of
// each check. Live effects are counted separately, so a callback that ran and an effect that is
// gone are proved independently.
class SceneFxTest : public FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        // One system of 2 s: no delay, 1 s lifetime, 1 s duration, no loop.
        engine::GameObject* go = engine::GameObject::Create("burst");
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->startDelay = 0;
        ps->startLifetime = 1;
        ps->duration = 1;
        ps->loop = false;
        Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::end, "", nullptr);
        Run(1);
    }
    void TearDown() override {
        // The time scale is global to the engine, and the slow-motion test leaves it at 0.5.
        // Without this line later tests would run at half speed and their time-outs would come
        // late.
        engine::Time::setTimeScale(1);
        FxTest::TearDown();
    }
    wc::SceneFx* Make(SceneFxType type, const std::string& name = "burst") {
        wc::SceneFxBuildInfo info;
        // A fresh description is not neutral: its zeroed type is PlayOnceDestroy. Reset has to
        // come before the fields are filled, because it also clears the name.
        info.Reset();
        info.fxName = name;
        info.fxType = type;
        info.sucCallBack = Note("ready");
        info.destroyCallBack = Note("destroyed");
        wc::SceneFx* fx = wc::CSceneFxManager::GetInstance().CreateSceneFx();
        fx->Create(info);
        return fx;
    }
    engine::GameObject* Object(wc::SceneFx* fx) { return fx->GetGameobject(); }
};

TEST_F(SceneFxTest, APlayOnceEffectEndsItselfOnTheFirstFrameAfterItsLifetime) {
    wc::SceneFx* fx = Make(SceneFxType::PlayOnceDestroy);
    Run(1, 0.25);  // ready and playing
    EXPECT_EQ(TakeLog(), "ready");
    EXPECT_TRUE(fx->mIsPlaying);
    fx->Destroy();  // ignored: it ends itself
    EXPECT_EQ(Fx().SceneFxCount(), 1);
    // The end is bracketed from both sides of 2 s: six frames of 0.3 s give 1.8 s and the effect
    // lives, the seventh gives 2.1 s and it is gone. The empty log also shows that the earlier
    // Destroy was dropped, not merely delayed.
    Run(6, 0.3);  // 1.8 s after the play
    EXPECT_EQ(Fx().SceneFxCount(), 1);
    EXPECT_EQ(TakeLog(), "");
    Run(1, 0.3);  // 2.1 s
    EXPECT_EQ(Fx().SceneFxCount(), 0);
    EXPECT_EQ(TakeLog(), "destroyed");
    EXPECT_EQ(Fx().GetTotalEffectCount(), 0);
}

TEST_F(SceneFxTest, SlowMotionLengthensTheTimeOut) {
    engine::Time::setTimeScale(0.5f);
    Make(SceneFxType::PlayOnceDestroy);
    Run(1, 0.25);
    Run(15, 0.25);  // 3.75 s of real time: 1.875 s of frame time
    EXPECT_EQ(Fx().SceneFxCount(), 1);
    // One more frame would land on exactly 2.0 s of frame time, where the result hangs on how the
    // limit is compared. Two frames reach 17 * 0.25 * 0.5 = 2.125 s, clearly past it.
    Run(2, 0.25);
    EXPECT_EQ(Fx().SceneFxCount(), 0);
}

TEST_F(SceneFxTest, APlayOnceHideEffectHidesAndReplaysWhenShown) {
    wc::SceneFx* fx = Make(SceneFxType::PlayOnceHide);
    Run(1, 0.25);
    ASSERT_NE(Object(fx), nullptr);
    // Nine frames are 2.25 s, just over the run time. Unlike PlayOnceDestroy, the effect stays
    // registered and keeps its object, which is only switched off.
    Run(9, 0.25);
    EXPECT_FALSE(Object(fx)->activeSelf());
    EXPECT_FALSE(fx->mIsPlaying);
    EXPECT_EQ(Fx().SceneFxCount(), 1);
    Run(8, 0.25);  // stays hidden
    EXPECT_FALSE(Object(fx)->activeSelf());
    fx->SetHideObject(false);
    // Read before the next frame, because the replay's time-out counts from that frame and not
    // from the SetHideObject call: shown + 0.25 s for the step + 2 s of run time.
    const float shown = engine::Time::time();
    Run(1, 0.25);
    EXPECT_TRUE(fx->mIsPlaying);
    EXPECT_NEAR(fx->TimeOutDate, shown + 0.25f + 2, 1e-4);
    Run(9, 0.25);
    EXPECT_FALSE(Object(fx)->activeSelf());
    EXPECT_EQ(TakeLog(), "ready");  // reported once
}

// The second case takes the first one's pooled object: the forced loop
// went with the first owner.
TEST_F(SceneFxTest, LoopingAndOpenEffectsPlayUntilDestroyed) {
    struct Case {
        SceneFxType type;
        bool loops;
    } cases[] = {{SceneFxType::PlayLoop, true}, {SceneFxType::None, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        wc::SceneFx* fx = Make(c.type);
        // Ten seconds, five times the template's run time, so an effect with a time-out would have
        // ended long before.
        Run(40, 0.25);
        ASSERT_NE(Object(fx), nullptr);
        EXPECT_TRUE(Object(fx)->activeSelf());
        EXPECT_EQ(fx->FX->ParticleSystems()[0]->loop, c.loops);
        fx->Destroy();
        // Checked without another Run: for these types Destroy takes the effect out of the count
        // at once.
        EXPECT_EQ(Fx().SceneFxCount(), 0);
        EXPECT_EQ(TakeLog(), "ready,destroyed");
    }
}

TEST_F(SceneFxTest, AHostCallbackTakesTheFirstReadyFrameAndMayDestroyTheEffect) {
    wc::SceneFxBuildInfo info;
    info.Reset();
    info.fxName = "burst";
    info.destroyCallBack = Note("destroyed");
    int calls = 0;
    // When this callback is set, the first ready frame goes to it alone and play starts one frame
    // later. That is why mIsPlaying is false here and still false after the first Run, then true
    // after the second.
    info.mSuccessCallBack = [&](wc::SceneFx* s) {
        ++calls;
        EXPECT_FALSE(s->mIsPlaying);
    };
    wc::SceneFx* fx = wc::CSceneFxManager::GetInstance().CreateSceneFx();
    fx->Create(info);
    Run(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fx->mIsPlaying);
    Run(1);
    EXPECT_TRUE(fx->mIsPlaying);
    fx->Destroy();

    // Create uses up the callbacks of the description it is given, so both are set again before
    // info is reused. This one destroys the effect from inside its own ready callback, and the
    // frames that follow must cope with it being gone.
    info.mSuccessCallBack = [](wc::SceneFx* s) { s->Destroy(); };
    info.destroyCallBack = Note("destroyed again");
    wc::SceneFx* gone = wc::CSceneFxManager::GetInstance().CreateSceneFx();
    gone->Create(info);
    Run(2);
    EXPECT_EQ(Fx().SceneFxCount(), 0);
    EXPECT_EQ(TakeLog(), "destroyed,destroyed again");
}

TEST_F(SceneFxTest, AnEffectThatNeverLoadsCanStillBeDestroyed) {
    // PlayOnceDestroy is included because it ignores Destroy while it plays. Before it has loaded
    // the call must work, or an effect with a missing resource could never be removed.
    for (SceneFxType type : {SceneFxType::PlayOnceDestroy, SceneFxType::PlayLoop}) {
        SCOPED_TRACE(static_cast<int>(type));
        wc::SceneFx* fx = Make(type, "missing");
        Run(5, 0.5);
        EXPECT_EQ(TakeLog(), "");  // never ready
        fx->Destroy();
        EXPECT_EQ(TakeLog(), "destroyed");
        EXPECT_EQ(Fx().SceneFxCount(), 0);
        EXPECT_EQ(Fx().GetTotalEffectCount(), 0);
    }
    // Without a name nothing is registered; the destroy callback still runs.
    wc::SceneFx* unnamed = Make(SceneFxType::None, "");
    EXPECT_EQ(unnamed->FX, nullptr);
    EXPECT_EQ(Fx().SceneFxCount(), 0);
    unnamed->Destroy();
    EXPECT_EQ(TakeLog(), "destroyed");
}

TEST_F(SceneFxTest, ADescriptionStartsZeroedAndResetGivesTheUsualOne) {
    wc::SceneFxBuildInfo fresh;
    EXPECT_EQ(fresh.fxType, SceneFxType::PlayOnceDestroy);
    EXPECT_EQ(fresh.fxWeight, FxWeight::DontDestroyOnLoad);
    EXPECT_EQ(fresh.hideFxStrategy, FxHideStrategy::HideHighLevel);
    // These fields are given values that differ from the expected ones, so the checks below show
    // that Reset clears them and does not just leave them alone.
    fresh.fxName = "x";
    fresh.forceCreate = true;
    fresh.repeatTimes = 3;
    fresh.isFitScale = true;
    fresh.Reset();
    EXPECT_EQ(fresh.fxName, "");
    EXPECT_EQ(fresh.fxType, SceneFxType::None);
    EXPECT_EQ(fresh.fxWeight, FxWeight::DestroyOnLoad);
    EXPECT_EQ(fresh.hideFxStrategy, FxHideStrategy::HideMiddleLevel);
    EXPECT_FALSE(fresh.forceCreate);
    EXPECT_EQ(fresh.repeatTimes, 0);
    EXPECT_FALSE(fresh.isFitScale);
    // A reused description whose callbacks were spent calls none.
    wc::SceneFxBuildInfo info;
    info.Reset();
    info.fxName = "burst";
    info.sucCallBack = Note("once");
    // The first Create takes the callback out of info, so the second effect becomes ready silently
    // and the log holds "once" a single time.
    for (int i = 0; i < 2; ++i) {
        wc::SceneFx* fx = wc::CSceneFxManager::GetInstance().CreateSceneFx();
        fx->Create(info);
        Run(1);
        fx->Destroy();
    }
    EXPECT_EQ(TakeLog(), "once");
}

}  // namespace
}  // namespace fxtest

// The animator over a controller: states from its clips, override clips by
// the original clip's name, play by name or hash at a normalised time,
// cross-fades in seconds with an offset and their blend, speed, rebinding,
// and the culling modes.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"

namespace {

using namespace engine;

// A clip moving the object's x linearly from `from` to `to` over `length`.
std::shared_ptr<AnimationClip> Line(const char* name, float from, float to, float length = 1,
                                    WrapMode wrap = WrapMode::Default) {
    auto c = std::make_shared<AnimationClip>(name);
    c->length = length;
    c->wrapMode = wrap;
    const float slope = (to - from) / length;
    c->curves.push_back({"", "localPosition.x", {{{0, from, slope, slope}, {length, to, slope, slope}}}});
    return c;
}

std::shared_ptr<AnimatorController> Controller(std::vector<std::shared_ptr<AnimationClip>> clips) {
    auto c = std::make_shared<AnimatorController>("ctl");
    c->clips = std::move(clips);
    return c;
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        go = GameObject::Create("knight");
        animator = go->AddComponent<Animator>();
        animator->set_enabled(false);  // stepped by hand
    }
    void TearDown() override {
        Scene::DestroyAll();
        Scene::RunDestroys();
    }
    float X() const { return go->transform()->localPosition().x; }

    GameObject* go = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StatesAreTheControllersClipsAndPlayTakesANormalisedTime) {
    animator->controller = Controller({Line("stat", 0, 10), Line("walk", 100, 200, 2)});
    EXPECT_EQ(animator->currentState(), "stat");  // the first clip starts
    EXPECT_TRUE(animator->HasState("walk"));
    ASSERT_TRUE(animator->Play("walk", 0, 0.5f));
    EXPECT_FLOAT_EQ(X(), 150);
    ASSERT_TRUE(animator->Play(Animator::StringToHash("stat"), -1, 0.25f));
    EXPECT_FLOAT_EQ(X(), 2.5f);
    const auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("stat"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(info.length, 1);

    // Missing states and layers are refused with one line each; nothing moves.
    std::vector<std::string> lines;
    auto id = Debug::AddReceiver([&](const std::string& t, const std::string&, LogType) { lines.push_back(t); });
    EXPECT_FALSE(animator->Play("run"));
    EXPECT_FALSE(animator->Play("walk", 3, 0));
    Debug::RemoveReceiver(id);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(animator->currentState(), "stat");
    EXPECT_FLOAT_EQ(X(), 2.5f);
}

TEST_F(AnimatorTest, SpeedLoopsAndUpdateZeroWritesThePose) {
    animator->controller = Controller({Line("stat", 0, 10, 1, WrapMode::Loop), Line("die", 0, 10)});
    animator->speed = 2;
    animator->Play("stat", 0, 0);
    animator->Update(0.75f);  // 1.5 s of a 1 s loop
    EXPECT_NEAR(X(), 5, 1e-4f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.5f, 1e-5f);
    go->transform()->set_localPosition({-1, 0, 0});
    animator->Update(0);
    EXPECT_NEAR(X(), 5, 1e-4f);
    // A clip that does not loop holds its last pose while its time runs on.
    animator->Play("die", 0, 0);
    animator->Update(1);
    EXPECT_NEAR(X(), 10, 1e-4f);
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1);
}

TEST_F(AnimatorTest, ACrossFadeBlendsBothStatesOverItsSeconds) {
    animator->controller = Controller({Line("stat", 0, 0), Line("walk", 100, 200, 2)});
    animator->Play("stat", 0, 0);
    ASSERT_TRUE(animator->CrossFadeInFixedTime("walk", 0.5f, 0, 1.0f));
    EXPECT_TRUE(animator->IsInTransition(0));
    // walk starts at 1 s (x 150) and runs on while its share grows.
    struct Step {
        float dt;
        float weight;
        float x;
        bool inTransition;
    };
    const Step steps[] = {
        {0.0f, 0.0f, 0.0f, true},
        {0.125f, 0.25f, 0.25f * 156.25f, true},
        {0.125f, 0.5f, 0.5f * 162.5f, true},
        {0.25f, 0.0f, 175.0f, false},  // done: walk alone
    };
    for (const Step& s : steps) {
        animator->Update(s.dt);
        EXPECT_NEAR(animator->transitionWeight(), s.weight, 1e-5f);
        EXPECT_NEAR(X(), s.x, 1e-3f);
        EXPECT_EQ(animator->IsInTransition(), s.inTransition);
    }
    EXPECT_EQ(animator->currentState(), "walk");
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.75f, 1e-5f);

    // Without a current state a cross-fade plays at once from its offset.
    auto* fresh = GameObject::Create("fresh")->AddComponent<Animator>();
    fresh->AddState("walk", Line("walk", 100, 200, 2));
    fresh->AddState("idle", Line("idle", 0, 0));
    fresh->CrossFadeInFixedTime("idle", 0, 0, 0);
    EXPECT_FALSE(fresh->IsInTransition());
}

TEST_F(AnimatorTest, OverrideClipsReplaceStatesByTheOriginalNameAfterRebind) {
    auto base = Controller({Line("stat", 0, 10), Line("attack_tmp", 0, 0)});
    auto over = std::make_shared<AnimatorOverrideController>(base);
    over->Set("stat", Line("stat_knight", 50, 60));
    animator->controller = over;
    animator->Play("stat", 0, 0.5f);
    EXPECT_FLOAT_EQ(X(), 55);
    // A clip arriving late replaces its placeholder (the state is named
    // without "_tmp") on Rebind, which keeps the state and its time.
    over->Set("attack_tmp", Line("attack", 300, 400));
    ASSERT_TRUE(animator->Play("attack", 0, 0.5f));
    EXPECT_FLOAT_EQ(X(), 0);
    animator->Rebind();
    animator->Update(0);
    EXPECT_EQ(animator->currentState(), "attack");
    EXPECT_FLOAT_EQ(X(), 350);
    EXPECT_EQ(animator->ClipOf("attack")->name(), "attack");
}

TEST_F(AnimatorTest, CullingModesStopWorkWhileNothingBelowDraws) {
    struct Case {
        int mode;
        bool drawn;
        float x;      // pose after one step
        float time;   // normalised time after it
    };
    const Case cases[] = {
        {Animator::AlwaysAnimate, false, 5, 0.5f},
        {Animator::CullUpdateTransforms, false, 0, 0.5f},
        {Animator::CullCompletely, false, 0, 0},
        {Animator::CullCompletely, true, 5, 0.5f},
    };
    for (const Case& c : cases) {
        GameObject* g = GameObject::Create("m");
        auto* a = g->AddComponent<Animator>();
        a->set_enabled(false);
        a->AddState("stat", Line("stat", 0, 10));
        auto* r = g->AddComponent<MeshRenderer>();
        r->enabled = c.drawn;
        a->cullingMode = c.mode;
        a->Update(0.5f);
        EXPECT_FLOAT_EQ(g->transform()->localPosition().x, c.x) << c.mode;
        EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().normalizedTime, c.time) << c.mode;
    }
}

TEST_F(AnimatorTest, ACopyPlaysOnItsOwnObjects) {
    GameObject* arm = GameObject::Create("arm");
    arm->transform()->SetParent(go->transform(), false);
    auto clip = std::make_shared<AnimationClip>("wave");
    clip->length = 1;
    clip->curves.push_back({"arm", "localPosition.y", {{{0, 0, 4, 4}, {1, 4, 4, 4}}}});
    animator->controller = Controller({clip});
    animator->Play("wave", 0, 0);
    GameObject* copy = GameObject::Instantiate(go);
    auto* ca = copy->GetComponent<Animator>();
    ca->Play("wave", 0, 0.5f);
    EXPECT_FLOAT_EQ(copy->transform()->Find("arm")->localPosition().y, 2);
    EXPECT_FLOAT_EQ(arm->transform()->localPosition().y, 0);
}

}  // namespace

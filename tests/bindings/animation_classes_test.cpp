// The legacy animation component and animation clips through the bindings:
// states by name, the play overloads (a number is a play mode, a text a
// name), clips added and read back, and what a script cannot do.
#include <string>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "script/LuaStack.h"
#include "tests/bindings/BindingFixture.h"

namespace bindtest {
namespace {

class AnimationBindTest : public BindingTest {
protected:
    void SetUp() override {
        // The base comes first because it creates the Lua state that the push below needs.
        BindingTest::SetUp();
        auto* go = engine::GameObject::Create("hero");
        anim = go->AddComponent<engine::Animation>();
        for (const char* name : {"idle", "run"}) {
            auto clip = std::make_shared<engine::AnimationClip>(name);
            clip->length = 2;
            anim->AddClip(clip);
        }
        wc::LuaStack::Push(L, anim);
        lua_setglobal(L, "a");
    }
    void TearDown() override {
        // The scene is emptied while the Lua state is still open; the base destroys the state
        // before it empties the scene itself.
        engine::Scene::DestroyAll();
        BindingTest::TearDown();
    }
    engine::Animation* anim = nullptr;
};

TEST_F(AnimationBindTest, PlaysStatesByNameOrModeAndReadsThemByName) {
    // Lua globals carry the results out of the chunk. Values such as idlePlaying are read at once,
    // because the later Play and Stop calls change the states.
    ASSERT_EQ(Run(R"lua(
        started = a:Play('run')
        run = a.this['run']
        run.speed = 2
        run.time = 0.5
        runLength, runName, runPlaying, norm = run.length, run.name, run.enabled, run.normalizedTime
        idlePlaying = a.this['idle'].enabled
        missing = a.this['walk']
        byMode = a:Play(4)
        idleAfterMode = a.this['idle'].enabled
        a:Play('idle', 0)
        a:Stop()
        stopped = a.this['idle'].enabled
        a.wrapMode = 2
        wrap = a.wrapMode
    )lua"),
              "");
    EXPECT_EQ(Eval("started"), "true");
    EXPECT_EQ(Eval("runLength"), "2");
    EXPECT_EQ(Eval("runName"), "run");
    EXPECT_EQ(Eval("runPlaying"), "true");
    // Time 0.5 in a clip of length 2 is a quarter of the way through.
    EXPECT_EQ(Eval("norm"), "0.25");
    EXPECT_EQ(Eval("idlePlaying"), "false");
    EXPECT_EQ(Eval("missing"), "nil");
    EXPECT_EQ(anim->operator[]("run")->speed, 2);
    // A number is a play mode: the default clip plays.
    EXPECT_EQ(Eval("byMode"), "true");
    // Play(4) names no clip, and idle, the first clip SetUp added, is the one that starts.
    EXPECT_EQ(Eval("idleAfterMode"), "true");
    EXPECT_EQ(Eval("stopped"), "false");
    EXPECT_EQ(Eval("wrap"), "2");
    EXPECT_EQ(anim->wrapMode, engine::WrapMode::Loop);
}

TEST_F(AnimationBindTest, ClipsAreAddedAndReadBackAndStatesOutliveNewClips) {
    // held is taken before twenty clips are added, so the write through it afterwards shows
    // whether the reference survived the component's growth.
    ASSERT_EQ(Run(R"lua(
        held = a.this['idle']
        clip = MirelEngine.AnimationClip.New()
        legacy = clip.legacy
        clip.legacy = false
        for i = 1, 20 do a:AddClip(clip, 'extra' .. i) end
        held.speed = 3
        same = a:GetClip('extra7') == clip
        none = a:GetClip('nope')
    )lua"),
              "");
    EXPECT_EQ(Eval("legacy"), "true");
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_EQ(Eval("none"), "nil");
    // The two clips from SetUp plus twenty names; one clip added under several names counts once
    // for each name.
    EXPECT_EQ(anim->GetClipCount(), 22);
    EXPECT_EQ(anim->operator[]("idle")->speed, 3);
    // The flag was cleared through the script's clip before it was added, and the component's
    // state shows the same value.
    EXPECT_FALSE((*anim)["extra1"]->clip->legacy);
}

TEST_F(AnimationBindTest, RefusalsAreLoggedAndChangeNothing) {
    ASSERT_EQ(Run(R"lua(
        held = a.this['run']
        a.this['run'] = held
        a:AddClip(nil, 'ghost')
    )lua"),
              "");
    // One error is for assigning to a state by name, the other for the nil clip. Both are logged
    // rather than raised, which is why Run still returns an empty text.
    EXPECT_EQ(Errors().size(), 2u);
    EXPECT_EQ(anim->GetClipCount(), 2);
    // The Lua global held outlives the component here. From this point anim no longer refers to a
    // live component, so the remaining checks go through the script and the log only.
    engine::Object::Destroy(anim->gameObject());
    engine::Scene::RunDestroys();
    // Without this the two refusals above would be counted along with the error from the read
    // below.
    ClearLines();
    ASSERT_EQ(Run("speed = held.speed"), "");
    EXPECT_EQ(Errors().size(), 1u);  // the state's component is gone
}

}  // namespace
}  // namespace bindtest

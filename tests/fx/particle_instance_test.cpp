// Effect instances: the lifetime rule, scaling, play controls and speed,
// detail levels, window effects and the give-back.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fx/FxFixture.h"

namespace fxtest {
namespace {

using wc::FxHideStrategy;
using wc::FxWeight;

// Takes effect instances through their life, from creation over scaling, playing and stopping to
// the give-back, and checks the state of their objects and particle systems. Most tests build a
// small template by hand and register it as fully decoded, so a created instance is complete at
// once. An instance stores settings such as speed and scale itself and applies them to the object
// it holds. Giving it back or resetting it parts it from that object.
TEST_F(FxTest, TheLifetimeFollowsTheLongestSystem) {
    // Every system starts after 0.5 s, lives 1 s and emits for 2 s.
    struct Case {
        // Delay 0.5, lifetime 1 and duration 2 add up to 3.5, and play speed 2 halves that to
        // 1.75. Without the duration, for a looping system or a very low rate, 0.5 and 1 leave
        // 1.5.
        const char* what;
        float emissionRate;
        bool loop;
        std::vector<float> emissionTimes;
        float speed;
        float lifetime;
    } cases[] = {
        {"delay, lifetime and duration", 10, false, {}, 1, 3.5f},
        {"at play speed 2", 10, false, {}, 2, 1.75f},
        {"scheduled emissions at 0.2 s and 0.4 s", 10, false, {0.2f, 0.4f}, 1, 5.1f},
        {"an emission rate below 0.01 adds no duration", 0.005f, false, {}, 1, 1.5f},
        {"a looping system adds no duration", 10, true, {}, 1, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc::FxManager::DestroyInstance();
        engine::GameObject* go = engine::GameObject::Create("life");
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->startDelay = 0.5f;
        ps->startLifetime = 1;
        ps->duration = 2;
        ps->emissionRate = c.emissionRate;
        ps->loop = c.loop;
        ps->emissionTimes = c.emissionTimes;
        // A shorter second system does not decide.
        engine::GameObject* child = engine::GameObject::Create("short");
        child->transform()->SetParent(go->transform(), false);
        child->AddComponent<engine::ParticleSystem>()->startLifetime = 0.1f;
        Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::end, "", nullptr);
        wc::ParticleInstance* p = Create("life");
        // The speed has to be set before the first LifeTime call, because that call fixes the
        // value; doubling the speed afterwards changes nothing.
        p->SetPlaySpeed(c.speed);
        EXPECT_NEAR(p->LifeTime(), c.lifetime, 1e-5);
        p->SetPlaySpeed(c.speed * 2);  // cached until the give-back
        EXPECT_NEAR(p->LifeTime(), c.lifetime, 1e-5);
    }
}

TEST_F(FxTest, APlaceholderHasNoLifetimeAndDoesNotPlay) {
    wc::ParticleInstance* p = Create("never");  // its template never comes
    EXPECT_TRUE(IsPlaceholder(p));
    p->Play(true);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_FLOAT_EQ(p->LifeTime(), 0);
}

TEST_F(FxTest, ScalesApplyFromTheSizesTheObjectCameWith) {
    engine::GameObject* go = engine::GameObject::Create("grow");
    auto* own = go->AddComponent<engine::ParticleSystem>();
    // This system ignores the scale of its transform, so its start size must be multiplied
    // directly: 1.5 at scale 2 becomes 3. The child follows the hierarchy, and changing its size
    // too would scale it twice.
    own->hierarchyScaling = false;
    own->startSize = 1.5f;
    engine::GameObject* child = engine::GameObject::Create("follows");
    child->transform()->SetParent(go->transform(), false);
    child->AddComponent<engine::ParticleSystem>()->startSize = 1;  // scales with the hierarchy
    Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::end, "", nullptr);

    auto sizes = [](wc::ParticleInstance* p) {
        return std::pair{p->ParticleSystems()[0]->startSize, p->ParticleSystems()[1]->startSize};
    };
    wc::ParticleInstance* p = Create("grow");
    EXPECT_TRUE(p->ObjectCanBeCache());
    p->SetScale(2);
    EXPECT_EQ(sizes(p), (std::pair{3.0f, 1.0f}));
    // A scaled object is kept out of the pool, since its next owner would get the changed sizes.
    EXPECT_FALSE(p->ObjectCanBeCache());
    // The factor applies to the original 1.5 and not to the current 3, so repeated calls do not
    // build up.
    p->SetScale(1);  // back to the sizes it came with
    EXPECT_EQ(sizes(p), (std::pair{1.5f, 1.0f}));
    // Even a scale this close to 1 is applied and not rounded to 1.
    p->SetScale(1.00001f);
    EXPECT_NEAR(sizes(p).first, 1.5f * 1.00001f, 1e-6);
    // Zero, negative, not-a-number and infinite scales are ignored, so the last good size stays.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        p->SetScale(bad);
        EXPECT_NEAR(sizes(p).first, 1.5f * 1.00001f, 1e-6) << bad;
    }

    // A scale set while the template loads reaches the real object.
    Offer("later");
    held = true;
    wc::ParticleInstance* q = Create("later");
    // The instance still holds a placeholder, so it has to remember the scale and apply it when
    // the real object arrives.
    q->SetScale(3);
    Run(1);
    auto it = loads.pending.find(EffectUrl("later"));
    ASSERT_NE(it, loads.pending.end());
    it->second->bundle = engine::AssetBundle::LoadFromMemory(bundles[EffectUrl("later")], EffectUrl("later"));
    it->second->isDone = true;
    loads.pending.clear();
    Run(3);
    ASSERT_TRUE(q->IsCreateComplete());
    EXPECT_FLOAT_EQ(q->CurrentScale(), 3);
    EXPECT_FALSE(q->ObjectCanBeCache());
}

TEST_F(FxTest, PlaySpeedIsStoredBeforePlayAndAppliedWhilePlaying) {
    Template("speedy", 2);
    wc::ParticleInstance* p = Create("speedy");
    p->SetPlaySpeed(2);
    // The stored speed does not touch the systems before Play, so they still run at 1.
    for (engine::ParticleSystem* ps : p->ParticleSystems()) EXPECT_FLOAT_EQ(ps->playbackSpeed, 1);
    p->SetForceLoop(true);
    // Loop is cleared by hand, so finding it set after Play shows that the forced loop was applied
    // there.
    for (engine::ParticleSystem* ps : p->ParticleSystems()) ps->loop = false;
    p->Play(true);
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_TRUE(p->InstanceObject()->activeSelf());
    for (engine::ParticleSystem* ps : p->ParticleSystems()) {
        EXPECT_FLOAT_EQ(ps->playbackSpeed, 2);
        EXPECT_TRUE(ps->loop);
        EXPECT_TRUE(ps->IsPlaying());
    }
    p->SetPlaySpeed(0.5f);
    for (engine::ParticleSystem* ps : p->ParticleSystems()) EXPECT_FLOAT_EQ(ps->playbackSpeed, 0.5f);
    p->Pause();
    for (engine::ParticleSystem* ps : p->ParticleSystems()) EXPECT_TRUE(ps->IsPaused());
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_FALSE(p->InstanceObject()->activeSelf());
}

TEST_F(FxTest, DetailLevelsSwitchTheirChildren) {
    // Hiding the high level switches off the _gj child alone, while hiding the middle level
    // switches off both. NotPlay leaves the children on, just as NotHide does.
    struct Case {
        FxHideStrategy strategy;
        bool gj, zj;  // switched on afterwards
    } cases[] = {
        {FxHideStrategy::HideHighLevel, false, true},
        {FxHideStrategy::HideMiddleLevel, false, false},
        {FxHideStrategy::NotHide, true, true},
        {FxHideStrategy::NotPlay, true, true},
    };
    engine::GameObject* go = engine::GameObject::Create("levels");
    for (const char* n : {"spark_gj", "smoke_zj"}) {
        engine::GameObject* c = engine::GameObject::Create(n);
        c->transform()->SetParent(go->transform(), false);
        c->AddComponent<engine::ParticleSystem>();
    }
    Fx().AddTemplate(go, wc::FxManager::EffectDecodeLevel::end, "", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.strategy));
        wc::ParticleInstance* p = Create("levels", FxWeight::DestroyOnLoad, false, c.strategy);
        engine::Transform* t = p->GetTransform();
        EXPECT_EQ(t->Find("spark_gj")->gameObject()->activeSelf(), c.gj);
        EXPECT_EQ(t->Find("smoke_zj")->gameObject()->activeSelf(), c.zj);
        // Only the switched-on systems are the effect's.
        EXPECT_EQ(p->ActiveParticleSystemCnt(), int(c.gj) + int(c.zj));
        p->DestroyOrCacheObject();
    }
}

TEST_F(FxTest, AWindowEffectShowsOnlyAfterItsReadinessReport) {
    Template("panel", 1);
    wc::ParticleInstance* p = Create("panel", FxWeight::UI, false, FxHideStrategy::NotHide, Note("ready"));
    EXPECT_FALSE(p->InstanceObject()->activeSelf());
    EXPECT_TRUE(p->IsHide());
    // The report calls the script once and also lifts the hidden state; the object itself stays
    // off until Play.
    p->CallLuaSucCallBack();
    EXPECT_EQ(TakeLog(), "ready");
    EXPECT_FALSE(p->IsHide());
    p->CallLuaSucCallBack();  // once
    EXPECT_EQ(TakeLog(), "");
    p->Play(false);
    EXPECT_TRUE(p->InstanceObject()->activeSelf());
}

TEST_F(FxTest, AResetInstanceHandsItsObjectBackFirst) {
    Template("back", 1);
    wc::ParticleInstance* p = Create("back", FxWeight::DestroyOnLoad, false, FxHideStrategy::NotHide, Note("never"));
    // Kept here because the instance no longer knows its object after the reset.
    engine::GameObject* go = p->InstanceObject();
    p->GetTransform()->set_localRotation(engine::Quaternion::Euler({0, 90, 0}));
    p->Reset();
    EXPECT_EQ(p->InstanceObject(), nullptr);
    // The reset returns the object to the pool for reuse and does not destroy it, and the instance
    // leaves the total count.
    EXPECT_EQ(Fx().ObjectPoolOfFx().GetFreeCount("back"), 1);
    EXPECT_EQ(go->transform()->parent()->gameObject()->name(), "FxInstancePool");
    EXPECT_EQ(Fx().GetTotalEffectCount(), 0);
    // One frame is run so that a readiness report still queued would have its chance to show up in
    // the log.
    Run(1);
    EXPECT_EQ(TakeLog(), "");  // released, not called
}

}  // namespace
}  // namespace fxtest

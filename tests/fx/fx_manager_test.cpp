// The effect manager: the particle budget, pooling by strategy, the
// destroy pace, template expiry and the clears, the shared texture cache.
#include <gtest/gtest.h>

#include "diagnostics/StatHelper.h"
#include "tests/fx/FxFixture.h"

namespace fxtest {
namespace {

using wc::FxHideStrategy;
using wc::FxWeight;

// n instances of `name`, each playing (its object active).
std::vector<wc::ParticleInstance*> Playing(wc::FxManager& fx, const std::string& name, int n) {
    std::vector<wc::ParticleInstance*> out;
    for (int i = 0; i < n; ++i) {
        wc::ParticleInstance* p =
            fx.CreateParticleInstance(name, {}, FxWeight::DestroyOnLoad, nullptr, false, FxHideStrategy::NotHide, false);
        // The budget counts active systems, so each instance has to be played before it uses any
        // of it.
        p->Play(false);
        out.push_back(p);
    }
    return out;
}

TEST_F(FxTest, TheBudgetGivesPlaceholdersOnlyPastItsCount) {
    // The check looks at the systems active before the request. With 60 active the new effect is
    // real and may become the 61st; with 61 active it is a placeholder, unless it is forced or has
    // the UI weight. Hide-all comes before both exemptions and needs no active systems.
    struct Case {
        const char* what;
        int active;
        FxWeight weight;
        bool force, hideAll, placeholder;
    } cases[] = {
        {"60 active systems: still real", 60, FxWeight::DestroyOnLoad, false, false, false},
        {"61 active systems: placeholder", 61, FxWeight::DestroyOnLoad, false, false, true},
        {"forced past the budget", 61, FxWeight::DestroyOnLoad, true, false, false},
        {"UI past the budget", 61, FxWeight::UI, false, false, false},
        {"hide-all exempts no UI effect", 0, FxWeight::UI, false, true, true},
        {"hide-all exempts no forced effect", 0, FxWeight::DestroyOnLoad, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each case keeps the playing instances of the case before out of the
        // count.
        wc::FxManager::DestroyInstance();
        Template("one", 1);
        Playing(Fx(), "one", c.active);
        // Checks the precondition, since a fill that fell short would make the placeholder result
        // meaningless.
        ASSERT_EQ(Fx().GetTotalActiveParticleSystemCount(), c.active);
        wc::StatHelper::Instance()->SetHideAllEffect(c.hideAll);
        wc::ParticleInstance* p = Create("one", c.weight, c.force);
        // The switch lives in StatHelper and not in the manager, so recreating the manager would
        // not reset it for the next case.
        wc::StatHelper::Instance()->SetHideAllEffect(false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(IsPlaceholder(p), c.placeholder);
        // A budget placeholder completes at once and stays a placeholder.
        EXPECT_TRUE(p->IsCreateComplete());
        EXPECT_EQ(p->IsUsingFakeObject(), c.placeholder);
    }
}

TEST_F(FxTest, TheBudgetCountTracksEveryWayAnObjectSwitches) {
    // With two systems in each object, every switch moves the count by 2, and three playing
    // instances start at 6.
    Template("two", 2);
    std::vector<wc::ParticleInstance*> ps = Playing(Fx(), "two", 3);
    // The manager can report this number in two ways, and both must agree after every step.
    auto agrees = [&](int expected) {
        EXPECT_EQ(Fx().GetTotalActiveParticleSystemCount(), expected);
        EXPECT_EQ(Fx().CountActiveParticleSystems(), expected);
    };
    agrees(6);
    ps[0]->InstanceObject()->SetActive(false);  // a script switches it off
    agrees(4);
    engine::GameObject* parent = engine::GameObject::Create("holder");
    ps[1]->GetTransform()->SetParent(parent->transform(), false);
    // The object of ps[1] stays switched on itself but is off through its parent, so the count has
    // to follow the hierarchy and not the object's own flag.
    parent->SetActive(false);  // its parent goes off
    agrees(2);
    parent->SetActive(true);
    agrees(4);
    // The instance is not told and gives nothing back, yet its two systems must leave the count: 4
    // becomes 2, which is ps[1] alone.
    engine::Object::DestroyImmediate(ps[2]->InstanceObject());  // destroyed behind the manager's back
    agrees(2);
    ps[0]->InstanceObject()->SetActive(true);
    agrees(4);
    ps[0]->DestroyOrCacheObject();
    ps[1]->DestroyOrCacheObject();
    agrees(0);
    // A pooled object taken again counts from its new owner.
    wc::ParticleInstance* again = Create("two");
    EXPECT_TRUE(again->ReUseFromPool());
    again->Play(false);
    agrees(2);
}

TEST_F(FxTest, PooledObjectsStayWithTheirStrategyAndUiObjectsAreNeverPooled) {
    Template("spark", 1);
    // Each strategy has its own pool, here "spark_zjpool" beside the plain "spark". Strategies
    // switch detail children off, so an object handed across pools could show the wrong detail
    // level.
    wc::ParticleInstance* mid = Create("spark", FxWeight::DestroyOnLoad, false, FxHideStrategy::HideMiddleLevel);
    engine::GameObject* midObject = mid->InstanceObject();
    mid->DestroyOrCacheObject();
    EXPECT_EQ(Fx().ObjectPoolOfFx().GetFreeCount("spark_zjpool"), 1);

    // The middle-level object is free at this point, so getting a new object here shows that the
    // pools do not mix.
    wc::ParticleInstance* plain = Create("spark");
    EXPECT_FALSE(plain->ReUseFromPool());
    EXPECT_NE(plain->InstanceObject(), midObject);
    wc::ParticleInstance* mid2 = Create("spark", FxWeight::DestroyOnLoad, false, FxHideStrategy::HideMiddleLevel);
    EXPECT_TRUE(mid2->ReUseFromPool());
    EXPECT_EQ(mid2->InstanceObject(), midObject);

    wc::ParticleInstance* ui = Create("spark", FxWeight::UI);
    // The reference turns false once the object is destroyed; a raw pointer could not be tested
    // after that.
    engine::Ref<engine::GameObject> uiObject = ui->InstanceObject();
    ui->DestroyOrCacheObject();
    EXPECT_EQ(Fx().ObjectPoolOfFx().GetFreeCount("spark"), 0);
    // Instead of entering the pool the object waits in the destroy queue, and the next frame takes
    // it.
    EXPECT_EQ(Fx().DestroyQueueSize(), 1u);
    Run(1);
    EXPECT_FALSE(uiObject);
}

TEST_F(FxTest, TheDestroyQueueTakesOneLiveObjectPerFrame) {
    std::vector<engine::Ref<engine::GameObject>> objs;
    for (int i = 0; i < 3; ++i) {
        objs.emplace_back(engine::GameObject::Create("o" + std::to_string(i)));
        Fx().PushGameObjectToDestroy(objs.back().get());
    }
    engine::Object::DestroyImmediate(objs[0].get());  // gone behind the queue's back: no turn used
    Run(1);
    // The first frame passes over the dead o0 and destroys o1 in the same turn, which leaves o2
    // for the second frame.
    EXPECT_FALSE(objs[1]);
    EXPECT_TRUE(objs[2]);
    Run(1);
    EXPECT_FALSE(objs[2]);
    EXPECT_EQ(Fx().DestroyQueueSize(), 0u);

    engine::Ref<engine::GameObject> twice = engine::GameObject::Create("twice");
    Fx().PushGameObjectToDestroy(twice.get());
    Fx().PushGameObjectToDestroy(twice.get());
    EXPECT_FALSE(twice);  // the second push destroys it at once
}

TEST_F(FxTest, TemplatesExpireOnTheClockWhateverStrategyMadeThem) {
    struct Case {
        const char* what;
        FxHideStrategy strategy;
        FxWeight weight;
        bool expires;
    } cases[] = {
        {"plain", FxHideStrategy::NotHide, FxWeight::DestroyOnLoad, true},
        {"middle level hidden", FxHideStrategy::HideMiddleLevel, FxWeight::DestroyOnLoad, true},
        {"high level hidden", FxHideStrategy::HideHighLevel, FxWeight::DestroyOnLoad, true},
        {"kept", FxHideStrategy::HideMiddleLevel, FxWeight::DontDestroyOnLoad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc::FxManager::DestroyInstance();
        // The clock is a static that carries over between cases, so it goes back to 0 before the
        // template is made.
        wc::ResCommon::GlobalNowTime = 0;
        Template("ember", 1);
        wc::ParticleInstance* p = Create("ember", c.weight, false, c.strategy);
        p->DestroyOrCacheObject();
        const std::string pool = wc::FxManager::GetFxPoolName("ember", c.strategy);
        // While its objects sit in the pool the template stays.
        for (int s = 1; s <= 10; ++s) {
            wc::ResCommon::GlobalNowTime = static_cast<float>(s);
            Fx().PoolUpdate();
        }
        EXPECT_TRUE(Fx().HasTemplate("ember"));
        // The pooled object was what kept the template, so emptying the pool lets the expiry wait
        // begin.
        Fx().ObjectPoolOfFx().ClearCacheByKey(pool);
        // Ten further seconds are longer than the live time, so a template still there at the end
        // is kept because of its weight.
        for (int s = 11; s <= 20; ++s) {
            wc::ResCommon::GlobalNowTime = static_cast<float>(s);
            Fx().PoolUpdate();
        }
        EXPECT_EQ(Fx().HasTemplate("ember"), !c.expires);
    }
}

TEST_F(FxTest, TheExpiryWaitsForTheLiveTimeAfterTheLastUse) {
    Template("flash", 1);
    Create("flash")->DestroyOrCacheObject();
    // With the pool empty and no live instance, nothing but the clock holds the template.
    Fx().ObjectPoolOfFx().ClearCacheByKey("flash");
    wc::ResCommon::GlobalNowTime = 2.5f;  // first check: the use is stamped now
    Fx().PoolUpdate();
    wc::ResCommon::GlobalNowTime = 5.0f;  // 2.5 s since: too soon
    Fx().PoolUpdate();
    EXPECT_TRUE(Fx().HasTemplate("flash"));
    wc::ResCommon::GlobalNowTime = 7.6f;  // 5.1 s since
    // The wait runs from the first check at 2.5 and not from time 0. Counted from 0, 5 s would
    // already have passed at the second check, where the template is still there.
    Fx().PoolUpdate();
    EXPECT_FALSE(Fx().HasTemplate("flash"));
}

TEST_F(FxTest, ClearAllCacheKeepsLongLivedTemplatesUnlessAskedAndNeverOnesInUse) {
    Template("keep", 1);
    Template("drop", 1);
    Template("used", 1);
    Create("keep", FxWeight::DontDestroyOnLoad)->DestroyOrCacheObject();
    Create("drop", FxWeight::DestroyOnLoad)->DestroyOrCacheObject();
    // Not given back, unlike the two above, so its template counts as in use through both clears.
    wc::ParticleInstance* live = Create("used", FxWeight::DestroyOnLoad);
    Fx().ClearAllCache(false);
    EXPECT_TRUE(Fx().HasTemplate("keep"));
    EXPECT_FALSE(Fx().HasTemplate("drop"));
    EXPECT_TRUE(Fx().HasTemplate("used"));
    // The pool is emptied for "keep" as well: its template survives this clear but its pooled
    // object does not.
    EXPECT_EQ(Fx().ObjectPoolOfFx().GetAllCacheCount(), 0);
    // The clear leaves nothing to the queue that destroys one object per frame.
    EXPECT_EQ(Fx().DestroyQueueSize(), 0u);
    // The argument widens the clear to long-lived templates, but being in use still protects
    // "used" and the object of its live instance.
    Fx().ClearAllCache(true);
    EXPECT_FALSE(Fx().HasTemplate("keep"));
    EXPECT_TRUE(Fx().HasTemplate("used"));
    EXPECT_TRUE(live->InstanceObject());
}

TEST_F(FxTest, TheSharedTextureCacheKeepsTheFirstTextureOfAKey) {
    auto a = std::make_shared<engine::Texture2D>(2, 2);
    auto b = std::make_shared<engine::Texture2D>(2, 2);
    // Starting from Repeat makes the later Clamp check prove that adding the texture to the cache
    // changed its wrap mode.
    a->wrapMode = engine::TextureWrapMode::Repeat;
    Fx().AddTextureToCache("glow_clamp", a);
    Fx().AddTextureToCache("glow_clamp", b);
    // An empty key and a null texture are both ignored, so the count stays at 1.
    Fx().AddTextureToCache("", b);
    Fx().AddTextureToCache("none", nullptr);
    EXPECT_EQ(Fx().TryGetCacheTexture("glow_clamp"), a);
    EXPECT_EQ(a->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_EQ(Fx().CachedTextureCount(), 1u);
    Fx().ReleaseAllCacheEffectTexture();
    EXPECT_EQ(Fx().TryGetCacheTexture("glow_clamp"), nullptr);
}

TEST_F(FxTest, BookkeepingMistakesAreLoggedAndTheTotalNeverGoesBelowZero) {
    Template("one", 1);
    wc::ParticleInstance* p = Create("one");
    // Create has already registered this instance, so the second add must be logged and leave both
    // totals at 1.
    Fx().AddActiveParticleCount("one", p);
    EXPECT_NE(logs.Text().find("instance already in dictionary"), std::string::npos);
    Fx().AddActiveParticleCount("one", nullptr);
    // The search text must keep the spelling "instatnce", because it has to match the logged line
    // exactly.
    EXPECT_NE(logs.Text().find("Warning: AddActiveParticleCount failed, instatnce="), std::string::npos);
    EXPECT_EQ(Fx().GetTotalEffectCount(), 1);
    EXPECT_EQ(Fx().GetTotalNonFakeEffectCount(), 1);
    // One give-back brings both totals to 0, which shows that neither mistaken add was counted.
    p->DestroyOrCacheObject();
    EXPECT_EQ(Fx().GetTotalNonFakeEffectCount(), 0);
    EXPECT_EQ(Fx().GetTotalEffectCount(), 0);
}

}  // namespace
}  // namespace fxtest

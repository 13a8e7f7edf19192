// Atlas look-ups and the sprite's life cycle through fake resource hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/SpriteFixture.h"

namespace uitest {
namespace {

// Checks how an atlas finds its records and how a sprite that knows only an atlas name gets that
// atlas and later gives it back. In the life cycle tests a sprite from Named starts in a Frame and
// is either queued or asks the getAtlas hook. The hook returns the atlas at once or, while ready
// is false, leaves it to a stored completion the test runs by hand. A bound sprite holds a
// reference that its destruction releases. The hooks are shared state, so TearDown puts the
// defaults back.
class AtlasTest : public SpriteTest {};

TEST_F(AtlasTest, LookupsDefaultsReplacementsAndClamps) {
    wc::UIAtlas* a = NewAtlas();
    a->set_spriteList({SpriteRecord("a", 0, 0, 8, 8), SpriteRecord("b", 8, 0, 8, 8, 2)});
    EXPECT_EQ(a->GetSprite("b")->x, 8);
    EXPECT_EQ(a->GetSprite("missing"), nullptr);
    EXPECT_EQ(a->GetSprite(""), nullptr);
    // A record added behind the map's back is found by the linear search.
    a->mSprites.push_back(SpriteRecord("c", 16, 0, 8, 8));
    a->mSpriteIndices["c"] = 99;  // stale index
    // 99 lies outside the three records, so the mapped index must be checked before use, with the
    // search by name as the fall-back.
    EXPECT_EQ(a->GetSprite("c")->x, 16);

    a->set_pixelSize(10);
    EXPECT_EQ(a->pixelSize(), 4);
    a->set_pixelSize(0.1f);
    EXPECT_EQ(a->pixelSize(), 0.25f);

    // A default sprite answers every name with a fresh copy.
    a->defaultSpriteName = "b";
    auto x = a->GetSprite("x");
    ASSERT_NE(x, nullptr);
    // The copy takes the requested name but keeps the rectangle of "b".
    EXPECT_EQ(x->name, "x");
    EXPECT_EQ(x->x, 8);
    EXPECT_EQ(x->originWidth, 8);
    // Two look-ups give two objects, so changing one copy can't alter the other.
    EXPECT_NE(a->GetSprite("x"), x);
    a->defaultSpriteName.clear();

    // Queries follow the replacement chain; a replacement of itself is none.
    wc::UIAtlas* r = NewAtlas("Replacement");
    r->set_spriteList({SpriteRecord("only", 1, 2, 3, 4)});
    a->set_replacement(a);
    EXPECT_EQ(a->replacement(), nullptr);
    a->set_replacement(r);
    // With a replacement set, the atlas drops its own material and answers sprite and texture
    // queries from r.
    EXPECT_EQ(a->material, nullptr);
    EXPECT_EQ(a->GetSprite("only")->x, 1);
    EXPECT_EQ(a->texture(), r->texture());
    r->set_replacement(a);  // a points at r: r's link back is cut first
    // Both links together would make queries circle for ever. Only r to a is left, so look-ups on
    // either end at a.
    EXPECT_EQ(a->replacement(), nullptr);
    EXPECT_EQ(r->replacement(), a);
}

TEST_F(AtlasTest, RecordValidationNamesTheField) {
    struct Case {
        const char* field;
        // Breaks one rule of a good 16 x 16 record. For "width", x + width = 2147483700 is past
        // the int limit of 2147483647, so the check must not simply add them. For "borderRight",
        // 10 + 10 exceeds 16 although each fits alone.
        void (*spoil)(wc::UISpriteData&);
    } cases[] = {
        {"x", [](wc::UISpriteData& d) { d.x = -1; }},
        {"height", [](wc::UISpriteData& d) { d.height = -5; }},
        {"width", [](wc::UISpriteData& d) { d.x = 2147483600, d.width = 100; }},
        {"borderRight", [](wc::UISpriteData& d) { d.borderLeft = 10, d.borderRight = 10; }},
        {"borderTop", [](wc::UISpriteData& d) { d.borderTop = 17; }},
        {"paddingLeft", [](wc::UISpriteData& d) { d.paddingLeft = -1; }},
    };
    // Borders may use up the whole record: 8 + 8 = 16 still passes.
    EXPECT_EQ(SpriteRecord("ok", 0, 0, 16, 16, 8)->Validate(), "");
    for (const Case& c : cases) {
        auto d = SpriteRecord("s", 0, 0, 16, 16);
        c.spoil(*d);
        EXPECT_EQ(d->Validate(), c.field);
    }
}

// Fake resource hooks: an atlas table, recorded calls.
class SpriteLife : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        atlas = NewAtlas("UIAtlas_main");
        atlas->set_spriteList({SpriteRecord("icon", 0, 0, 16, 16)});
        wc::ResCommon& hub = wc::ResCommon::instance();
        hub.getAtlas = [this](engine::GameObject*, const std::string& name, wc::voidDelegate fun, bool) {
            requests.push_back(name);
            if (fun) completions.push_back(fun);
            return ready ? atlas : nullptr;
        };
        hub.checkWindowOpen = [this](int g) { reports.push_back(g); };
        // Only notes the sprite, so a queued one stays without an atlas until the test calls
        // InitAtlas.
        hub.pushSpriteIntoCreateContentList = [this](wc::UISprite* s) { queued.push_back(s); };
        hub.checkDecodingAtlas = nullptr;
        wc::UISprite::ReduceAtlasCountHandler = [this](wc::UISprite*, const std::string& name) {
            released.push_back(name);
        };
        wc::UIHelper::UIUseAsynDecode = false;
        wc::UIHelper::openWindowSyn = true;
    }
    void TearDown() override {
        // The hooks capture this fixture and would reach into a dead object if they outlived the
        // test.
        wc::UISprite::ReduceAtlasCountHandler = nullptr;
        wc::ResCommon::BindResDelegate();
        SpriteTest::TearDown();
    }
    // Sets names only and binds no atlas; the look-up starts in a later Frame. Group 3 is the
    // value that reports must show.
    wc::UISprite* Named(const std::string& atlasName) {
        wc::UISprite* s = NewSprite(nullptr, "");
        s->set_AtlasName(atlasName);
        s->set_spriteName("icon");
        s->groupIndex = 3;
        return s;
    }

    wc::UIAtlas* atlas = nullptr;
    bool ready = true;
    std::vector<std::string> requests, released;
    std::vector<wc::voidDelegate> completions;
    std::vector<int> reports;
    std::vector<wc::UISprite*> queued;
};

// With nothing above the toolkit to batch a frame's requests, the hub's
// default queue sets a starting sprite up at once: its atlas is asked for
// and bound, rather than the sprite waiting for ever.
TEST_F(SpriteLife, TheDefaultQueueAsksForTheAtlasAtOnce) {
    wc::ResCommon& hub = wc::ResCommon::instance();
    // Copied before the defaults overwrite the hub. Two fakes are then put back, while the queue
    // hook stays the default one under test.
    const wc::ResCommon fakes = hub;
    wc::ResCommon::BindResDelegate();
    hub.getAtlas = fakes.getAtlas;
    hub.checkWindowOpen = fakes.checkWindowOpen;
    hub.checkDecodingAtlas = nullptr;
    wc::UISprite* s = Named("main");
    Frame();
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(requests, std::vector<std::string>{"main"});
    EXPECT_EQ(s->atlas(), atlas);
}

TEST_F(SpriteLife, ImmediateArrivalBindsReportsAndReleasesOnce) {
    wc::UISprite* s = Named("main");
    // Skips the window queue, so the sprite asks for its atlas itself during the Frame.
    s->ignoreBatch = true;
    int hostCalls = 0;
    s->ResLoadCallback = [&] { ++hostCalls; };
    Frame();
    EXPECT_EQ(requests, std::vector<std::string>{"main"});
    EXPECT_EQ(s->atlas(), atlas);
    EXPECT_TRUE(s->hasRefAtlas);
    EXPECT_EQ(hostCalls, 1);
    EXPECT_EQ(reports, std::vector<int>{3});
    EXPECT_EQ(s->spriteName(), "icon");
    EXPECT_TRUE(s->isValid());

    // Same name with the atlas bound: nothing happens.
    s->set_AtlasName("main");
    EXPECT_EQ(s->atlas(), atlas);
    EXPECT_TRUE(released.empty());

    engine::Object::Destroy(s->gameObject());
    Frame();
    EXPECT_EQ(released, std::vector<std::string>{"main"});
}

TEST_F(SpriteLife, SpriteThatNeverGotItsAtlasReleasesNothing) {
    ready = false;
    wc::UISprite* s = Named("main");
    s->ignoreBatch = true;
    Frame();
    EXPECT_EQ(s->atlas(), nullptr);
    engine::Object::Destroy(s->gameObject());
    Frame();
    // Without a bound atlas there is no reference to give back.
    EXPECT_TRUE(released.empty());
}

TEST_F(SpriteLife, WindowBatchQueuesInsteadOfRequesting) {
    wc::UISprite* s = Named("main");
    Frame();
    EXPECT_TRUE(requests.empty());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], s);
    // The resource service later runs the request for the queued sprite.
    s->InitAtlas();
    EXPECT_EQ(s->atlas(), atlas);
}

TEST_F(SpriteLife, DecodeWaitUntilTheCheckSaysReady) {
    wc::UIHelper::UIUseAsynDecode = true;
    wc::UISprite* s = Named("main");
    s->ignoreBatch = true;
    Frame();  // unset check: still decoding
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(reports.empty());
    bool decoding = true;
    wc::ResCommon::instance().checkDecodingAtlas = [&](wc::UISprite*) { return decoding; };
    s->InitAtlas();
    EXPECT_TRUE(requests.empty());
    decoding = false;
    // InitAtlas is called again to retry; the end of decoding alone sends no request here.
    s->InitAtlas();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(s->atlas(), atlas);
}

TEST_F(SpriteLife, LoadCompletionBindsOrLogsAMissingAtlas) {
    wctest::LogCapture log;
    ready = false;
    wc::UISprite* s = Named("main");
    s->ignoreBatch = true;
    Frame();
    ASSERT_EQ(completions.size(), 1u);
    completions[0]();  // still nothing
    EXPECT_TRUE(log.Has("Can't find Atlas main"));
    // The group is reported even though the atlas is missing.
    EXPECT_EQ(reports, std::vector<int>{3});
    ready = true;
    completions[0]();
    EXPECT_EQ(s->atlas(), atlas);
    EXPECT_TRUE(s->hasRefAtlas);

    // A completion arriving after the sprite is gone touches nothing.
    wc::UISprite* gone = Named("other");
    gone->ignoreBatch = true;
    ready = false;
    Frame();
    // Two sprites, two completions: running the first one twice has stored no further callback.
    ASSERT_EQ(completions.size(), 2u);
    engine::Object::Destroy(gone->gameObject());
    Frame();
    ready = true;
    // Nothing is left to compare; the callback must notice that its sprite is gone and return
    // without using it.
    completions[1]();
}

TEST_F(SpriteLife, SameNameWhileUnboundIsRequestedAgain) {
    ready = false;
    wc::UISprite* s = Named("main");
    s->ignoreBatch = true;
    Frame();
    EXPECT_EQ(requests.size(), 1u);
    ready = true;
    s->set_AtlasName("main");
    // Unlike the bound case, the same name marks the sprite dirty, and UpdateRes then sends the
    // second request without a Frame.
    EXPECT_TRUE(s->dirty);
    s->UpdateRes();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(s->atlas(), atlas);
}

TEST_F(SpriteLife, GrayAndBlinkMaterialsAreSharedPerAtlas) {
    auto gray = engine::Shader::Create("Unlit/Transparent Colored_Gray", 3000);
    wc::ResCommon::instance().findShader = [&](const std::string& n) {
        return n == "Unlit/Transparent Colored_Gray" ? gray : nullptr;
    };
    wc::UISprite* a = NewSprite(atlas, "icon");
    wc::UISprite* b = NewSprite(atlas, "icon");
    a->set_Gray(true);
    b->set_Gray(true);
    ASSERT_NE(a->material(), nullptr);
    EXPECT_EQ(a->material()->shader(), gray);
    // Made once per atlas, so the second sprite gets the same object.
    EXPECT_EQ(a->material(), b->material());
    EXPECT_EQ(a->material()->mainTexture(), atlas->texture());
    // No blink shader: the blink slot stays empty and nothing is made.
    a->set_Gray(false);
    a->set_Blink(true);
    // findShader gives null for every name but the gray one, and no material may be stored without
    // its shader.
    EXPECT_EQ(atlas->blinkMaterail, nullptr);
}

TEST_F(SpriteLife, CreateUsesThePoolHook) {
    auto* parent = NewPanel("Parent")->gameObject();
    wc::UISprite* fresh = wc::UISprite::Create("fresh", parent, "main", "icon");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gameObject()->name(), "fresh");
    EXPECT_EQ(fresh->AtlasName(), "main");
    EXPECT_EQ(fresh->spriteName(), "icon");
    EXPECT_TRUE(fresh->PerfectAfterLoad);
    EXPECT_EQ(fresh->transform()->parent(), parent->transform());

    wc::UISprite* pooled = NewSprite(nullptr, "");
    wc::ResCommon::instance().getSpriteFromPool = [&] { return pooled; };
    EXPECT_EQ(wc::UISprite::Create("again", parent, "main", "icon"), pooled);
    EXPECT_EQ(pooled->gameObject()->name(), "again");
    EXPECT_EQ(pooled->transform()->parent(), parent->transform());
    // A null parent gives null even with a sprite waiting in the pool.
    EXPECT_EQ(wc::UISprite::Create("x", nullptr, "main", "icon"), nullptr);
}

}  // namespace
}  // namespace uitest

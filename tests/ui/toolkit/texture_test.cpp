// The texture widget: icon requests, release, trims and sizes, blur passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "ui/toolkit/UITexture.h"

namespace uitest {
namespace {

// The fixture lets a texture widget run without any real resources. It installs a recording device
// as the current render device and replaces the hub's icon, dynamic and window hooks with lambdas
// that only write to calls and reports. A test sets a widget's name, path or texture and then
// reads which hook was asked, which group was reported or which blits were recorded. The hooks
// capture this fixture, so teardown has to bind others before it goes away.
class TextureTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        auto dev = std::make_unique<engine::RecordingDevice>();
        // The raw pointer is taken before the move, because dev is empty afterwards. The blur test
        // reads the recorded blits through it.
        device = dev.get();
        engine::RenderDevice::SetCurrent(std::move(dev));
        wc::ResCommon& hub = wc::ResCommon::instance();
        hub.getIcon = [this](wc::UITexture*, const std::string& n, const std::string&, wc::voidDelegate, bool) {
            calls.push_back("icon:" + n);
        };
        hub.getDynamic = [this](wc::UITexture*, const std::string& n, const std::string&, wc::voidDelegate, bool) {
            calls.push_back("dynamic:" + n);
        };
        hub.checkWindowOpen = [this](int g) { reports.push_back(g); };
    }
    // The delegate, the flag, the scale and the hub's hooks are shared by the whole process, so a
    // value left here would reach the next test. One test's release delegate refers to a local
    // vector, so it has to be gone before the base teardown runs.
    void TearDown() override {
        engine::RenderDevice::SetCurrent(nullptr);
        wc::UITexture::reduceResRefDelegate = nullptr;
        wc::UIHelper::OpenDynamicIcon = false;
        wc::ResCommon::instance().UIWebpScale = 1;
        wc::ResCommon::BindResDelegate();
        SpriteTest::TearDown();
    }
    wc::UITexture* NewTexture(int w = 100, int h = 100) {
        // The first call makes the panel and later calls share it, so the widgets of one test are
        // siblings.
        if (!panel) panel = NewPanel();
        auto* go = engine::GameObject::Create("Tex");
        go->transform()->SetParent(panel->transform(), false);
        auto* t = go->AddComponent<wc::UITexture>();
        t->mWidth = w;
        t->mHeight = h;
        return t;
    }
    engine::RecordingDevice* device = nullptr;
    std::vector<std::string> calls;
    std::vector<int> reports;
};

// The dynamic hook is asked only if the path is a dynamic one, OpenDynamicIcon is on and the hook
// is set. Take away one of the three, as the middle rows do, and the same request goes to the icon
// hook.
TEST_F(TextureTest, RequestsGoToTheIconOrDynamicHook) {
    struct Case {
        const char* path;
        bool openDynamic;
        bool dynamicHook;
        const char* call;  // empty: no hook called
    } cases[] = {
        {"Icon/items", false, true, "icon:sword"},
        {"Dynamic/items", true, true, "dynamic:sword"},
        {"Dynamic/items", false, true, "icon:sword"},
        {"Dynamic/items", true, false, "icon:sword"},
        {"", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        calls.clear();
        reports.clear();
        wc::UIHelper::OpenDynamicIcon = c.openDynamic;
        // The hook is not set again within the loop, so a row that expects a dynamic call has to
        // stand before the row that removes it.
        if (!c.dynamicHook) wc::ResCommon::instance().getDynamic = nullptr;
        wc::UITexture* t = NewTexture();
        t->ChangeSprite("sword", c.path);
        t->groupIndex = 2;
        t->GetTexture();
        EXPECT_EQ(calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        if (!c.call[0]) {
            // Without a path there is nothing to request, but the group index still reaches
            // checkWindowOpen.
            EXPECT_EQ(reports, std::vector<int>{2});
        }
        EXPECT_FALSE(t->dirty);
    }
}

TEST_F(TextureTest, NameChangesReleaseAndTheSameNameDoesNothing) {
    std::vector<std::string> releases;
    wc::UITexture::reduceResRefDelegate = [&](engine::GameObject*, const std::string& key) { releases.push_back(key); };
    wc::UITexture* t = NewTexture();
    t->ChangeSprite("sword", "Icon/items");
    // Whatever ChangeSprite released is dropped here, so the list holds only what the name setter
    // does.
    releases.clear();
    t->dirty = false;
    t->set_TextureName("sword");
    EXPECT_TRUE(releases.empty());
    EXPECT_FALSE(t->dirty);
    t->set_TextureName("shield");
    // The key is the old name followed directly by the path, with no separator: "sword" and
    // "Icon/items" give "swordIcon/items".
    EXPECT_EQ(releases, std::vector<std::string>{"swordIcon/items"});
    EXPECT_TRUE(t->dirty);
    // Shown already: GetTexture only reports.
    t->SetTexture(std::make_shared<engine::Texture2D>(8, 8));
    t->groupIndex = 1;
    calls.clear();
    t->GetTexture();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(reports, std::vector<int>{1});
}

// After rt.reset() the widget and otherHolder are the two owners. Clear must free the texture's
// contents and not just drop the widget's reference, so IsCreated turns false while the object and
// its width live on.
TEST_F(TextureTest, ClearReleasesARenderTextureOthersStillHold) {
    wc::UITexture* t = NewTexture();
    auto rt = std::make_shared<engine::RenderTexture>(32, 32, 0);
    rt->Create();
    std::shared_ptr<engine::RenderTexture> otherHolder = rt;
    t->SetTexture(rt);
    rt.reset();
    t->Clear();
    EXPECT_EQ(t->mainTexture(), nullptr);
    ASSERT_NE(otherHolder, nullptr);
    EXPECT_FALSE(otherHolder->IsCreated());
    EXPECT_EQ(otherHolder->width(), 32);
}

TEST_F(TextureTest, OddTexelTrimAndPixelPerfectSize) {
    wc::UITexture* t = NewTexture(100, 64);
    t->SetTexture(std::make_shared<engine::Texture2D>(101, 64));
    engine::Vector4 d = t->drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -50);
    // An odd width loses one texel at the right edge. On a 100 unit widget with 101 texels that is
    // 100 / 101, about 0.99 units, so the edge moves from 50 to about 49.01. The height of 64 is
    // even and keeps its edge at 32.
    EXPECT_FLOAT_EQ(d.z, 50 - 100.0f / 101);
    EXPECT_FLOAT_EQ(d.w, 32);
    // A horizontal flip moves the trimmed texel to the left edge, and the right edge is back at
    // 50.
    t->set_flip(wc::UIBasicSprite::Flip::Horizontally);
    d = t->drawingDimensions();
    EXPECT_FLOAT_EQ(d.x, -50 + 100.0f / 101);
    EXPECT_FLOAT_EQ(d.z, 50);
    t->MakePixelPerfect();
    // The odd side is rounded up to even, 101 to 102, while 64 stays.
    EXPECT_EQ(t->width(), 102);
    EXPECT_EQ(t->height(), 64);
}

// The region holds the left, bottom, right and top edges as fractions of the widget. A 200 x 100
// texture in a 100 x 100 widget is drawn 50 high, which leaves a quarter free below and above:
// 0.25 to 0.75. In the last row 101 becomes 102, so the height is 100 / 102 = 0.98039 and each
// margin is half of the rest, 0.0098039.
TEST_F(TextureTest, FixedAspectRegions) {
    struct Case {
        int tw, th, w, h;
        engine::Vector4 region;
    } cases[] = {
        {200, 100, 100, 100, {0, 0.25f, 1, 0.75f}},
        {100, 200, 100, 100, {0.25f, 0, 0.75f, 1}},
        {101, 100, 100, 100, {0, 0.0098039f, 1, 0.9901961f}},  // odd size made even first
    };
    for (const Case& c : cases) {
        wc::UITexture* t = NewTexture(c.w, c.h);
        t->set_fixedAspect(true);
        t->SetTexture(std::make_shared<engine::Texture2D>(c.tw, c.th));
        // No frame runs in this test, so the update is called by hand before the region is read.
        t->OnUpdate();
        engine::Vector4 r = t->drawRegion();
        EXPECT_NEAR(r.x, c.region.x, 1e-5);
        EXPECT_NEAR(r.y, c.region.y, 1e-5);
        EXPECT_NEAR(r.z, c.region.z, 1e-5);
        EXPECT_NEAR(r.w, c.region.w, 1e-5);
    }
}

TEST_F(TextureTest, ShippedSizesFollowTheWebpScale) {
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{1, 100, 64}, {0.5f, 200, 128}, {0, 100, 64}, {-2, 100, 64}, {0.3f, 334, 214}};
    for (const Case& c : cases) {
        wc::ResCommon::instance().UIWebpScale = c.scale;
        int w = 100, h = 64;
        wc::UITexture::ShippedSize(w, h);
        EXPECT_EQ(w, c.w) << c.scale;
        EXPECT_EQ(h, c.h) << c.scale;
    }
}

TEST_F(TextureTest, BlurRecordsItsPassesAndKeepsTheCopy) {
    auto blur = engine::Shader::Create("Hidden/Blur Behind/Blur");
    // Only the blur shader's name is answered with the local shader; other names still go to the
    // engine's lookup.
    wc::ResCommon::instance().findShader = [&](const std::string& n) {
        return n == "Hidden/Blur Behind/Blur" ? blur : engine::Shader::Find(n);
    };
    wc::UITexture* t = NewTexture();
    t->SetTexture(std::make_shared<engine::Texture2D>(256, 128));
    t->set_Blur(true);
    // This has to stop the test on a wrong count, because the loop below indexes five entries.
    ASSERT_EQ(device->blits.size(), 5u);
    const float expected[5][2] = {
        {1.25f, -1.25f}, {0, 0.0055556f}, {0.0027778f, 0}, {0.0058926f, 0.0117851f}, {0.0058926f, -0.0117851f}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto& b = device->blits[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.shader, "Hidden/Blur Behind/Blur");
        ASSERT_EQ(b.vectors.size(), 1u);
        EXPECT_EQ(b.vectors[0].first, "_Parameter");
        // The offsets are as small as 0.0028, so the tolerance has to be far finer than that to
        // tell the passes apart.
        EXPECT_NEAR(b.vectors[0].second.x, expected[i][0], 1e-6);
        EXPECT_NEAR(b.vectors[0].second.y, expected[i][1], 1e-6);
    }
    ASSERT_NE(t->blurTexture, nullptr);
    // The 256 x 128 source gives a copy of a quarter of each side, 64 x 32.
    EXPECT_EQ(t->blurTexture->width(), 64);
    EXPECT_EQ(t->blurTexture->height(), 32);
    EXPECT_EQ(t->mainTexture(), t->blurTexture);
    EXPECT_EQ(t->mTexture, nullptr);  // the source was released

    // A huge power is clamped and the copy is at least 1 x 1.
    wc::UITexture* u = NewTexture();
    u->power = 99;
    u->SetTexture(std::make_shared<engine::Texture2D>(8, 8));
    u->set_Blur(true);
    ASSERT_NE(u->blurTexture, nullptr);
    EXPECT_EQ(u->blurTexture->width(), 1);
    EXPECT_EQ(u->blurTexture->height(), 1);
    // Off again: the plain texture is requested at the next pass.
    u->set_Blur(false);
    EXPECT_TRUE(u->dirty);
}

TEST_F(TextureTest, GrayUsesTheGrayShaderAndTheFactoriesName) {
    wc::ResCommon::instance().findShader = [](const std::string& n) { return engine::Shader::Find(n); };
    wc::UITexture* t = NewTexture();
    t->SetTexture(std::make_shared<engine::Texture2D>(8, 8));
    t->set_Gray(true);
    ASSERT_NE(t->material(), nullptr);
    EXPECT_EQ(t->material()->shader()->name(), "Unlit/Transparent Colored_Gray");

    auto* parent = NewPanel("Parent")->gameObject();
    wc::UITexture* a = wc::UITexture::Create("sword", parent, "Icon/items");
    EXPECT_EQ(a->gameObject()->name(), "sword");
    EXPECT_EQ(a->TextureName(), "sword");
    wc::UITexture* b = wc::UITexture::Create("named", parent, "Icon/items", 300, 200);
    EXPECT_EQ(b->width(), 100);  // the size arguments are not used
    wc::UITexture* pooled = NewTexture();
    // Once a pool hook is set, Create takes its widget instead of making one. The object is then
    // named "UITexture" and not after the texture, and it moves from the fixture's panel to the
    // given parent.
    wc::ResCommon::instance().getUITexturePool = [&] { return pooled; };
    EXPECT_EQ(wc::UITexture::Create("axe", parent, "Icon/items"), pooled);
    EXPECT_EQ(pooled->gameObject()->name(), "UITexture");
    EXPECT_EQ(pooled->TextureName(), "axe");
    EXPECT_EQ(pooled->transform()->parent(), parent->transform());
}

}  // namespace
}  // namespace uitest

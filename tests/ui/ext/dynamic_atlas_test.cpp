// The runtime icon atlas: loose icons, the packing decision at nine, the
// widgets moved onto the shared atlas, scheduled releases and the bundle
// map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/ext/UIDynamicAtlas.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UITexture.h"

namespace {

using wc::UIDynamicAtlas;
using wc::UITexture;

// A runtime-atlas bundle of `count` square icons "i0", "i1", ... of `side`
// pixels.
std::shared_ptr<engine::AssetBundle> IconBundle(const std::string& name, int count, int side) {
    // Paints the icons, encodes them as PNG payloads and writes a whole bundle to memory, then
    // loads it back, so the tests go through the real bundle format without touching the disk.
    engine::BundleContents c;
    c.name = name;
    for (int i = 0; i < count; ++i) {
        engine::Texture2D t(side, side);
        // Red is i * 20 cut to a byte: icon 12 gets 240, and icon 13 wraps from 260 to 4. The
        // twenty icons of the largest bundle still differ in colour.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) t.SetPixel32(x, y, {static_cast<std::uint8_t>(i * 20), 100, 50, 255});
        std::vector<std::uint8_t> payload;
        std::string error;
        // EXPECT and not ASSERT, since ASSERT needs a function returning void.
        EXPECT_TRUE(engine::EncodeTexturePng(t.EncodeToPNG(), {}, payload, error)) << error;
        c.entries.push_back({"i" + std::to_string(i), engine::AssetType::Texture2D, payload});
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes);
}

// Runs a UIDynamicAtlas on a test clock. A test registers a bundle, binds widgets to its icons
// with GetTexture, and then runs a frame, in which packing and due releases take place. The
// atlas's maps show where each icon is: loose, packed or waiting for release. Global state is
// reset before and after each test.
class DynamicAtlasTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        // The global clock points into this fixture, so TearDown has to detach it before the
        // fixture goes away.
        engine::Time::SetClock(&clock);
        wc::UIHelper::ResetForTests();
        wc::ResCommon::BindResDelegate();
        wc::ResCommon::GlobalNowTime = 0;
        // The object's name matters: the packed atlas takes its own name from it.
        auto* go = engine::GameObject::Create("DynamicAtlas Controller");
        atlas = go->AddComponent<UIDynamicAtlas>();
        // Releases fall due after 5 seconds; the tests step 4 seconds to stay inside that time and
        // 5.5 or 6 to go past it.
        atlas->set_CacheTime(5);
    }
    void TearDown() override {
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        engine::Time::SetClock(nullptr);
        wc::ResCommon::GlobalNowTime = 0;
    }
    // Both clocks move by the same dt before the loop runs, so the frame's work already sees the
    // new time.
    void Frame(float dt = 0.1f) {
        clock.Advance(dt);
        wc::ResCommon::GlobalNowTime += dt;
        loop.RunFrame();
    }
    UITexture* Widget() { return engine::GameObject::Create("icon")->AddComponent<UITexture>(); }
    // n widgets, one per icon of bundle "b".
    std::vector<UITexture*> Show(int n) {
        // Bundle "b" must be registered first and hold at least n icons, as each binding is
        // expected to succeed.
        std::vector<UITexture*> ws;
        for (int i = 0; i < n; ++i) {
            ws.push_back(Widget());
            EXPECT_TRUE(atlas->GetTexture("b", "i" + std::to_string(i), ws.back())) << i;
        }
        return ws;
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
    // Not owned here: the component lives on its scene object and dies with DestroyAll.
    UIDynamicAtlas* atlas = nullptr;
};

TEST_F(DynamicAtlasTest, EightStayLooseAndTheNinthPacksAllIntoOneAtlas) {
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 9, 48)));
    std::vector<UITexture*> ws = Show(8);
    Frame();
    EXPECT_EQ(atlas->iconTextureMap.size(), 8u);
    EXPECT_TRUE(atlas->atlasTextureMap.empty());
    EXPECT_FALSE(ws[0]->useDynamicAtlas);
    // Textures are named "bundle/icon", the same key the atlas's maps use.
    EXPECT_EQ(ws[0]->mTexture->name(), "b/i0");

    ws.push_back(Widget());
    ASSERT_TRUE(atlas->GetTexture("b", "i8", ws.back()));
    // GetTexture only marks the rebuild; packing waits for the next frame, so icons bound in one
    // go are packed together.
    EXPECT_TRUE(atlas->rebuildPending());
    Frame();
    EXPECT_TRUE(atlas->iconTextureMap.empty()) << "the nine loose textures are unloaded";
    ASSERT_EQ(atlas->atlasTextureMap.size(), 9u);
    // All nine keys lead to the same template, so looking up one of them is enough.
    auto tpl = atlas->atlasTextureMap.at("b/i0");
    EXPECT_EQ(tpl->name, "DynamicAtlas Controller atlasTexture 1");
    EXPECT_EQ(tpl->atlasTexture->name(), tpl->name);
    for (UITexture* w : ws) {
        EXPECT_TRUE(w->useDynamicAtlas);
        EXPECT_EQ(w->mTexture, tpl->atlasTexture) << "one shared texture";
        EXPECT_EQ(w->mMat, atlas->MainMaterial()) << "one shared material";
    }
    EXPECT_TRUE(atlas->uiTextureIconMap.empty());
    // One reference per widget: moving from loose textures to the atlas neither loses nor doubles
    // any.
    EXPECT_EQ(atlas->ReferenceCount(), 9);

    // The widget draws its own rectangle of the atlas.
    engine::Rect outer{}, inner{};
    ASSERT_TRUE(atlas->GetouterAndInner(ws[0], outer, inner));
    const auto& asset = tpl->textureAssetMap.at("b/i0");
    EXPECT_EQ(outer, (engine::Rect{asset.x, asset.y, asset.width, asset.height}));
    EXPECT_EQ(inner, outer);
    // The rectangle is stored as a fraction of the atlas, so multiplying by the atlas width gives
    // back the icon's 48 pixels.
    EXPECT_FLOAT_EQ(asset.width * static_cast<float>(tpl->width), 48.0f);
}

TEST_F(DynamicAtlasTest, TwentyLargeIconsMakeThreeAtlasesOfFourAndEightStayLoose) {
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 20, 200)));
    Show(20);
    Frame();
    // Keyed by template, so each entry counts the icons that share one atlas.
    std::map<std::shared_ptr<UIDynamicAtlas::AtlasTemplate>, int> perAtlas;
    for (const auto& [key, t] : atlas->atlasTextureMap) ++perAtlas[t];
    // Two 200 pixel icons fit across 512 and a third would need 600, so an atlas takes 2 by 2.
    // Packing goes on while at least nine icons are loose: 20, 16, 12, then 8, where it stops.
    ASSERT_EQ(perAtlas.size(), 3u);
    for (const auto& [t, n] : perAtlas) {
        EXPECT_EQ(n, 4);
        EXPECT_EQ(t->width, 512);
        EXPECT_EQ(t->height, 512);
    }
    EXPECT_EQ(atlas->iconTextureMap.size(), 8u);
}

TEST_F(DynamicAtlasTest, AnIconTooLargeForAnyAtlasEndsTheRoundAndStaysLoose) {
    auto big = std::make_shared<engine::Texture2D>(600, 600);
    big->set_name("a/big");  // sorts before the "b/..." icons
    // Added directly, without a bundle or a widget, yet it counts among the loose icons.
    atlas->AddTexture(big);
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 9, 16)));
    Show(9);
    Frame();
    EXPECT_TRUE(atlas->atlasTextureMap.empty());
    // The big icon and the nine small ones: the small ones would fit an atlas, but the round ends
    // before their turn.
    EXPECT_EQ(atlas->iconTextureMap.size(), 10u);
    EXPECT_FALSE(atlas->rebuildPending()) << "no new decision until another icon arrives";
}

TEST_F(DynamicAtlasTest, ARebindWithinTheCacheTimeKeepsTheIconAndLaterReloadsIt) {
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 1, 16)));
    UITexture* w = Widget();
    ASSERT_TRUE(atlas->GetTexture("b", "i0", w));
    auto first = atlas->iconTextureMap.at("b/i0");
    atlas->ReduceUITextureRef(w);
    // Dropping the last reference only schedules the release; the texture stays loaded for now.
    ASSERT_EQ(atlas->removeRefMap.count("b/i0"), 1u);
    Frame(4.0f);
    ASSERT_TRUE(atlas->GetTexture("b", "i0", w));
    EXPECT_EQ(atlas->iconTextureMap.at("b/i0"), first) << "kept";
    EXPECT_TRUE(atlas->removeRefMap.empty()) << "the rebind cancels the release";

    atlas->ReduceUITextureRef(w);
    // The wait starts anew with the second drop, so the 4 seconds that passed earlier don't count
    // towards it.
    Frame(5.5f);
    EXPECT_TRUE(atlas->iconTextureMap.empty()) << "released after the cache time";
    EXPECT_TRUE(atlas->removeRefMap.empty()) << "a released entry leaves the pending map";
    ASSERT_TRUE(atlas->GetTexture("b", "i0", w)) << "loaded again from its bundle";
    EXPECT_NE(atlas->iconTextureMap.at("b/i0"), first);
}

TEST_F(DynamicAtlasTest, AnAtlasStaysWhileAnyOfItsIconsIsShownAndGoesWithTheLast) {
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 9, 16)));
    std::vector<UITexture*> ws = Show(9);
    Frame();
    // This shared pointer keeps the template readable after the maps have dropped it, so
    // `destroyed` can still be checked.
    auto tpl = atlas->atlasTextureMap.at("b/i0");
    // Clearing a dynamic widget lets go of its icon through the toolkit's
    // table.
    wc::UIHelper::OpenDynamicIcon = true;
    for (int i = 0; i < 8; ++i) {
        ws[i]->mPath = "DynamicIcons";
        ws[i]->Clear();
        EXPECT_EQ(ws[i]->dynamicAtlas, nullptr);
    }
    EXPECT_EQ(atlas->removeRefMap.size(), 8u);
    // All eight releases are overdue by now, but the ninth icon still lives in the same texture,
    // so the atlas can't go.
    Frame(6.0f);
    EXPECT_FALSE(tpl->destroyed);
    EXPECT_EQ(ws[8]->mTexture, tpl->atlasTexture);
    atlas->ReduceUITextureRef(ws[8]);
    Frame(6.0f);
    EXPECT_TRUE(tpl->destroyed);
    EXPECT_TRUE(atlas->atlasTextureMap.empty());
    // The widget outlives the atlas, so its texture pointer is cleared and not left on a destroyed
    // texture.
    EXPECT_EQ(ws[8]->mTexture, nullptr);
    EXPECT_EQ(atlas->ReferenceCount(), 0);
}

TEST_F(DynamicAtlasTest, BundleMapRefusesEmptyNullAndTwiceAndBindingNeedsTheIcon) {
    auto b = IconBundle("b", 1, 8);
    EXPECT_FALSE(atlas->AddAssetBundle("", b));
    EXPECT_FALSE(atlas->AddAssetBundle("x", nullptr));
    EXPECT_TRUE(atlas->AddAssetBundle("b", b));
    // A different bundle under a taken name is refused, and the first one stays registered, as the
    // next check shows.
    EXPECT_FALSE(atlas->AddAssetBundle("b", IconBundle("b", 1, 8))) << "a bundle registered twice";
    EXPECT_EQ(atlas->GetAssetBundle("b"), b);
    UITexture* w = Widget();
    // Binding fails both for an unknown icon in a known bundle and for an unknown bundle.
    EXPECT_FALSE(atlas->GetTexture("b", "missing", w));
    EXPECT_FALSE(atlas->GetTexture("nobundle", "i0", w));
    EXPECT_TRUE(atlas->UnloadAssetBundle("b"));
    EXPECT_FALSE(atlas->ContainAssetBundle("b"));
    EXPECT_FALSE(atlas->HasAssetBundle());
}

TEST_F(DynamicAtlasTest, ALooseIconGivesNoRectanglesAndGrayWidgetsTakeTheGrayMaterial) {
    ASSERT_TRUE(atlas->AddAssetBundle("b", IconBundle("b", 2, 8)));
    UITexture* plain = Widget();
    UITexture* gray = Widget();
    // Set before GetTexture, since binding is when the widget receives its material.
    gray->mGray = true;
    ASSERT_TRUE(atlas->GetTexture("b", "i0", plain));
    ASSERT_TRUE(atlas->GetTexture("b", "i1", gray));
    // Eight distinct values, so that a write to either rectangle would show even though the call
    // returns false.
    engine::Rect outer{1, 2, 3, 4}, inner{5, 6, 7, 8};
    EXPECT_FALSE(atlas->GetouterAndInner(plain, outer, inner));
    EXPECT_EQ(outer, (engine::Rect{1, 2, 3, 4}));
    EXPECT_EQ(inner, (engine::Rect{5, 6, 7, 8}));
    EXPECT_EQ(plain->mMat, atlas->MainMaterial());
    EXPECT_EQ(gray->grayMaterial, atlas->GrayMaterial());
    EXPECT_NE(atlas->GrayMaterial(), atlas->MainMaterial());
}

TEST_F(DynamicAtlasTest, SizesByCountFollowTheLevelTable) {
    // A 256 atlas may hold up to 18 icons. The count alone can force the next size: 19 icons of 10
    // by 10 would fit by area but give 512. So can one side, as 300 exceeds 256. A side of 600
    // fits no size and gives -1.
    atlas->set_LevelNums({{256, 18}});
    struct Case {
        std::vector<engine::Rect> rects;
        int size;
    } cases[] = {
        {std::vector<engine::Rect>(18, engine::Rect{0, 0, 10, 10}), 256},
        {std::vector<engine::Rect>(19, engine::Rect{0, 0, 10, 10}), 512},
        {{engine::Rect{0, 0, 300, 10}}, 512},
        {{engine::Rect{0, 0, 10, 600}}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(atlas->GetAtlasSize(c.rects), c.size) << c.rects.size();
}

}  // namespace

// Object tools that build and find widgets: sprite children, the nearest
// component above an object, the active components of a kind, and a UI root
// that meets a hand-sized camera helper below it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIOrthoCamera.h"
#include "ui/toolkit/UIRoot.h"

namespace uitest {
namespace {

using wc::BrimTools;
using wc::UIBasicSprite;

class BrimToolsTest : public SpriteTest {};

TEST_F(BrimToolsTest, AddSpriteSlicesOnlyBorderedSpritesAndDrawsAboveTheOthers) {
    wc::UIAtlas* atlas = NewAtlas();
    // Only the framed record has a border, 3 wide, and that is what makes its sprite come out
    // sliced.
    atlas->set_spriteList({SpriteRecord("plain", 0, 0, 8, 8), SpriteRecord("framed", 8, 0, 16, 16, 3)});
    auto* parent = engine::GameObject::Create("Parent");
    parent->set_layer(5);
    auto* below = BrimTools::AddChild<wc::UISprite>(parent);
    below->set_depth(7);
    struct Case {
        const char* sprite;
        UIBasicSprite::Type type;
    };
    // The child placed beforehand has depth 7, so the first added sprite must land at 8. The next
    // two follow at 9 and 10, because each one also counts the sprites added before it.
    int expectedDepth = 8;
    // The missing name is in no record, yet the sprite keeps both the atlas and the name and just
    // falls back to the simple type.
    for (Case c : {Case{"plain", UIBasicSprite::Type::Simple}, Case{"framed", UIBasicSprite::Type::Sliced},
                   Case{"missing", UIBasicSprite::Type::Simple}}) {
        wc::UISprite* s = BrimTools::AddSprite(parent, atlas, c.sprite);
        ASSERT_NE(s, nullptr) << c.sprite;
        EXPECT_EQ(s->type(), c.type) << c.sprite;
        EXPECT_EQ(s->atlas(), atlas) << c.sprite;
        EXPECT_EQ(s->spriteName(), c.sprite);
        EXPECT_EQ(s->transform()->parent(), parent->transform());
        EXPECT_EQ(s->gameObject()->layer(), 5);
        EXPECT_EQ(s->depth(), expectedDepth++) << c.sprite;
    }
    // No atlas: still a sprite, plain.
    wc::UISprite* none = BrimTools::AddSprite(parent, nullptr, "plain");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->type(), UIBasicSprite::Type::Simple);
}

TEST_F(BrimToolsTest, FindInParentsTakesTheNearestFromTheObjectUp) {
    auto* top = engine::GameObject::Create("Top");
    auto* outer = top->AddComponent<wc::UIRoot>();
    auto* mid = BrimTools::AddChild(top);
    auto* inner = mid->AddComponent<wc::UIRoot>();
    auto* leaf = BrimTools::AddChild(mid);
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(leaf), inner);
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(leaf->transform()), inner);
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(mid), inner);
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(top), outer);
    // No object here carries a panel, so the search passes the topmost object and ends in null.
    EXPECT_EQ(BrimTools::FindInParents<wc::UIPanel>(leaf), nullptr);
    // The casts choose between the object and the transform overload, since a bare nullptr would
    // fit both.
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(static_cast<engine::GameObject*>(nullptr)), nullptr);
    EXPECT_EQ(BrimTools::FindInParents<wc::UIRoot>(static_cast<engine::Transform*>(nullptr)), nullptr);
}

TEST_F(BrimToolsTest, FindActiveSkipsInactiveObjects) {
    auto* a = engine::GameObject::Create("A")->AddComponent<wc::UIOrthoCamera>();
    auto* hiddenParent = engine::GameObject::Create("Hidden");
    auto* b = BrimTools::AddChild(hiddenParent)->AddComponent<wc::UIOrthoCamera>();
    // Only the parent is switched off, so leaving out its child shows that the whole chain of
    // parents counts, not just the object's own flag.
    hiddenParent->SetActive(false);
    auto* c = BrimTools::AddChild(a->gameObject())->AddComponent<wc::UIOrthoCamera>();
    const auto found = BrimTools::FindActive<wc::UIOrthoCamera>();
    // Vector equality also fixes the order: the component created first comes first.
    EXPECT_EQ(found, (std::vector<wc::UIOrthoCamera*>{a, c}));
    EXPECT_EQ(std::count(found.begin(), found.end(), b), 0);
}

TEST_F(BrimToolsTest, RootSwitchesOffAHandSizedCameraBelowItInsteadOfScaling) {
    engine::Graphics::SetScreenSize(1920, 1080);
    auto* rootGo = engine::GameObject::Create("UI Root");
    auto* root = rootGo->AddComponent<wc::UIRoot>();
    auto* camGo = BrimTools::AddChild(rootGo);
    auto* cam = camGo->AddComponent<engine::CameraComponent>();
    cam->orthographicSize = 540;
    auto* ortho = camGo->AddComponent<wc::UIOrthoCamera>();
    // The capture must exist before the start, which is when the message is written.
    wctest::LogCapture log;
    root->Start();
    EXPECT_TRUE(log.Has("UIRoot should not be active at the same time as UIOrthoCamera. Disabling UIOrthoCamera."));
    EXPECT_FALSE(ortho->enabled());
    // The start replaces the hand-set size of 540, half the screen height, with 1.
    EXPECT_FLOAT_EQ(cam->orthographicSize, 1);
    EXPECT_FLOAT_EQ(rootGo->transform()->localScale().x, 1) << "the start does not scale the root then";

    auto* plainGo = engine::GameObject::Create("Plain Root");
    auto* plain = plainGo->AddComponent<wc::UIRoot>();
    plain->Start();
    // A camera of size 1 sees 2 world units from bottom to top. With a scale of 2 / 1080, 1080
    // local units fill that height.
    EXPECT_FLOAT_EQ(plainGo->transform()->localScale().x, 2.0f / 1080.0f);
    // The second root has no camera helper below it, so the count stays at the one message from
    // the first root.
    EXPECT_EQ(log.Count("Disabling UIOrthoCamera"), 1u);
}

}  // namespace
}  // namespace uitest

// Popup lists: opening (a value not among the items, above or below by
// the screen half), a click in the opening frame, closing when another
// object is selected, isOpen until the fade ends, callbacks when the value
// is written, and a missing highlight sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "script/LuaState.h"
#include "tests/ui/toolkit/LabelFixture.h"
#include "tests/ui/toolkit/SpriteFixture.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIPopupList.h"
#include "ui/toolkit/UITweener.h"

namespace uitest {
namespace {

using wc::UIPopupList;

class PopupTest : public LabelTest {
protected:
    void SetUp() override {
        // The list, tween and camera classes keep static state that outlives a test, so it is
        // cleared before the camera and atlas are built, and again in TearDown.
        LabelTest::SetUp();
        engine::Input::Reset();
        wc::UICamera::ResetStatics();
        wc::UITweener::ResetStatics();
        UIPopupList::ResetStatics();
        TouchTest::NewCamera("UICam", 0);
        auto* go = engine::GameObject::Create("Atlas");
        atlas = go->AddComponent<wc::UIAtlas>();
        auto mat = NewMaterial();
        mat->set_mainTexture(std::make_shared<engine::Texture2D>(64, 64));
        atlas->set_spriteMaterial(mat);
        atlas->set_spriteList({SpriteRecord("bg", 0, 0, 16, 16, 4), SpriteRecord("hl", 16, 0, 16, 16, 2)});
    }
    void TearDown() override {
        UIPopupList::ResetStatics();
        wc::UITweener::ResetStatics();
        LabelTest::TearDown();
        wc::UICamera::ResetStatics();
    }
    // A 100 x 30 owner at screen (sx, sy) with a list of three items.
    UIPopupList* List(float sx, float sy) {
        QuadWidget* owner = NewQuad(panel, NewMaterial(), 0, "Owner");
        owner->set_width(100);
        owner->set_height(30);
        // Turns screen coordinates into ones around the centre by taking off half of 1440 x 720:
        // (720, 600) becomes (0, 240), in the upper half, and (720, 100) becomes (0, -260), in the
        // lower.
        owner->transform()->set_localPosition({sx - 720, sy - 360, 0});
        owner->gameObject()->AddComponent<engine::BoxCollider>()->size = {100, 30, 0};
        auto* p = owner->gameObject()->AddComponent<UIPopupList>();
        p->atlas = atlas;
        p->trueTypeFont = "plain";
        p->backgroundSprite = "bg";
        p->highlightSprite = "hl";
        for (const char* s : {"Low", "Mid", "High"}) p->AddItem(s);
        // Runs after the items are in, so that the list can take the first one as its value at
        // start.
        Frame();
        return p;
    }
    wc::UIAtlas* atlas = nullptr;
};

TEST_F(PopupTest, AValueNotAmongTheItemsOpensWithTheFirstHighlightedAndCleared) {
    UIPopupList* p = List(720, 600);
    EXPECT_EQ(p->value(), "Low") << "the first item at start";
    // Writing a value doesn't check it against the items. Show finds no match, clears the value
    // and highlights the first label.
    p->set_value("Ultra");
    p->Show();
    ASSERT_TRUE(UIPopupList::isOpen());
    EXPECT_EQ(p->value(), "");
    ASSERT_EQ(p->labels().size(), 3u);
    EXPECT_EQ(p->highlightedLabel(), p->labels()[0]);
    EXPECT_FALSE(p->opensUpwards()) << "opened in the upper half: downwards";
}

TEST_F(PopupTest, InTheLowerHalfAutoOpensUpwards) {
    UIPopupList* p = List(720, 100);
    p->Show();
    EXPECT_TRUE(p->opensUpwards());
    p->CloseSelf();
    // A fixed position overrides the choice by screen half, so the same owner now opens downwards.
    p->position = UIPopupList::Position::Below;
    Frames(3);
    p->Show();
    EXPECT_FALSE(p->opensUpwards());
}

TEST_F(PopupTest, AClickInTheOpeningFrameKeepsItOpenAndAnotherSelectionClosesItNextFrame) {
    UIPopupList* p = List(720, 600);
    p->Show();
    // No frame has passed since Show, so this stands for the click that opened the list, which
    // must not close it again.
    p->OnClick();  // the same frame
    EXPECT_TRUE(UIPopupList::isOpen());
    Frame();
    EXPECT_TRUE(UIPopupList::isOpen());
    wc::UICamera::set_selectedObject(engine::GameObject::Create("Elsewhere"));
    // Closing has two stages: mChild is dropped as soon as the other selection is noticed, while
    // isOpen stays true until the fade is over, here by 0.25 s.
    Frame(0.05);
    EXPECT_EQ(UIPopupList::mChild.get(), nullptr);
    EXPECT_TRUE(UIPopupList::isOpen()) << "still fading";
    Frame(0.2);
    EXPECT_FALSE(UIPopupList::isOpen());
}

TEST_F(PopupTest, PressingAnItemSetsTheValueAndRunsCallbacksInOrder) {
    wc::LuaState state;
    state.DoString("order = '' function changed() order = order .. 'script' end", "t");
    UIPopupList* p = List(720, 600);
    wc::EventDelegate::Add(&p->onChange, wc::EventDelegate::MakeCallback([&] {
                               state.DoString("order = order .. 'host,'", "t");
                               EXPECT_EQ(UIPopupList::current, p);
                           }));
    p->set_onChangeCallBack(state.GetFunction("changed"));
    p->Show();
    Frame();
    wc::UILabel* mid = p->labels()[1];
    // Goes through the listener on the label, the way a press on an item reaches the list.
    mid->GetComponent<wc::UIEventListener>()->onPress(mid->gameObject(), true);
    EXPECT_EQ(p->value(), "Mid");
    EXPECT_EQ(state["order"].String(), "host,script") << "the script function after the host callbacks";
    EXPECT_EQ(UIPopupList::mChild.get(), nullptr);
    p->set_value("High");
    // The second report is appended straight after the first with no separator, hence scripthost
    // in the middle.
    EXPECT_EQ(state["order"].String(), "host,scripthost,script") << "writing the value reports too";
    // The Lua state is a local and goes before TearDown clears the scene, so the list must let go
    // of its script function first.
    p->set_onChangeCallBack(nullptr);
}

TEST_F(PopupTest, AMissingHighlightSpriteClosesTheList) {
    UIPopupList* p = List(720, 600);
    p->highlightSprite = "missing";
    p->Show();
    EXPECT_EQ(UIPopupList::mChild.get(), nullptr);
    EXPECT_EQ(UIPopupList::current, nullptr);
    // The highlight is valid again, so the empty item list alone keeps the popup closed.
    p->highlightSprite = "hl";
    p->items.clear();
    p->Show();
    EXPECT_EQ(UIPopupList::mChild.get(), nullptr) << "no items: stays closed";
}

TEST_F(PopupTest, ArrowKeysMoveTheHighlight) {
    UIPopupList* p = List(720, 600);
    p->Show();
    // Going by the highlight, 274 moves down and 273 moves up. Three steps down from index 0 give
    // 1, 2 and 2 again, without wrapping round, and one up gives 1.
    p->OnKey(274);
    EXPECT_EQ(p->highlightedLabel(), p->labels()[1]);
    p->OnKey(274);
    p->OnKey(274);
    EXPECT_EQ(p->highlightedLabel(), p->labels()[2]) << "stops at the last";
    p->OnKey(273);
    EXPECT_EQ(p->highlightedLabel(), p->labels()[1]);
}

TEST_F(PopupTest, TheBackgroundOfABorderedSpriteIsSliced) {
    UIPopupList* p = List(720, 600);
    p->Show();
    ASSERT_TRUE(UIPopupList::isOpen());
    // The background is found by its object name under the popup's root, so renaming that child
    // breaks this test.
    auto* bg = UIPopupList::mChild->transform()->Find("Background");
    ASSERT_NE(bg, nullptr);
    auto* sprite = bg->gameObject()->GetComponent<wc::UISprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->type(), wc::UIBasicSprite::Type::Sliced);
    EXPECT_EQ(sprite->spriteName(), "bg");
}

TEST_F(PopupTest, EitherFontKindIsTheListsFontAndWritingOneClearsTheOther) {
    UIPopupList* p = List(720, 600);
    using F = UIPopupList::AmbiguousFont;
    EXPECT_EQ(p->ambigiousFont(), F{std::string("plain")});
    auto* bitmap = engine::GameObject::Create("Bitmap")->AddComponent<wc::UIFont>();
    p->set_ambigiousFont(bitmap);
    EXPECT_EQ(p->ambigiousFont(), F{bitmap});
    EXPECT_TRUE(p->trueTypeFont.empty());
    // The cast picks the bitmap kind with a null pointer. Such a write changes nothing, so the
    // font set before stays.
    p->set_ambigiousFont(static_cast<wc::UIFont*>(nullptr));
    EXPECT_EQ(p->ambigiousFont(), F{bitmap}) << "no font is of neither kind";
    p->set_ambigiousFont(std::string("semibold"));
    EXPECT_EQ(p->ambigiousFont(), F{std::string("semibold")});
    EXPECT_EQ(p->bitmapFont.get(), nullptr);
    // Clears the field directly. With the bitmap font already null, neither kind is left and the
    // result is the empty value.
    p->trueTypeFont.clear();
    EXPECT_EQ(p->ambigiousFont(), F{});
}

}  // namespace
}  // namespace uitest

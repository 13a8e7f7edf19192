// The on-screen error list: built once under the first UI root when an
// error waits, one error at a time, OK for the next one or to hide it.
#include <gtest/gtest.h>

#include <cmath>

#include "diagnostics/ErrorWindow.h"
#include "diagnostics/StatHelper.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButton.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UIProgressBar.h"
#include "ui/toolkit/UIRoot.h"
#include "ui/toolkit/UIScrollView.h"
#include "ui/toolkit/UITexture.h"

namespace {

using wc::ErrorWindow;
using wc::StatHelper;

// Gives each test a new UI root and no ErrorWindow. StatHelper's statics and ErrorWindow::mInst
// outlive a single test, so both are cleared before and after it; a pointer left over would name a
// window whose scene is already gone.
class ErrorWindowTest : public uitest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        StatHelper::ResetStatics();
        ErrorWindow::mInst = nullptr;
        rootObject_ = engine::GameObject::Create("UI Root");
        rootObject_->AddComponent<wc::UIRoot>();
    }
    void TearDown() override {
        StatHelper::ResetStatics();
        ToolkitTest::TearDown();
        ErrorWindow::mInst = nullptr;
        // The orientation test changes this global, so it goes back to false here for whichever
        // test runs next, even when an ASSERT has ended the body early.
        wc::UIHelper::IsHorizontal = false;
    }
    // Reads errText with no null check, so call it only after a frame has built the panel.
    static std::string Shown(ErrorWindow* w) { return wc::BrimText::ToUtf8(w->errText->text()); }
    engine::GameObject* rootObject_ = nullptr;
};

TEST_F(ErrorWindowTest, ErrorsAreShownOneAtATimeAndOkHidesThePanelWhenNoneWait) {
    // Turning the switch on is what makes the window object. Its panel comes later, from the first
    // frame that finds a waiting error.
    StatHelper::SetNeedShowErrorWindow(true);
    ErrorWindow* w = ErrorWindow::mInst;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ErrorWindow::CreateInstance(), w) << "made once";
    Frame();
    EXPECT_EQ(w->errorWindow, nullptr) << "nothing built before an error waits";

    StatHelper::Instance()->AlertWindow("lua", "first error", false);
    StatHelper::Instance()->AlertWindow("lua", "second error", false);
    Frame();
    ASSERT_NE(w->errorWindow, nullptr);
    EXPECT_EQ(w->errorWindow->name(), "ErrorPanel");
    EXPECT_EQ(w->errorWindow->transform()->parent(), rootObject_->transform());
    EXPECT_EQ(w->errorWindowPanel->depth(), ErrorWindow::kPanelDepth);
    EXPECT_TRUE(w->showing);
    EXPECT_EQ(Shown(w), "first error");
    // Showing an error takes it off the waiting list, so the head is already the second one.
    EXPECT_EQ(StatHelper::GetFirstErrorInfo(), "second error");
    auto* tween = w->errorWindow->GetComponent<wc::TweenScale>();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->method, wc::TweenType::Elastic_EaseOut);
    EXPECT_FLOAT_EQ(tween->duration, 0.7f);
    EXPECT_EQ(tween->from, (engine::Vector3{0.7f, 0.7f, 1}));
    EXPECT_EQ(tween->to, engine::Vector3::one());

    // Showing: a new frame changes nothing.
    Frame();
    EXPECT_EQ(Shown(w), "first error");
    // OnOK moves on to the next error by itself, with no frame in between. That empties the
    // waiting list although the second text is still on screen.
    w->OnOK();
    EXPECT_EQ(Shown(w), "second error");
    EXPECT_FALSE(StatHelper::NeedShowErrorWindow());
    // With none waiting, OnOK hides the panel through its alpha and keeps the object, so the
    // pointer saved below must still match after the third error.
    w->OnOK();
    EXPECT_FALSE(w->showing);
    EXPECT_EQ(w->errorWindowPanel->alpha(), 0.0f);

    // The next error shows on the same panel again.
    engine::GameObject* panel = w->errorWindow;
    StatHelper::Instance()->AlertWindow("lua", "third error", false);
    Frame();
    EXPECT_EQ(w->errorWindow, panel);
    EXPECT_TRUE(w->showing);
    EXPECT_EQ(w->errorWindowPanel->alpha(), 1.0f);
    EXPECT_EQ(Shown(w), "third error");
}

TEST_F(ErrorWindowTest, TheLayoutFollowsTheGamesOrientation) {
    struct Case {
        bool horizontal;
        int backgroundW, backgroundH, labelWidth, barH;
        engine::Vector3 ok, label;
    };
    // The numbers follow from the box. The bar is 6 shorter than it (500 - 6 = 494, 900 - 6 =
    // 894), and the button's centre lies 60 in from the right edge and 30 up from the bottom: 900
    // / 2 - 60 = 390 and 500 / 2 - 30 = 220.
    const Case cases[] = {{true, 900, 500, 850, 494, {390, -220, 0}, {-141, 90, 0}},
                          {false, 500, 900, 500, 894, {190, -420, 0}, {59, 286, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal);
        // The panel is built once per window, so each case drops the scene and the statics and
        // starts from a new root. IsHorizontal has to be set before Frame(), which builds the
        // panel.
        engine::Scene::DestroyAll();
        StatHelper::ResetStatics();
        ErrorWindow::mInst = nullptr;
        rootObject_ = engine::GameObject::Create("UI Root");
        rootObject_->AddComponent<wc::UIRoot>();
        wc::UIHelper::IsHorizontal = c.horizontal;
        StatHelper::SetNeedShowErrorWindow(true);
        StatHelper::Instance()->AlertWindow("lua", "e", false);
        Frame();
        ErrorWindow* w = ErrorWindow::mInst;
        ASSERT_NE(w->errorWindow, nullptr);
        auto* background = engine::GameObject::Find("ErrorPanel/background")->GetComponent<wc::UITexture>();
        EXPECT_EQ(background->width(), c.backgroundW);
        EXPECT_EQ(background->height(), c.backgroundH);
        EXPECT_EQ(background->depth(), 1);
        engine::GameObject* ok = engine::GameObject::Find("ErrorPanel/ok");
        EXPECT_EQ(ok->transform()->localPosition(), c.ok);
        EXPECT_NE(ok->GetComponent<wc::UIButton>(), nullptr);
        // The 100x40 button lies inside the box, not hanging below it.
        EXPECT_LE(std::abs(c.ok.x) + 50, c.backgroundW / 2.0f);
        // Half the button's height is 20: 220 + 20 = 240 against 250 in the wide case, 420 + 20 =
        // 440 against 450 in the tall one.
        EXPECT_LE(std::abs(c.ok.y) + 20, c.backgroundH / 2.0f);
        EXPECT_EQ(ok->GetComponentInChildren<wc::UILabel>()->FontName(), ErrorWindow::kFontName);
        EXPECT_EQ(w->errText->FontName(), ErrorWindow::kFontName);
        EXPECT_EQ(w->errText->width(), c.labelWidth);
        EXPECT_EQ(w->errText->fontSize(), 26);
        EXPECT_EQ(w->errText->transform()->localPosition(), c.label);
        EXPECT_EQ(w->scrollView->movement, wc::UIScrollView::Movement::Vertical);
        auto* scrollPanel = w->scrollView->gameObject()->GetComponent<wc::UIPanel>();
        EXPECT_EQ(scrollPanel->depth(), ErrorWindow::kPanelDepth + 1);
        auto* bar = engine::GameObject::Find("ErrorPanel/scrollbar")->GetComponent<wc::UIScrollBar>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->fillDirection(), wc::UIProgressBar::FillDirection::TopToBottom);
        EXPECT_FLOAT_EQ(bar->barSize(), 0.1f);
        EXPECT_EQ(static_cast<wc::UIWidget*>(bar->foregroundWidget())->height(), c.barH);
    }
}

}  // namespace

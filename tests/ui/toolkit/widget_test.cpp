// Widget base driven through the panel pass: anchors, depth clamps, colour
// and alpha updates, panel membership.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIDrawCall.h"

namespace uitest {
namespace {

using wc::UIRect;
using wc::UIWidget;

// Builds small panel trees, changes a widget through its setters, runs whole frames and then reads
// back size, geometry and draw call. Frames matter because attaching to a panel, filling and
// drawing happen in the panel pass, not in the setters; only clamping shows at once. The fill
// counter of the quad widget tells a cheap colour patch from a full refill. A second fixture below
// adds a game camera and a UI camera to test widgets that follow a target.
class WidgetTest : public ToolkitTest {};

TEST_F(WidgetTest, AnchoredSidesFollowTheParentWithHalvesToEven) {
    struct Case {
        int parentWidth, parentHeight;
        int left, right, bottom, top;
        int width, height;
        float x, y;
    };
    // Each side is the parent's edge plus its offset. A parent 201 wide has edges at -100.5 and
    // 100.5, so offsets 10 and -9 give -90.5 and 91.5: the width is 182, and the centre 0.5 rounds
    // to the even 0. In the third case the sides are -80 and 100, which puts the centre at 10.
    for (Case c : {Case{200, 100, 10, -10, 5, -5, 180, 90, 0, 0}, Case{201, 100, 10, -9, 5, -5, 182, 90, 0, 0},
                   Case{200, 100, 20, 0, 0, 0, 180, 100, 10, 0}}) {
        UIPanel* panel = NewPanel();
        QuadWidget* parent = NewQuad(panel, NewMaterial(), 0, "Parent");
        parent->SetDimensions(c.parentWidth, c.parentHeight);
        QuadWidget* child = NewQuad(parent, NewMaterial(), 1, "Child");
        engine::Transform* pt = parent->transform();
        child->leftAnchor->Set(pt, 0, static_cast<float>(c.left));
        child->rightAnchor->Set(pt, 1, static_cast<float>(c.right));
        child->bottomAnchor->Set(pt, 0, static_cast<float>(c.bottom));
        child->topAnchor->Set(pt, 1, static_cast<float>(c.top));
        Frames(3);
        EXPECT_EQ(child->width(), c.width) << c.parentWidth;
        EXPECT_EQ(child->height(), c.height);
        EXPECT_EQ(child->transform()->localPosition().x, c.x) << c.parentWidth;
        EXPECT_EQ(child->transform()->localPosition().y, c.y);
        // Every case builds its own panel and parent, so the old tree has to go before the next
        // one is made.
        engine::Scene::DestroyAll();
    }
}

// With the OnEnable mode the anchors are solved when the widget becomes active. Later changes of
// the parent reach the child only through an explicit UpdateAnchors, which solves at once and
// needs no frame.
TEST_F(WidgetTest, AnchorsOfAnEnabledRectAreSolvedOnceNotEveryFrame) {
    UIPanel* panel = NewPanel();
    QuadWidget* parent = NewQuad(panel, NewMaterial(), 0, "Parent");
    QuadWidget* child = NewQuad(parent, NewMaterial(), 1, "Child");
    child->gameObject()->SetActive(false);  // anchored before it is enabled
    child->leftAnchor->Set(parent->transform(), 0, 0);
    child->rightAnchor->Set(parent->transform(), 1, 0);
    child->gameObject()->SetActive(true);
    Frames(3);
    EXPECT_EQ(child->updateAnchors, UIRect::AnchorUpdate::OnEnable);
    EXPECT_EQ(child->width(), 100);
    parent->SetDimensions(300, 100);
    Frames(2);
    EXPECT_EQ(child->width(), 100);  // not re-solved by itself
    child->UpdateAnchors();
    EXPECT_EQ(child->width(), 300);
}

TEST_F(WidgetTest, DepthIsClampedIntoItsRange) {
    UIPanel* panel = NewPanel();
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0);
    struct Case {
        int in, out, maxDepth;
    };
    // The lower bound is -999 and the upper one is the static widgetMaxDepth, read when the depth
    // is set. That is why 1200 survives once the maximum is raised to 1500.
    for (Case c : {Case{2000, 950, 950}, Case{-5000, -999, 950}, Case{1200, 1200, 1500}, Case{5, 5, 950},
                   Case{std::numeric_limits<int>::max(), 950, 950}}) {
        wc::UIHelper::widgetMaxDepth = c.maxDepth;
        w->set_depth(c.in);
        EXPECT_EQ(w->depth(), c.out) << c.in;
    }
}

TEST_F(WidgetTest, AlphaChangePatchesColourBytesWithoutRefill) {
    UIPanel* panel = NewPanel();
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0);
    // Starts half transparent, so that the later change to 0.8 goes from one visible alpha to
    // another and gives no reason to rebuild the vertices.
    w->set_alpha(0.5f);
    Frames(3);
    ASSERT_NE(w->drawCall(), nullptr);
    int fills = w->fills;
    w->set_alpha(0.8f);
    Frame();
    EXPECT_EQ(w->fills, fills);
    ASSERT_EQ(w->geometry.cols.size, 4);
    // 0.8 * 255 = 204. The bytes must change both in the widget's own geometry and in the mesh of
    // the draw call, or the screen would keep the old alpha.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w->geometry.cols[i].a, 204);
    ASSERT_NE(w->drawCall()->mesh(), nullptr);
    EXPECT_EQ(w->drawCall()->mesh()->colors32[0].a, 204);

    // Zero alpha is different from a patch: the widget gives up its vertices and its draw call.
    w->set_alpha(0.0f);
    Frames(2);
    EXPECT_FALSE(w->hasVertices());
    EXPECT_EQ(w->drawCall(), nullptr);
}

TEST_F(WidgetTest, TinyColourChangesAreIgnoredAndBadChannelsClamped) {
    UIPanel* panel = NewPanel();
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0);
    Frames(3);
    int fills = w->fills;
    // A difference of one millionth is below what counts as a change, so no refill is triggered.
    w->set_color({1, 1, 1, 1 - 1e-6f});
    Frame();
    EXPECT_EQ(w->fills, fills);
    // NaN and negative channels become 0, while 2 and infinity become 1. The result differs from
    // the white before it, and this colour change costs exactly one refill.
    w->set_color({std::nanf(""), 2.0f, -1.0f, std::numeric_limits<float>::infinity()});
    EXPECT_EQ(w->color(), (engine::Color{0, 1, 0, 1}));
    Frame();
    EXPECT_EQ(w->fills, fills + 1);
}

// The base widget fills no geometry. It still joins its panel, but the panel must not create a
// draw call for it.
TEST_F(WidgetTest, PlainWidgetNeverGetsVerticesOrADrawCall) {
    UIPanel* panel = NewPanel();
    auto* go = engine::GameObject::Create("Plain");
    go->transform()->SetParent(panel->transform(), false);
    UIWidget* w = go->AddComponent<UIWidget>();
    Frames(3);
    EXPECT_EQ(w->panel, panel);
    EXPECT_FALSE(w->hasVertices());
    EXPECT_EQ(w->drawCall(), nullptr);
    EXPECT_EQ(panel->drawCalls.size, 0);
}

TEST_F(WidgetTest, WidgetWithoutPanelWaitsAndAttachesOnceOneExists) {
    auto* holder = engine::GameObject::Create("Holder");
    auto* go = engine::GameObject::Create("Quad");
    go->transform()->SetParent(holder->transform(), false);
    auto* w = go->AddComponent<QuadWidget>();
    w->mat = NewMaterial();
    auto* other = NewPanel("Other");  // elsewhere: keeps the pass running
    (void)other;
    Frames(2);
    EXPECT_EQ(w->panel, nullptr);
    EXPECT_TRUE(UIPanel::creatingPanelList().Contains(w));
    // The panel is added to an ancestor after the widget has already failed to find one. The
    // widget is not told; the following frames have to pick it up from the waiting list.
    UIPanel* panel = holder->AddComponent<UIPanel>();
    Frames(2);
    EXPECT_EQ(w->panel, panel);
    EXPECT_FALSE(UIPanel::creatingPanelList().Contains(w));
    EXPECT_NE(w->drawCall(), nullptr);
}

// The waiting list holds a widget once however often it asks, lets go of
// it when it is disabled, destroyed or finds its panel, and takes it again
// when it loses the panel later.
TEST_F(WidgetTest, WaitingListHoldsAWidgetOnceUntilItLeaves) {
    // Counts entries instead of asking Contains, since only a count can show that the same widget
    // was listed twice.
    auto listed = [](UIWidget* w) {
        const auto& l = UIPanel::creatingPanelList();
        int n = 0;
        for (int i = 0; i < l.size; ++i) n += l.buffer[i] == w ? 1 : 0;
        return n;
    };
    auto* holder = engine::GameObject::Create("Holder");
    auto* go = engine::GameObject::Create("Quad");
    go->transform()->SetParent(holder->transform(), false);
    auto* w = go->AddComponent<QuadWidget>();
    w->mat = NewMaterial();
    NewPanel("Other");  // elsewhere: keeps the pass running
    Frames(1);
    w->CreatePanel();
    w->CreatePanel();
    EXPECT_EQ(listed(w), 1);
    // Disabling takes the widget off the list at once, without a frame in between. Enabling it and
    // asking again must still leave a single entry.
    w->set_enabled(false);
    EXPECT_EQ(listed(w), 0);
    w->set_enabled(true);
    w->CreatePanel();
    Frames(1);
    EXPECT_EQ(listed(w), 1);
    UIPanel* panel = holder->AddComponent<UIPanel>();
    Frames(2);
    EXPECT_EQ(w->panel, panel);
    EXPECT_EQ(listed(w), 0);
    auto* bare = engine::GameObject::Create("Bare");
    // Moving under a parent without a panel and then calling RemoveFromPanel makes the next
    // CreatePanel search fail, which puts the widget back on the list.
    go->transform()->SetParent(bare->transform(), false);
    w->RemoveFromPanel();
    w->CreatePanel();
    EXPECT_EQ(w->panel, nullptr);
    EXPECT_EQ(listed(w), 1);
    engine::Object::DestroyImmediate(go);
    // The widget is gone here. The helper only compares its address with the list entries and
    // never reads through it.
    EXPECT_EQ(listed(w), 0);
}

TEST_F(WidgetTest, SizesFromScriptsStayWithinLimits) {
    UIPanel* panel = NewPanel();
    QuadWidget* w = NewQuad(panel, NewMaterial(), 0);
    // Sizes are held between 2 and 100000, whatever a script passes in.
    w->set_width(-50);
    EXPECT_EQ(w->width(), 2);
    w->set_height(std::numeric_limits<int>::max());
    EXPECT_EQ(w->height(), 100000);
    w->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnWidth;
    // With BasedOnWidth the height normally follows from the width and the ratio. A ratio that is
    // zero, NaN or negative cannot give a height, so the 30 passed in has to stand.
    for (float ratio : {0.0f, std::nanf(""), -3.0f}) {
        w->aspectRatio = ratio;
        w->SetDimensions(40, 30);
        EXPECT_EQ(w->height(), 30) << ratio;  // the other side is kept
        // Moves the width away from 40, so that the next ratio is again tested with a real change
        // of size.
        w->SetDimensions(60, 30);
    }
    // A NaN position and an infinite width must reach neither the transform nor the vertices the
    // panel pass builds from it.
    w->SetRect(std::nanf(""), 0, std::numeric_limits<float>::infinity(), 10);
    EXPECT_TRUE(std::isfinite(w->transform()->localPosition().x));
    Frames(2);
    for (int i = 0; i < w->geometry.mRtpVerts.size; ++i) {
        EXPECT_TRUE(std::isfinite(w->geometry.mRtpVerts[i].x));
        EXPECT_TRUE(std::isfinite(w->geometry.mRtpVerts[i].y));
    }
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Follow targets: a game camera looking down +z from z = -10 and an
// orthographic UI camera over a 1440 x 720 screen.
class FollowTest : public ToolkitTest {
protected:
    // The game camera stands 10 units in front of the origin. An orthographic size of 360 is half
    // of the 720 pixel screen height, so one world unit of the UI camera is one pixel, and
    // expected positions can be written in pixels.
    void SetUp() override {
        ToolkitTest::SetUp();
        auto* g = engine::GameObject::Create("Game");
        g->transform()->set_position({0, 0, -10});
        game = g->AddComponent<engine::CameraComponent>();
        game->fieldOfView = 60;
        auto* u = engine::GameObject::Create("UICam");
        u->transform()->set_position({0, 0, -100});
        ui = u->AddComponent<engine::CameraComponent>();
        ui->orthographic = true;
        ui->orthographicSize = 360;
        UIWidget::mGameCamera = game;
        UIWidget::mUICamera = ui;
        panel = NewPanel();
        widget = NewQuad(panel, NewMaterial(), 0, "Hud");
        target = engine::GameObject::Create("Target");
    }
    // The two cameras are statics of the widget class and outlive the fixture, so they are cleared
    // before the base fixture tears down.
    void TearDown() override {
        UIWidget::mGameCamera.reset();
        UIWidget::mUICamera.reset();
        ToolkitTest::TearDown();
    }
    engine::CameraComponent *game = nullptr, *ui = nullptr;
    wc::UIPanel* panel = nullptr;
    QuadWidget* widget = nullptr;
    engine::GameObject* target = nullptr;
};

// The target's point in the game camera's view is carried over to the UI camera. At depth 10 a
// unit covers 360 / 5.7735 = 62.35 pixels, so a target at (1, 2, 0) is expected near (62.35,
// 124.71). A target at z = -20 lies behind the camera, and the widget is moved far off the screen.
TEST_F(FollowTest, TwoDimensionalFollowTakesTheScreenPointOrGoesFarOffBehindTheCamera) {
    struct Case {
        engine::Vector3 targetAt;
        bool farOff;
        float wantX, wantY;
    };
    // tan(30 deg) * 10 = 5.7735 world units fill half the screen height.
    const float unitsToPixels = 360.0f / (10.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    const Case cases[] = {
        {{0, 0, 0}, false, 0, 0},
        {{1, 2, 0}, false, 1 * unitsToPixels, 2 * unitsToPixels},
        {{0, 0, -20}, true, 0, 0},  // behind the game camera
    };
    // The same widget is used for all cases, so setting a follow target again must replace the
    // running one.
    for (const Case& c : cases) {
        target->transform()->set_position(c.targetAt);
        widget->SetFollowTarget(target->transform(), false);
        Frames(2);
        engine::Vector3 p = widget->transform()->position();
        if (c.farOff) {
            EXPECT_LT(p.x, -5000);
            EXPECT_LT(p.y, -5000);
        } else {
            EXPECT_NEAR(p.x, c.wantX, 0.05f);
            EXPECT_NEAR(p.y, c.wantY, 0.05f);
            EXPECT_NEAR(p.z, -100, 1e-3f);  // depth zeroed: the UI camera's plane
        }
    }
    // A lost target ends following; the widget stays where it was.
    engine::Vector3 before = widget->transform()->position();
    engine::Object::DestroyImmediate(target);
    Frames(2);
    EXPECT_FALSE(widget->enableFollow);
    EXPECT_EQ(widget->transform()->position(), before);
}

// In this mode the widget takes the target's world position, and its scale grows with the distance
// from the game camera to keep the size on screen. Depth 10 gives 10 * tan(30 deg) = 5.7735, and
// depth 20 gives 11.547.
TEST_F(FollowTest, ThreeDimensionalFollowSitsOnTheTargetWithConstantScreenSize) {
    target->transform()->set_position({0, 0, 0});
    widget->SetFollowTarget(target->transform(), true);
    Frames(2);
    EXPECT_EQ(widget->transform()->position(), (engine::Vector3{0, 0, 0}));
    // Half the screen height at depth 10: 10 * tan(30 deg).
    EXPECT_NEAR(widget->transform()->localScale().x, 5.7735f, 1e-3f);
    // Following in 3D also marks the panel that holds the widget.
    EXPECT_TRUE(panel->is3DHudFollow);
    target->transform()->set_position({0, 0, 10});  // twice as far: twice the scale
    Frames(1);
    EXPECT_NEAR(widget->transform()->localScale().y, 11.547f, 1e-2f);
    // A missing target is ignored.
    QuadWidget* other = NewQuad(panel, NewMaterial(), 1, "Other");
    other->SetFollowTarget(nullptr, false);
    EXPECT_FALSE(other->enableFollow);
}

}  // namespace
}  // namespace uitest

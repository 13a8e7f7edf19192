// Dragging objects: which presses start a drag, the still first step, the
// glide after the release ending on whole units, the wheel, and the inert
// drag-and-drop item.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UIDragDrop.h"
#include "ui/toolkit/UIDragObject.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::UIDragObject;

class DragTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        handle = Button("Handle", 720, 360);
        drag = handle->gameObject()->AddComponent<UIDragObject>();
        // The handle drags itself: the component that gets the events and the transform it moves
        // are on the same object.
        drag->target = handle->transform();
    }
    void TearDown() override {
        // The press test ends with a scale of 0.01, which would slow every later test if it were
        // left in place.
        engine::Time::setTimeScale(1);
        TouchTest::TearDown();
    }
    // The handle starts at local 0, so this reads directly as the distance dragged.
    float X() const { return handle->transform()->localPosition().x; }

    QuadWidget* handle = nullptr;
    UIDragObject* drag = nullptr;
};

struct PressCase {
    int touchID;
    float timeScale;
    bool starts;
};

TEST_F(DragTest, OnlyPlainPressesAtAUsableTimeScaleStartADrag) {
    // Ids 0 and -1 start a drag, while -2 and -3 don't. A time scale of exactly 0 is accepted
    // although 0.005 is refused, so a fully paused game can still be dragged in.
    const std::vector<PressCase> cases = {
        {0, 1, true},   {-1, 1, true},     {-2, 1, false}, {-3, 1, false},
        {0, 0, true},   {0, 0.005f, false}, {0, 0.01f, true},
    };
    for (const PressCase& c : cases) {
        // Scale and touch id are in place before the press, which decides by them whether to
        // start.
        engine::Time::setTimeScale(c.timeScale);
        wc::UICamera::currentTouchID = c.touchID;
        drag->OnPress(true);
        EXPECT_EQ(drag->pressed(), c.starts) << c.touchID << " at " << c.timeScale;
        drag->OnPress(false);
        EXPECT_FALSE(drag->pressed());
    }
}

TEST_F(DragTest, ASecondFingerIsIgnoredWhileTheFirstHolds) {
    wc::UICamera::currentTouchID = 0;
    drag->OnPress(true);
    // The current id stands for the finger that sends the next events, so both calls below come
    // from the second finger.
    wc::UICamera::currentTouchID = 1;
    drag->OnPress(true);
    drag->OnPress(false);
    EXPECT_TRUE(drag->pressed()) << "the release of another finger does not end the drag";
    wc::UICamera::currentTouchID = 0;
    drag->OnPress(false);
    EXPECT_FALSE(drag->pressed());
}

TEST_F(DragTest, TheFirstStepIsStillThenTheTargetFollowsAndGlidesOntoWholeUnits) {
    drag->dragEffect = UIDragObject::DragEffect::Momentum;
    Down(720, 360);
    Step();
    Move(800, 360);  // beyond the drag threshold: the drag starts here
    Step(1.0 / 60);
    EXPECT_EQ(X(), 0) << "the first drag step does not move";
    Move(830, 360);
    Step(1.0 / 60);
    // Movement counts from 800, where the drag began, and not from the press at 720. So 830 gives
    // 30 and 860 gives 60.
    EXPECT_NEAR(X(), 30, 1e-3);
    Move(860, 360);
    Step(1.0 / 60);
    EXPECT_NEAR(X(), 60, 1e-3);
    Up(860, 360);
    Step(1.0 / 60);
    const float released = X();
    // The glide normally ends the loop by bringing the momentum to zero. The limit of 600 frames,
    // ten seconds, only keeps a glide that never stops from hanging the test.
    for (int i = 0; i < 600 && drag->momentum().magnitude() > 0; ++i) Step(1.0 / 60);
    EXPECT_GT(X(), released + 1) << "it glides on";
    EXPECT_EQ(drag->momentum(), Vector3{});
    EXPECT_EQ(X(), std::nearbyint(X())) << "and comes to rest on a whole unit";
}

// The panel is first looked up by the glide after the release; the glide
// goes on from where the finger left the target, never back towards where
// it was pressed.
TEST_F(DragTest, TheReleaseKeepsTheDraggedPositionAndTheGlideGoesOnFromIt) {
    drag->dragEffect = UIDragObject::DragEffect::Momentum;
    Down(720, 360);
    Step();
    // This step starts the drag and is not applied, so the later offsets are taken from 800, 330:
    // 600 - 800 = -200 and 230 - 330 = -100.
    Move(800, 330);
    Step(1.0 / 60);
    Move(700, 280);
    Step(1.0 / 60);
    Move(600, 230);
    Step(1.0 / 60);
    const Vector3 dragged = handle->transform()->localPosition();
    EXPECT_NEAR(dragged.x, -200, 1e-3);
    EXPECT_NEAR(dragged.y, -100, 1e-3);
    Up(600, 230);
    float lastX = dragged.x, lastY = dragged.y;
    for (int i = 0; i < 120; ++i) {
        Step(1.0 / 60);
        const Vector3 p = handle->transform()->localPosition();
        // Both axes were dragged towards smaller values, so neither may grow afterwards. The half
        // unit of slack allows for the final rounding onto a whole unit.
        ASSERT_LE(p.x, lastX + 0.5f) << "frame " << i << " after the release";
        ASSERT_LE(p.y, lastY + 0.5f) << "frame " << i << " after the release";
        lastX = p.x;
        lastY = p.y;
    }
    EXPECT_LT(lastX, dragged.x - 1) << "it glides on the way it was dragged";
}

TEST_F(DragTest, DragMovementScalesEachAxis) {
    drag->dragEffect = UIDragObject::DragEffect::None;
    // The step from 800, 400 to 850, 450 is 50 on both axes; factors of 1 and 0 leave 50 across
    // and nothing upwards.
    drag->set_dragMovement({1, 0, 0});
    Down(720, 360);
    Step();
    Move(800, 400);
    Step();
    Move(850, 450);
    Step();
    EXPECT_NEAR(X(), 50, 1e-3);
    EXPECT_EQ(handle->transform()->localPosition().y, 0) << "vertical movement is scaled away";
    EXPECT_EQ(drag->momentum(), Vector3{}) << "no momentum without an effect";
}

TEST_F(DragTest, TheWheelPushesTheTarget) {
    drag->scrollMomentum = {0, 100, 0};
    drag->OnScroll(1);
    // Five seconds of frames let the push die out, so the position read next is the resting one.
    for (int i = 0; i < 300; ++i) Step(1.0 / 60);
    const float up = handle->transform()->localPosition().y;
    EXPECT_GT(up, 1);
    EXPECT_EQ(up, std::nearbyint(up)) << "resting on a whole unit";
    drag->OnScroll(-2);
    for (int i = 0; i < 300; ++i) Step(1.0 / 60);
    // The second push starts from where the first came to rest and must undo all of it before it
    // can go below 0.
    EXPECT_LT(handle->transform()->localPosition().y, 0) << "twice the wheel the other way passes the start";
}

TEST_F(DragTest, AnOlderWheelFactorBecomesTheScrollMomentumAtEnable) {
    // The conversion happens on enabling, so the component is switched off while the old factor is
    // set. Then 3 * (1, 2, 0) gives (3, 6, 0), and the factor is cleared once it has been used.
    drag->set_enabled(false);
    drag->scrollWheelFactor = 3;
    drag->set_dragMovement({1, 2, 0});
    drag->set_enabled(true);
    EXPECT_EQ(drag->scrollMomentum, (Vector3{3, 6, 0}));
    EXPECT_EQ(drag->scrollWheelFactor, 0);
}

TEST_F(DragTest, WithoutATargetEveryEventIsIgnored) {
    drag->target = nullptr;
    wc::UICamera::currentTouchID = 0;
    drag->OnPress(true);
    EXPECT_FALSE(drag->pressed());
    drag->OnScroll(1);
    // The frame makes sure that the update also copes with a missing target after the wheel event.
    Step();
}

TEST_F(DragTest, ContentRestrictedWithoutASpringIsHeldAtThePanelEdge) {
    panel->set_clipping(wc::UIDrawCall::Clipping::ConstrainButDontClip);
    // The region is centred on 0 and reaches 200 each way. The handle's half width of 50 leaves
    // 150 for its centre, although the finger asks for 300.
    panel->set_baseClipRegion({0, 0, 400, 400});
    drag->restrictWithinPanel = true;
    drag->dragEffect = UIDragObject::DragEffect::Momentum;
    Down(720, 360);
    Step();
    Move(800, 360);
    Step();
    Move(1100, 360);
    Step();
    EXPECT_NEAR(X(), 150, 1e-3) << "the 100-wide handle stops at the 400-wide region's right edge";
}

TEST_F(DragTest, ADragDropItemOnlyRecordsItsTouch) {
    auto* item = handle->gameObject()->AddComponent<wc::UIDragDropItem>();
    // Without a target the drag component can't move the handle, so any movement would have to
    // come from the item.
    drag->target = nullptr;
    Down(720, 360);
    Step();
    Move(900, 500);
    Step();
    Up(900, 500);
    Step();
    // The id is still there after the release, so the item does not clear it when the touch ends.
    EXPECT_EQ(item->mTouchID, 0);
    EXPECT_EQ(handle->transform()->localPosition(), Vector3{});
}

}  // namespace
}  // namespace uitest

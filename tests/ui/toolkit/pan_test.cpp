// Controller panning reaches a slider: the event camera sends the pan axes'
// amount times the frame time to the navigation object as the argument of
// "OnPan", and the slider moves along its fill direction.
#include <map>
#include <string>

#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UIProgressBar.h"

namespace uitest {
namespace {

using wc::UICamera;
using wc::UISlider;
using FD = wc::UIProgressBar::FillDirection;

class PanTest : public TouchTest {
protected:
    // Names the two pan axes, feeds them from a map and makes a slider the object that receives
    // the panning.
    void SetUp() override {
        TouchTest::SetUp();
        cam->useController = true;
        cam->horizontalPanAxisName = "PanX";
        cam->verticalPanAxisName = "PanY";
        // An axis that a test has not set reads as 0, because the map's operator[] inserts a zero
        // for it.
        UICamera::GetAxis = [this](const std::string& name) { return axes[name]; };
        auto* go = engine::GameObject::Create("Slider");
        go->transform()->SetParent(panel->transform(), false);
        slider = go->AddComponent<UISlider>();
        Step();
        UICamera::set_controllerNavigationObject(go);
    }
    void TearDown() override {
        // The function holds this fixture's pointer, so it must go before the fixture does.
        UICamera::GetAxis = nullptr;
        TouchTest::TearDown();
    }
    std::map<std::string, float> axes;
    UISlider* slider = nullptr;
};

// The value moves by pan times 0.1 along the fill axis, and the other axis is ignored: 0.5 - 3 *
// 0.1 = 0.2 despite a panY of 9. Right-to-left and top-to-bottom fills subtract. A pan of 20 would
// give 2.5 and stops at 1.
TEST_F(PanTest, ASliderMovesByThePanAlongItsFillDirection) {
    struct Case {
        FD fill;
        float panX, panY;
        float expected;  // from 0.5, over a 0.1 s frame
    } cases[] = {
        {FD::LeftToRight, 2, 0, 0.7f}, {FD::LeftToRight, -3, 9, 0.2f}, {FD::RightToLeft, 2, 0, 0.3f},
        {FD::BottomToTop, 5, 1, 0.6f}, {FD::TopToBottom, 0, 4, 0.1f},  {FD::LeftToRight, 20, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fill)) + ": " + std::to_string(c.panX) + "," +
                     std::to_string(c.panY));
        slider->set_fillDirection(c.fill);
        slider->set_value(0.5f);
        // No case yields -1, so an event that never came would fail the checks.
        engine::Vector2 heard{-1, -1};
        UICamera::onPan = [&](engine::GameObject*, engine::Vector2 d) { heard = d; };
        axes["PanX"] = c.panX;
        axes["PanY"] = c.panY;
        Step(0.1);
        axes["PanX"] = axes["PanY"] = 0;
        EXPECT_NEAR(slider->value(), c.expected, 1e-4f);
        EXPECT_NEAR(heard.x, c.panX * 0.1f, 1e-4f);
        EXPECT_NEAR(heard.y, c.panY * 0.1f, 1e-4f);
    }
}

// An unchanged value proves little by itself, so the last check shows that the camera did pan by 3
// * 0.1 and the disabled slider ignored it.
TEST_F(PanTest, ADisabledSliderOrNoPanLeavesTheValue) {
    slider->set_fillDirection(FD::LeftToRight);
    slider->set_value(0.5f);
    Step(0.1);  // no pan
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    slider->set_enabled(false);
    axes["PanX"] = 3;
    Step(0.1);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_NEAR(UICamera::lastPanDelta.x, 0.3f, 1e-4f) << "the pan was sent";
}

}  // namespace
}  // namespace uitest

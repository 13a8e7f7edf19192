// Controller panning: the event camera hands a pan amount, scaled by the
// frame time, to the navigation object as "OnPan", and a slider there moves
// along its fill direction.
#include <string>

#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/UIProgressBar.h"

namespace uitest {
namespace {

using wc::UICamera;
using wc::UIProgressBar;
using wc::UISlider;
using FD = UIProgressBar::FillDirection;

class PanTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        cam->useController = true;
        auto* go = engine::GameObject::Create("Slider");
        go->transform()->SetParent(panel->transform(), false);
        slider = go->AddComponent<UISlider>();
        Frames(2);  // started
        clock.Advance(0.1);
        loop.RunFrame();  // the unscaled frame time is now 0.1 s
    }
    // Puts the controller on `go` the way key navigation does.
    void Navigate(engine::GameObject* go) {
        UICamera::set_currentScheme(UICamera::ControlScheme::Controller);
        UICamera::set_hoveredObject(go);
    }
    UISlider* slider = nullptr;
};

TEST_F(PanTest, ASliderMovesByThePanAlongItsFillDirection) {
    struct Case {
        FD fill;
        float x, y;
        float expected;  // from 0.5
    } cases[] = {
        {FD::LeftToRight, 2, 0, 0.7f},  {FD::LeftToRight, -3, 9, 0.2f}, {FD::RightToLeft, 2, 0, 0.3f},
        {FD::BottomToTop, 5, 1, 0.6f},  {FD::TopToBottom, 0, 4, 0.1f},  {FD::LeftToRight, 20, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fill)) + ": " + std::to_string(c.x) + "," + std::to_string(c.y));
        slider->set_fillDirection(c.fill);
        slider->set_value(0.5f);
        Navigate(slider->gameObject());
        engine::Vector2 heard{-1, -1};
        engine::GameObject* to = nullptr;
        UICamera::onPan = [&](engine::GameObject* go, engine::Vector2 d) { to = go, heard = d; };
        UICamera::Pan({c.x, c.y});
        EXPECT_NEAR(slider->value(), c.expected, 1e-5f);
        EXPECT_EQ(to, slider->gameObject());
        EXPECT_NEAR(heard.x, c.x * 0.1f, 1e-6f);
        EXPECT_NEAR(heard.y, c.y * 0.1f, 1e-6f);
    }
}

TEST_F(PanTest, NothingMovesWithoutAnAmountOrANavigationObject) {
    int heard = 0;
    UICamera::onPan = [&](engine::GameObject*, engine::Vector2) { ++heard; };
    slider->set_value(0.5f);
    UICamera::set_currentScheme(UICamera::ControlScheme::Mouse);
    UICamera::Pan({0, 0});
    EXPECT_EQ(UICamera::currentScheme(), UICamera::ControlScheme::Mouse) << "a zero amount switched the scheme";
    UICamera::Pan({NAN, 1});
    EXPECT_EQ(UICamera::currentScheme(), UICamera::ControlScheme::Mouse);
    Navigate(nullptr);
    UICamera::Pan({1, 1});
    EXPECT_EQ(UICamera::currentScheme(), UICamera::ControlScheme::Controller);
    EXPECT_EQ(heard, 0);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    // A disabled slider ignores the pan but the camera still delivers it.
    Navigate(slider->gameObject());
    slider->set_enabled(false);
    UICamera::Pan({1, 0});
    EXPECT_EQ(heard, 1);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

}  // namespace
}  // namespace uitest

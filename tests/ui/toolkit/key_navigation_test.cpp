// Key navigation between controls (direction weights, constraints, Tab
// order), key bindings turning keys into press and click, the controller's
// first navigation object, and the hover and press scaler.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "tests/ui/toolkit/TouchFixture.h"
#include "ui/toolkit/TweenValues.h"
#include "ui/toolkit/UIButtonScale.h"
#include "ui/toolkit/UIKeyBinding.h"
#include "ui/toolkit/UIKeyNavigation.h"

namespace uitest {
namespace {

using engine::Vector3;
using wc::UICamera;
using wc::UIKeyNavigation;
namespace K = engine::KeyCode;

class NavTest : public TouchTest {
protected:
    void SetUp() override {
        TouchTest::SetUp();
        // Clears the tweener's static state after the base set-up, so that nothing an earlier test
        // left there reaches the next one.
        wc::UITweener::ResetStatics();
    }
    // The object gets no parent here, so `pos` is its place in the world. The component is
    // returned, and the tests reach the object through gameObject().
    UIKeyNavigation* Nav(const std::string& name, Vector3 pos) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->set_position(pos);
        go->AddComponent<Recorder>();
        return go->AddComponent<UIKeyNavigation>();
    }
    // Only posts the event. A test has to run Frame() afterwards before it relies on the key's
    // state.
    static void Key(engine::InputEventKind kind, int key) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = key;
        engine::Input::Post(e);
    }
};

TEST_F(NavTest, DirectionsPreferTheNeighbourAlongTheAxis) {
    UIKeyNavigation* a = Nav("A", {0, 0, 0});
    Nav("B", {100, 0, 0});
    Nav("D", {60, 55, 0});  // nearer, but mostly sideways when going right
    Nav("U", {10, 120, 0});
    Nav("Far", {-300, 0, 0});
    EXPECT_EQ(a->GetRight()->name(), "B");
    // D lies above A as well and is nearer (about 81 units against 120), but it is some 47 degrees
    // off the upward axis while U is under 5 degrees off, so direction outweighs distance.
    EXPECT_EQ(a->GetUp()->name(), "U");
    // Far is the only object to the left, so its 300 units do not rule it out.
    EXPECT_EQ(a->GetLeft()->name(), "Far");
    EXPECT_EQ(a->GetDown(), nullptr);
    // The constraint shuts off the horizontal search although B still lies to the right; the
    // vertical result stays as it was.
    a->constraint = UIKeyNavigation::Constraint::Vertical;
    EXPECT_EQ(a->GetRight(), nullptr);
    EXPECT_EQ(a->GetUp()->name(), "U");
    engine::GameObject* target = engine::GameObject::Create("Explicit");
    a->onRight = target;
    a->constraint = UIKeyNavigation::Constraint::Explicit;
    // With Explicit only the assigned fields count: the target is returned although it has no
    // navigation component, and up gives null because onUp is unset, even though U is there.
    EXPECT_EQ(a->GetRight(), target);
    EXPECT_EQ(a->GetUp(), nullptr);
}

TEST_F(NavTest, NavigateHoversAndTabSelectsInItsOrder) {
    UIKeyNavigation* a = Nav("A", {0, 0, 0});
    Nav("R", {100, 0, 0});
    Nav("Dn", {0, -100, 0});
    struct Case {
        const char* name;
        bool shift;
        const char* expected;
    } cases[] = {{"forward: right first", false, "R"}, {"shift: left, then up, then down", true, "Dn"}};
    // The shift case must come last, because the key stays down until it is released after the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shift) Key(engine::InputEventKind::KeyDown, K::LeftShift);
        Frame();
        // Sent to A in both cases, so the search starts from A even after the first pass has
        // selected R. With shift, nothing lies left of or above A, which leaves Dn.
        UICamera::Notify(a->gameObject(), "OnKey", static_cast<std::int64_t>(K::Tab));
        ASSERT_NE(UICamera::selectedObject(), nullptr);
        EXPECT_EQ(UICamera::selectedObject()->name(), c.expected);
    }
    Key(engine::InputEventKind::KeyUp, K::LeftShift);
    Frame();
    // Shift is up again, so the search would find R; the assigned onTab target wins over it.
    a->onTab = engine::GameObject::Create("TabTarget");
    UICamera::Notify(a->gameObject(), "OnKey", static_cast<std::int64_t>(K::Tab));
    EXPECT_EQ(UICamera::selectedObject()->name(), "TabTarget");
    // Arrow navigation shows in the hovered object, where Tab showed in the selected one.
    UICamera::Notify(a->gameObject(), "OnNavigate", static_cast<std::int64_t>(K::DownArrow));
    EXPECT_EQ(UICamera::hoveredObject()->name(), "Dn");
    bool popupOpen = true;
    UIKeyNavigation::isPopupOpen = [&] { return popupOpen; };
    UICamera::Notify(a->gameObject(), "OnNavigate", static_cast<std::int64_t>(K::RightArrow));
    EXPECT_EQ(UICamera::hoveredObject()->name(), "Dn");  // an open popup list keeps the keys
    // The hook is static and its lambda refers to the local popupOpen, so it must be cleared
    // before the test returns.
    UIKeyNavigation::isPopupOpen = nullptr;
}

TEST_F(NavTest, TheControllerStartsOnTheComponentThatStartsSelected) {
    Nav("First", {0, 0, 0});
    UIKeyNavigation* chosen = Nav("Chosen", {100, 0, 0});
    // First is created earlier, so the result below comes from this flag and not from the order of
    // creation.
    chosen->startsSelected = true;
    EXPECT_EQ(UICamera::controllerNavigationObject(), nullptr);  // not in the controller scheme
    cam->useController = true;
    UICamera::set_currentScheme(UICamera::ControlScheme::Controller);
    ASSERT_NE(UICamera::controllerNavigationObject(), nullptr);
    EXPECT_EQ(UICamera::controllerNavigationObject()->name(), "Chosen");
    EXPECT_EQ(UICamera::hoveredObject()->name(), "Chosen");
    EXPECT_EQ(UIKeyNavigation::current(), chosen);
    // Navigating moves the controller's object with the hover.
    UICamera::Notify(chosen->gameObject(), "OnNavigate", static_cast<std::int64_t>(K::LeftArrow));
    EXPECT_EQ(UICamera::controllerNavigationObject()->name(), "First");
}

TEST_F(NavTest, AKeyBindingPressesAndClicksItsObject) {
    QuadWidget* w = Button("Bound", 200, 200);
    auto* b = w->gameObject()->AddComponent<wc::UIKeyBinding>();
    b->keyCode = 'q';
    b->modifier = wc::UIKeyBinding::Modifier::None;
    Frame();
    EXPECT_TRUE(wc::UIKeyBinding::IsBound('q'));
    EXPECT_FALSE(wc::UIKeyBinding::IsBound('w'));
    log.clear();
    Key(engine::InputEventKind::KeyDown, 'q');
    Frame();
    Key(engine::InputEventKind::KeyUp, 'q');
    Frame();
    // The press arrives with the key going down; the release and then the click arrive with it
    // going up.
    EXPECT_EQ(Joined(), "Bound.OnPress(1) Bound.OnPress(0) Bound.OnClick");
    // A held modifier that the binding excludes keeps the key unbound.
    log.clear();
    Key(engine::InputEventKind::KeyDown, K::LeftControl);
    Key(engine::InputEventKind::KeyDown, 'q');
    Frame();
    Key(engine::InputEventKind::KeyUp, 'q');
    Frame();
    EXPECT_EQ(Joined(), "");
    // No frame of its own is run: the release is handled in the same frame as the next press of q,
    // so that Control is not what keeps the log empty below.
    Key(engine::InputEventKind::KeyUp, K::LeftControl);
    // While an input field has the focus nothing is pressed.
    UICamera::inputHasFocus = true;
    Key(engine::InputEventKind::KeyDown, 'q');
    Frame();
    EXPECT_EQ(Joined(), "");
    // A static flag, so it is put back for the tests that follow.
    UICamera::inputHasFocus = false;
}

TEST_F(NavTest, ButtonScaleGrowsOnHoverAndPress) {
    QuadWidget* w = Button("Scaled", 300, 300);
    auto* s = w->gameObject()->AddComponent<wc::UIButtonScale>();
    Frame();
    UICamera::Notify(w->gameObject(), "OnHover", true);
    // Five frames of 0.1 s give the tween half a second, enough to reach its end value.
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_NEAR(w->transform()->localScale().x, 1.1f, 1e-4f);
    UICamera::Notify(w->gameObject(), "OnPress", true);
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_NEAR(w->transform()->localScale().x, 1.05f, 1e-4f);
    UICamera::Notify(w->gameObject(), "OnPress", false);  // not hovered by the event system: back to 1
    for (int i = 0; i < 5; ++i) Frame(0.1);
    EXPECT_NEAR(w->transform()->localScale().x, 1.0f, 1e-4f);
    auto* tween = w->gameObject()->GetComponent<wc::TweenScale>();
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->method, wc::TweenType::Sine_EaseInOut);
    UICamera::Notify(w->gameObject(), "OnHover", true);
    // A single short frame leaves the tween part of the way, so that disabling the scaler has
    // something to undo.
    Frame(0.05);
    s->set_enabled(false);  // back to the start scale at once
    EXPECT_EQ(w->transform()->localScale().x, 1.0f);
    // The tween has to stop too, or it would go on moving the scale after the reset.
    EXPECT_FALSE(tween->enabled());
}

}  // namespace
}  // namespace uitest

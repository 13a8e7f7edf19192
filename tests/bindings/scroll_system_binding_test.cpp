// The recycling list view as the scripts see it: the nine-argument Create,
// fills reaching the script's function frame by frame with the components
// its component list names, the moves and the properties with their stored
// limits.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Graphics.h"
#include "engine/time/Time.h"
#include "tests/bindings/BindingFixture.h"
#include "ui/ext/UIScrollViewSystem.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UILoader.h"
#include "ui/toolkit/UITexture.h"

namespace bindtest {
namespace {

// Runs recycling list views inside a small scene and records their fills in Lua globals.
// ScrollPass ties the two together: as a component in the scene, it calls the static update of the
// views when the frame loop runs. SetUp builds what the scripts look up by name, namely the cell
// template with its icon and the list's parent, along with a camera. A test then creates a view
// from Lua and calls Frame() to let time pass, since fills arrive over several frames. The view
// system keeps static state, which is reset before and after each test.
class ScrollPass : public engine::Cloneable<ScrollPass, engine::Behaviour> {
public:
    void Update() override { wc::UIScrollViewSystem::UpdateAllScrollView(); }
};

class ScrollSystemBindTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        engine::Time::SetClock(&clock);
        engine::Graphics::Reset();
        wc::RegisterWidgetToolkit();
        wc::UIScrollViewSystem::ResetStatics();
        engine::GameObject::Create("pass")->AddComponent<ScrollPass>();
        auto* camGo = engine::GameObject::Create("UICam");
        camGo->transform()->set_position({0, 0, -100});
        auto* cam = camGo->AddComponent<engine::CameraComponent>();
        cam->orthographic = true;
        // The same 360 is passed as the last argument of Create in both tests.
        cam->orthographicSize = 360;
        camGo->AddComponent<wc::UICamera>();
        auto* tpl = engine::GameObject::Create("cell");
        tpl->set_layer(engine::LayerMask::NameToLayer("UI"));
        tpl->AddComponent<wc::UITexture>()->set_width(100);
        // The child's name matters: the component list 'icon|UITexture' refers to it, and the
        // component found there becomes the third argument of the fill function.
        auto* icon = engine::GameObject::Create("icon");
        icon->transform()->SetParent(tpl->transform(), false);
        icon->AddComponent<wc::UITexture>();
        engine::GameObject::Create("list parent");
    }
    void TearDown() override {
        // The scene goes first, while the view statics and the clock are still in place.
        engine::Scene::DestroyAll();
        wc::UIScrollViewSystem::ResetStatics();
        engine::Time::SetClock(nullptr);
        BindingTest::TearDown();
    }
    void Frame(double dt = 0.1) {
        // Time moves before the frame runs, so the frame already sees the new time.
        clock.Advance(dt);
        loop.RunFrame();
    }

    engine::TestClock clock;
    engine::FrameLoop loop;
};

TEST_F(ScrollSystemBindTest, AScriptListFillsInOrderAndJumps) {
    // A view 300 high with cells 50 high shows 300 / 50 = 6 cells, so the first fills are expected
    // to be 0 to 5 out of 100.
    ASSERT_EQ(Run(R"lua(
        fills, kinds = '', ''
        local GO = MirelEngine.GameObject
        view = UIScrollViewSystem.Create(GO.Find('list parent'), Vector2.New(100, 300), Vector2.New(100, 50), 100, 1,
            GO.Find('cell'), function(go, i, icon)
                fills = fills .. i .. ','
                kinds = tostring(icon ~= nil)
            end, 'icon|UITexture', 360)
        count = view.CellCount
    )lua"),
              "");
    EXPECT_EQ(Eval("count"), "0");  // applied on the view's second frame
    std::string seen;
    // Frame 1 fills nothing, frames 2 to 7 fill one cell each, and frame 8 adds nothing because
    // the six visible cells are done.
    for (int i = 0; i < 8; ++i) {
        Frame();
        seen += Eval("fills") + "|";
    }
    EXPECT_EQ(seen, "|0,|0,1,|0,1,2,|0,1,2,3,|0,1,2,3,4,|0,1,2,3,4,5,|0,1,2,3,4,5,|");
    EXPECT_EQ(Eval("kinds"), "true");
    // Many more frames show that a filled list at rest does not fill its cells again.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(Eval("fills"), "0,1,2,3,4,5,");

    ASSERT_EQ(Run("fills = '' view:MoveTo(60, true)"), "");
    // The jump causes 30 fills; at one a frame, as seen above, 40 frames leave room for them.
    for (int i = 0; i < 40; ++i) Frame();
    std::string expected;
    // Cells 60 to 65 are in view after the jump. The fills reach 12 cells further on both sides,
    // 60 - 12 = 48 and 65 + 12 = 77, in ascending order.
    for (int i = 48; i <= 77; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(Eval("fills"), expected);
    EXPECT_EQ(Eval("view:GetFirstCellIndex()"), "60");
    EXPECT_EQ(Eval("view.CellCount"), "100");
}

TEST_F(ScrollSystemBindTest, PropertiesKeepTheirLimits) {
    // The view gets no fill function and an empty component list, and the calls at the end include
    // an index past the last cell and a negative count; none of this may log an error.
    ASSERT_EQ(Run(R"lua(
        local GO = MirelEngine.GameObject
        view = UIScrollViewSystem.Create(GO.Find('list parent'), Vector2.New(300, 50), Vector2.New(50, 50), 10, 0,
            GO.Find('cell'), nil, '', 360)
        view.rtCacheBackoffSectionNum = 1
        sections = view.rtCacheBackoffSectionNum
        view.rtCacheBackoffTime = -2
        backoff = view.rtCacheBackoffTime
        view.rtCacheFirstDelay = -1
        delay = view.rtCacheFirstDelay
        view.movementType = 7
        kept = view.movementType
        view.movementType = 1
        clamped = view.movementType
        view.pageInRange = 3
        view.depth = 12
        view.autoDock = false
        camera = view:GetCamera()
        camIsCamera = camera ~= nil and camera.orthographic
        view:MoveTo(3)
        view:MoveToMax(true)
        view:MoveToMin()
        view:OpenBorderTransparent(4, 4, 8, 8)
        view:UpdateAll()
        view:UpdateCellIndex(99)
        view:ResetCellNum(-4)
        view:ForceToStop(false)
    )lua"),
              "");
    EXPECT_EQ(Eval("sections"), "1");
    // A backoff time of -2 is replaced by 0.033. The comparison allows a small difference because
    // 0.033 has no exact binary form.
    EXPECT_EQ(Eval("math.abs(backoff - 0.033) < 1e-6"), "true");
    // A negative first delay becomes 0.
    EXPECT_EQ(Eval("delay"), "0");
    // Setting the movement type to 7 is ignored and the former 0 stays, while the valid 1 below is
    // taken.
    EXPECT_EQ(Eval("kept"), "0");
    EXPECT_EQ(Eval("clamped"), "1");
    EXPECT_EQ(Eval("view.pageInRange"), "3");
    EXPECT_EQ(Eval("view.depth"), "12");
    EXPECT_EQ(Eval("view.autoDock"), "false");
    EXPECT_EQ(Eval("camIsCamera"), "true");
    // No frame runs in this test, so the count of 10 was taken up during the script's own calls,
    // and ResetCellNum(-4) did not lower it.
    EXPECT_EQ(Eval("view.CellCount"), "10");
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace bindtest

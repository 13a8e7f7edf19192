// The scene input under the window manager's UI root: touches beside every
// window reach the scripts' scene functions, the back key opens the exit
// dialog once, and screen points meet the terrain. Followers keep UI objects
// over scene objects; the screen blur captures the scene.
#include "tests/ui/manager/WindowFixture.h"

#include "engine/core/Physics.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "native/activity/HostActivity.h"
#include "ui/ext/BlurScreen.h"
#include "ui/ext/InputEventManager.h"
#include "ui/ext/UIFollowTarget.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UICamera.h"
#include "ui/toolkit/UIWidget.h"

namespace uirestest {
namespace {

using engine::Vector3;
using wc::InputEventManager;

// Adds the scene input singleton and a global Lua table `heard` to the window fixture. Tests
// install functions made by Noting, send input with Post or Tap, and read back with Heard what the
// scripts were told.
class SceneInputTest : public WindowTest {
protected:
    void SetUp() override {
        // Input and UICamera keep static state, so it is cleared before the base fixture builds
        // its UI root and once more in TearDown. Otherwise a touch left by one test could show up
        // in the next.
        engine::Input::Reset();
        wc::UICamera::ResetStatics();
        WindowTest::SetUp();
        // The pixel numbers in these tests rest on this size: the centre of the screen is (720,
        // 360).
        engine::Graphics::SetScreenSize(1440, 720);
        // The loop runs this as its input step, so each Step starts a new input frame.
        loop.SetInputStep([] { engine::Input::BeginFrame(); });
        // The functions from Noting append to this global table, so it has to exist before one of
        // them is called.
        wc::LuaScriptMgr::GetInstance().DoString("heard = {}");
        input = InputEventManager::GetInstance();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use `input` without checking it.
        ASSERT_TRUE(input);
    }
    void TearDown() override {
        InputEventManager::ResetForTests();
        engine::Input::Reset();
        wc::UICamera::ResetStatics();
        WindowTest::TearDown();
    }
    // A script function that notes its name and arguments in `heard`.
    wc::LuaFunctionPtr Noting(const std::string& name) {
        // The function writes a table argument as rounded x:y and other values through tostring,
        // so press with (100, 600) becomes "press 100:600". ipairs stops at the first nil, so a
        // nil first argument hides the second. The name is pasted between single quotes and must
        // not contain one.
        auto r = wc::LuaScriptMgr::GetInstance().DoString(
            "return function(a, b) local s = '" + name +
            "' for _, v in ipairs({a, b}) do s = s .. ' ' .. (type(v) == 'table' and (math.floor(v.x + 0.5) .. ':' .. "
            "math.floor(v.y + 0.5)) or tostring(v)) end heard[#heard + 1] = s end");
        const wc::LuaFunctionPtr* f = r && !r->empty() ? (*r)[0].Get<wc::LuaFunctionPtr>() : nullptr;
        return f ? *f : nullptr;
    }
    std::string Heard() {
        // Reading also empties the table, so each check sees just the calls made since the
        // previous one.
        auto r = wc::LuaScriptMgr::GetInstance().DoString("local s = table.concat(heard, ',') heard = {} return s");
        return r && !r->empty() ? (*r)[0].String() : std::string();
    }
    // For touches `id` is the finger and for keys it is the key code. Key events leave the
    // position at its default of zero.
    void Post(engine::InputEventKind kind, int id, float x = 0, float y = 0) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = id;
        e.position = {x, y};
        engine::Input::Post(e);
    }
    // The down and the up go into separate steps, so the press is handled in a frame before the
    // release.
    void Tap(float x, float y) {
        Post(engine::InputEventKind::TouchDown, 0, x, y);
        Step();
        Post(engine::InputEventKind::TouchUp, 0, x, y);
        Step();
    }
    InputEventManager* input = nullptr;
};

TEST_F(SceneInputTest, TouchesBesideEveryWindowReachTheSceneFunctionsWithTheirArguments) {
    engine::GameObject* catcher = InputEventManager::SceneEventDispatcher->gameObject();
    EXPECT_EQ(catcher->name(), "SceneEventDispatcher");
    EXPECT_EQ(catcher->transform()->parent(), ui->uiRoot->transform());
    // The catcher lies far below ordinary widget depths, so a window under the finger takes the
    // touch before it.
    EXPECT_EQ(InputEventManager::SceneEventDispatcher->depth(), -999);
    input->onClick = Noting("click");
    input->onPress = Noting("press");
    input->onRelease = Noting("release");
    // A window widget in the middle of the screen (200 x 200).
    engine::GameObject* win = wc::BrimTools::AddChild(ui->uiRoot.get());
    auto* w = win->AddComponent<wc::UIWidget>();
    w->set_width(200);
    w->set_height(200);
    wc::BrimTools::AddWidgetCollider(win);
    Step();
    Tap(720, 360);
    EXPECT_EQ(Heard(), "") << "the window takes it";
    // The window covers about 620 to 820 across and 260 to 460 up, so (100, 600) lies well outside
    // it. The order of the three calls is part of the check.
    Tap(100, 600);
    EXPECT_EQ(Heard(), "press 100:600,release 100:600,click 100:600");
    input->onPress = nullptr;
    Tap(1300, 50);
    EXPECT_EQ(Heard(), "release 1300:50,click 1300:50") << "an unset function is skipped";
}

TEST_F(SceneInputTest, ACatcherMadeAgainForwardsTouchesToo) {
    input->onClick = Noting("click");
    // Destroys the catcher but not the manager. GetInstance then has to return the old instance
    // and also build the missing catcher again.
    engine::Object::DestroyImmediate(InputEventManager::SceneEventDispatcher->gameObject());
    EXPECT_FALSE(InputEventManager::SceneEventDispatcher);
    EXPECT_EQ(InputEventManager::GetInstance(), input) << "the same instance";
    ASSERT_TRUE(InputEventManager::SceneEventDispatcher);
    Step();
    // Only the click function is set, so the press and the release of this tap leave nothing in
    // the list.
    Tap(300, 300);
    EXPECT_EQ(Heard(), "click 300:300");
}

TEST_F(SceneInputTest, EscapePressedAndHeldOpensTheExitDialogOnceOnRelease) {
    // Taking the calls also clears them, so whatever the set-up caused does not count below.
    native::HostActivity::TakeCalls();
    // Counts the dialog calls that carry neither data nor a callback, and empties the list as it
    // does so. A second count therefore starts from zero.
    auto exits = [] {
        int n = 0;
        for (const auto& c : native::HostActivity::TakeCalls()) n += c.key == "ExitDialog" && c.data.empty() && c.luaCallback.empty();
        return n;
    };
    Post(engine::InputEventKind::KeyDown, engine::KeyCode::Escape);
    // Holds the key over three frames. OnUpdate is called by hand after each step, so a dialog
    // that opened on the press or repeated while held would be counted here.
    for (int i = 0; i < 3; ++i) {
        Step();
        input->OnUpdate(0.016f);
    }
    EXPECT_EQ(exits(), 0);
    Post(engine::InputEventKind::KeyUp, engine::KeyCode::Escape);
    Step();
    input->OnUpdate(0.016f);
    // A second update after the release, to catch a dialog that opens again. The count below
    // covers both updates.
    Step();
    input->OnUpdate(0.016f);
    EXPECT_EQ(exits(), 1);
}

// A main camera at (0, 10, 0) looking straight down on a terrain box at
// y = 0 (the terrain layer), 100 x 100 around the origin.
class TerrainTest : public SceneInputTest {
protected:
    void SetUp() override {
        SceneInputTest::SetUp();
        // Has to match the layer given to the ground below, or the terrain query would not find
        // the box.
        wc::UIResourceHooks::Get().terrainLayer = [] { return 12; };
        auto* camGo = engine::GameObject::Create("Main");
        camGo->set_tag("MainCamera");
        camGo->transform()->set_position({0, 10, 0});
        // Turned 90 degrees about x, the camera looks down, screen right is +x and screen up is
        // +z.
        camGo->transform()->set_rotation(engine::Quaternion::Euler(90, 0, 0));
        cam = camGo->AddComponent<engine::CameraComponent>();
        cam->orthographic = true;
        cam->orthographicSize = 36;  // 10 pixels a unit on a 720 high screen
        auto* ground = engine::GameObject::Create("Ground");
        ground->set_layer(12);
        // The box is flat in its own z, so the same turn lays its 100 x 100 face down in the plane
        // y = 0.
        ground->transform()->set_rotation(engine::Quaternion::Euler(90, 0, 0));
        ground->AddComponent<engine::BoxCollider>()->size = {100, 100, 0};
    }
    engine::CameraComponent* cam = nullptr;
};

TEST_F(TerrainTest, TerrainHitsAnswerThePointAndSkyAnswersZero) {
    // At 10 pixels a unit, 37 pixels right of the centre is x = 3.7 and 22 pixels below it is z =
    // -2.2.
    const Vector3 hit = input->GetHitTerrianPos({720 + 37, 360 - 22, 0});
    EXPECT_TRUE(input->IsCanReach());
    EXPECT_NEAR(hit.x, 3.7f, 1e-3);
    EXPECT_NEAR(hit.z, -2.2f, 1e-3);
    // The pixel 3440 lies 2720 right of the centre, which is x = 272, far past the edge of the
    // ground at 50. The answer is then the zero vector, which is also a valid point, so IsCanReach
    // is what tells the two apart.
    const Vector3 sky = input->GetHitTerrianPos({1440 + 2000, 360, 0});
    EXPECT_FALSE(input->IsCanReach());
    EXPECT_EQ(sky, Vector3{});
    EXPECT_EQ(input->GetHitTerrianPos({std::nanf(""), 0, 0}), Vector3{}) << "NaN positions answer zero";
}

TEST_F(TerrainTest, TheNearestFreePointWalksFivePercentStepsTowardsTheSourceAndPastIt) {
    std::vector<std::pair<int, int>> asked;
    wc::UIResourceHooks::Get().isBlock = [&](int x, int y) {
        asked.emplace_back(x, y);
        return false;
    };
    // The target is free: the first free cell is still 5 % towards the
    // source, never the target itself. Source at the origin (screen
    // (720, 360)), target 20 pixels right of a hit at (3.7, 0, -2.2).
    const Vector3 target{720 + 37 + 20, 360 - 22, 0};
    // The source shows at (720, 360) and the target 57 pixels to its right. The first step keeps
    // 95 % of that, 54.15 pixels, so x is 5.415. One question to the hook means that the target's
    // own cell was not asked about.
    const Vector3 got = input->GetNearnestAvailablePos({0, 0, 0}, target);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(got.x, (37 + 20 - 0.05f * (57)) / 10, 1e-3);
    EXPECT_FALSE(input->IsCanReach()) << "stays false after a found point";
    // (3.7, 0, -2.2) maps to the cell (3, 2): x truncated, the row -z.
    asked.clear();
    wc::UIResourceHooks::Get().isBlock = [&](int x, int y) {
        asked.emplace_back(x, y);
        return !(x == 3 && y == 2);
    };
    // Dividing by 0.95 cancels the first step: 95 % of 37 / 0.95 is 37 again, so that step lands
    // on (3.7, 0, -2.2), the point whose cell is the free one.
    const Vector3 at = input->GetNearnestAvailablePos({0, 0, 0}, {720 + 37 / 0.95f, 360 - 22 / 0.95f, 0});
    EXPECT_NEAR(at.x, 3.7f, 1e-2);
    EXPECT_NEAR(at.z, -2.2f, 1e-2);
    EXPECT_EQ(asked.back(), (std::pair<int, int>{3, 2}));
    // Everything blocked: 201 steps, the 20th on the source, then past it.
    asked.clear();
    wc::UIResourceHooks::Get().isBlock = [&](int x, int y) {
        asked.emplace_back(x, y);
        return true;
    };
    // The target is 2 units from the source, so step k lies at x = 2 - 0.1k. Step 20, index 19, is
    // at 0, and step 201 is at -18.1, still on the ground. With nothing free the answer is the
    // zero vector.
    EXPECT_EQ(input->GetNearnestAvailablePos({0, 0, 0}, {720 + 20, 360, 0}), Vector3{});
    EXPECT_EQ(asked.size(), 201u) << "all steps meet the terrain here";
    EXPECT_EQ(asked[19], (std::pair<int, int>{0, 0}));
}

// Followers: a main camera looking along +z from the origin, the UI camera
// of the window manager.
class FollowTest : public SceneInputTest {
protected:
    // Pass false for `main` to get a camera without the main camera tag, so that a test can have a
    // second view beside the tagged one.
    engine::CameraComponent* GameCamera(const std::string& name, Vector3 at, bool main = true) {
        auto* go = engine::GameObject::Create(name);
        if (main) go->set_tag("MainCamera");
        go->transform()->set_position(at);
        auto* c = go->AddComponent<engine::CameraComponent>();
        c->fieldOfView = 60;
        return c;
    }
    wc::UIFollowTarget* Follower(engine::Transform* target, engine::CameraComponent* game = nullptr) {
        auto* go = wc::BrimTools::AddChild(ui->uiRoot.get());
        auto* f = go->AddComponent<wc::UIFollowTarget>();
        f->target = target;
        // Without a camera the follower is left to find one itself, so those tests create the
        // tagged camera before it.
        if (game) f->SetGameCamera(game);
        return f;
    }
    // Where the UI camera shows a UI world point, in pixels.
    engine::Vector2 OnScreen(Vector3 uiWorld) {
        // Goes through the UI camera, so a follower's place in UI space can be compared in pixels
        // with what a game camera shows.
        const Vector3 s = ui->camera->WorldToScreenPoint(uiWorld, 1440, 720);
        return {s.x, s.y};
    }
};

TEST_F(FollowTest, AFollowerSitsWhereTheGameCameraSeesItsTargetAndLeavesTheViewBehindIt) {
    engine::CameraComponent* game = GameCamera("Main", {0, 0, 0});
    auto* target = engine::GameObject::Create("hero");
    target->transform()->set_position({0, 0, 10});
    wc::UIFollowTarget* f = Follower(target->transform());
    Step(2);
    const engine::Vector2 centre = OnScreen(f->transform()->position());
    EXPECT_NEAR(centre.x, 720, 0.5);
    EXPECT_NEAR(centre.y, 360, 0.5);
    EXPECT_EQ(f->transform()->position().z, 0);
    // Up and right of the axis: where the game camera shows it.
    target->transform()->set_position({2, 1, 10});
    Step();
    // The expected pixels come from the game camera's own projection, so the test ties the two
    // cameras together without fixed numbers.
    const Vector3 s = game->WorldToScreenPoint({2, 1, 10}, 1440, 720);
    const engine::Vector2 seen = OnScreen(f->transform()->position());
    EXPECT_NEAR(seen.x, s.x, 0.5);
    EXPECT_NEAR(seen.y, s.y, 0.5);
    target->transform()->set_position({0, 0, -10});
    Step();
    // A target behind the camera would still project to some pixel, so the follower is pushed far
    // away in z instead of being placed there. In view its z is 0.
    EXPECT_EQ(f->transform()->position().z, -100000) << "behind the camera";
}

TEST_F(FollowTest, AnUnmovedTargetWritesNothingAndAnOrphanGoesAfterItsDelay) {
    GameCamera("Main", {0, 0, 0});
    auto* target = engine::GameObject::Create("hero");
    target->transform()->set_position({1, 0, 10});
    wc::UIFollowTarget* f = Follower(target->transform());
    f->delayTime = 0.5f;
    Step(2);
    const Vector3 placed = f->transform()->position();
    // The wrong position acts as a marker: had the follower written in either of the next two
    // frames, the marker would be gone.
    f->transform()->set_position({5, 5, 5});  // a write the follower would undo
    Step(2);
    EXPECT_EQ(f->transform()->position(), (Vector3{5, 5, 5})) << "no write while the target stays";
    engine::Ref<engine::GameObject> plate(f->gameObject());
    engine::Object::DestroyImmediate(target);
    // Two frames of 0.2 s make 0.4 s, short of the 0.5 s delay, so the follower still exists. Four
    // more bring it to 1.2 s and it has gone.
    Run(1, 0.2f);
    ui->OnUpdate();
    Run(1, 0.2f);
    EXPECT_TRUE(plate) << "frozen until its delay has passed";
    Run(4, 0.2f);
    EXPECT_FALSE(plate);
    (void)placed;
}

TEST_F(FollowTest, FollowersOfOtherCamerasGetTheirOwnMapping) {
    engine::CameraComponent* near = GameCamera("Main", {0, 0, 0});
    engine::CameraComponent* side = GameCamera("Side", {50, 0, 0}, false);
    auto* target = engine::GameObject::Create("hero");
    // The target is 50 units to the right of the first camera at a depth of 10, so it is far off
    // that screen, and straight ahead of the second. A mapping shared by both followers would put
    // one of them wrong.
    target->transform()->set_position({50, 0, 10});
    wc::UIFollowTarget* a = Follower(target->transform(), near);
    wc::UIFollowTarget* b = Follower(target->transform(), side);
    Step(2);
    const Vector3 sa = near->WorldToScreenPoint({50, 0, 10}, 1440, 720);
    EXPECT_NEAR(OnScreen(a->transform()->position()).x, sa.x, 0.5);
    EXPECT_NEAR(OnScreen(b->transform()->position()).x, 720, 0.5) << "straight ahead of its own camera";
}

TEST_F(FollowTest, CreateOnAWidgetUsesTheWidgetsOwnFollowing) {
    GameCamera("Main", {0, 0, 0});
    auto* target = engine::GameObject::Create("hero");
    auto* plate = wc::BrimTools::AddChild(ui->uiRoot.get());
    auto* w = plate->AddComponent<wc::UIWidget>();
    // The object has a widget, so Create switches on the widget's own following and adds no
    // follower component. The last argument ends up in threeDMode.
    wc::UIFollowTarget::Create(plate->transform(), target->transform(), true);
    EXPECT_FALSE(plate->GetComponent<wc::UIFollowTarget>());
    EXPECT_TRUE(w->enableFollow);
    EXPECT_TRUE(w->threeDMode);
    auto* bare = wc::BrimTools::AddChild(ui->uiRoot.get());
    // With no widget to do the following, the component is added.
    wc::UIFollowTarget::Create(bare->transform(), target->transform());
    ASSERT_TRUE(bare->GetComponent<wc::UIFollowTarget>());
    // A null follower has to be tolerated; the test passes if the call returns.
    wc::UIFollowTarget::Create(nullptr, target->transform());
}

TEST_F(FollowTest, TheBlurCapturesAtTheAskedSizeAndReleasesItWithItsWidget) {
    // Has to come before the camera is created, as it checks the answer without one.
    EXPECT_EQ(wc::BlurScreen::GrepScene(2, 5, 2), nullptr) << "no main camera";
    GameCamera("Main", {0, 0, 0});
    // Half of 1440 x 720 is 720 x 360.
    auto capture = wc::BlurScreen::GrepSceneInternal(0.5f);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->width(), 720);
    EXPECT_EQ(capture->height(), 360);
    EXPECT_EQ(capture->depth(), 16);
    // Power 0 keeps the capture's size in the blurred copy.
    wc::UITexture* half = wc::BlurScreen::GrepScene(0, 3, 4, 0.5f);
    ASSERT_TRUE(half);
    // Holding the texture here keeps the object alive after its widget is destroyed, so that
    // IsCreated can still be asked at the end.
    std::shared_ptr<engine::RenderTexture> rt = half->blurTexture;
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->width(), 720);
    EXPECT_EQ(rt->height(), 360);
    EXPECT_EQ(half->gameObject()->name(), "Screen");
    EXPECT_EQ(half->transform()->parent(), ui->uiRoot->transform());
    EXPECT_TRUE(half->Blur());
    EXPECT_EQ(half->iterations, 4);
    wc::UITexture* full = wc::BlurScreen::GrepSceneAndUI(1, 1, 1);
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->mainTexture());
    EXPECT_EQ(full->mainTexture()->width(), 1440 >> 1) << "power 1 halves the copy";
    // Checked again after the second capture, so that the release seen below can be put down to
    // destroying the first widget.
    ASSERT_TRUE(rt->IsCreated());
    engine::Object::DestroyImmediate(half->gameObject());
    EXPECT_FALSE(rt->IsCreated()) << "released with its widget";
}

}  // namespace
}  // namespace uirestest

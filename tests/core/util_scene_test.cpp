// The scene, UI and device helpers of Util: lookups, transforms, the ray,
// the scene-to-UI matrix, the screen diagonal, the delayed bundle unload and
// the hooks they reach upward through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/helpers/RenderUtil.h"
#include "engine/particles/ParticleSystem.h"
#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/EngineComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Physics.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "engine/task/Task.h"
#include "tests/support/FrameClock.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using wc::Util;

// Puts the screen size back when a test changed it.
struct ScreenSizeGuard {
    // The size is read when the guard is constructed, so declare it before the first call that
    // changes the screen.
    int w = engine::Graphics::screenWidth(), h = engine::Graphics::screenHeight();
    ~ScreenSizeGuard() { engine::Graphics::SetScreenSize(w, h); }
};

// Saves Util's hooks and afterwards empties the task scheduler and the scene, all of which are
// shared by the whole process.
class UtilSceneTest : public testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        savedHooks_ = Util::hooks;
    }
    void TearDown() override {
        // Hooks go back first, because those installed by a test may refer to locals of its
        // finished body.
        Util::hooks = savedHooks_;
        // Waiting tasks are dropped before the objects go, so none is left to resume in the next
        // test.
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::Scene::RunDestroys();
    }
    // The returned pointer does not own the object. It belongs to the scene and must not be used
    // after TearDown has emptied it.
    GameObject* Child(GameObject* parent, const char* name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    Util::Hooks savedHooks_;
};

// The visiting order here is root, a, a/deep, b, b/deep, so the first "deep" wins although its
// parent is inactive. An empty name or a null start gives null.
TEST_F(UtilSceneTest, GetChildSearchesDepthFirstFromTheObjectItselfInactiveIncluded) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = Child(root, "a");
    GameObject* deep = Child(a, "deep");
    GameObject* b = Child(root, "b");
    Child(b, "deep");  // later in depth-first order than a/deep
    a->SetActive(false);

    struct Case {
        GameObject* from;
        const char* name;
        GameObject* expected;
    } cases[] = {
        {root, "deep", deep},   // inactive grandchild, first in depth-first order
        {root, "root", root},   // the object itself
        {a, "a", a},
        {root, "", nullptr},    // empty name
        {root, "nothing", nullptr},
        {nullptr, "deep", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::GetChild(c.from, c.name), c.expected);
    }
}

// The list is read as pairs of object name and component type, and results keep the order of the
// pairs.
TEST_F(UtilSceneTest, GetControlGivesEveryComponentOrNoneWithTheMissLogged) {
    GameObject* root = GameObject::Create("root");
    auto* cam = Child(root, "Cam")->AddComponent<engine::CameraComponent>();
    auto* mesh = Child(root, "Mesh")->AddComponent<engine::MeshRenderer>();

    EXPECT_EQ(Util::GetControl(root, {"Cam", "Camera", "Mesh", "MeshRenderer"}),
              (std::vector<engine::Component*>{cam, mesh}));
    // A trailing name without a type is ignored.
    EXPECT_EQ(Util::GetControl(root, {"Cam", "Camera", "Mesh"}), (std::vector<engine::Component*>{cam}));

    // Capture begins after the successful lookups, so the messages checked below come from the
    // misses.
    wctest::LogCapture log;
    // The first pair is found, yet the result is empty: one miss discards everything already
    // collected.
    EXPECT_TRUE(Util::GetControl(root, {"Cam", "Camera", "Gone", "Camera"}).empty());
    // The shared list has to be emptied as well, or the camera from the first pair would remain in
    // it after the failed call.
    EXPECT_TRUE(Util::resultList.empty());
    EXPECT_TRUE(log.Has("Can't find Obj:Gone"));
    // Here the object exists but lacks the component, which is reported with a different message
    // from that for a missing object.
    EXPECT_TRUE(Util::GetControl(root, {"Cam", "Camera", "Mesh", "Camera"}).empty());
    EXPECT_TRUE(log.Has("Can't find Camera int Mesh"));
}

TEST_F(UtilSceneTest, EulerAnglesAreNeverNegative) {
    GameObject* go = GameObject::Create("spun");
    // The values sit at the edges of the half-open range from 0 to 360. A full turn must not come
    // back as 360, and wrapping -0.0001 by adding 360 gives about 359.9999, which a float can
    // still tell from 360.
    const Vector3 rotations[] = {{0, 0, -90}, {-30, 0, 0}, {0, -179.5f, 0}, {-0.0001f, 0, 0},
                                 {350, 720, -720}, {10, 20, 30}, {0, 0, 360}};
    for (const Vector3& r : rotations) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z));
        go->transform()->set_eulerAngles(r);
        float x, y, z;
        Util::GetTransformEulerAngles(go->transform(), x, y, z);
        for (float a : {x, y, z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
    }
    // The angles still name the rotation.
    go->transform()->set_eulerAngles({0, 0, -90});
    float x, y, z;
    Util::GetTransformEulerAngles(go->transform(), x, y, z);
    // The range check alone would also pass for a function that returned zeros. This pins a value:
    // -90 + 360 = 270.
    EXPECT_NEAR(z, 270.0f, 1e-3f);
}

TEST_F(UtilSceneTest, TransformsReadAndWriteThroughNumbersAndRefuseWhatIsNotFinite) {
    GameObject* parent = GameObject::Create("parent");
    // Shifting the parent makes local and world positions differ, so mixing them up would show:
    // local (1, 2, 3) is world (11, 2, 3).
    parent->transform()->set_position({10, 0, 0});
    GameObject* go = Child(parent, "go");
    Util::SetTransformLocalPos(go->transform(), 1, 2, 3);
    float x, y, z, w;
    Util::GetTransformPos(go->transform(), x, y, z);
    EXPECT_EQ((Vector3{x, y, z}), (Vector3{11, 2, 3}));
    // One NaN refuses the whole write. The local position read next is still (1, 2, 3), so the
    // valid zeros for y and z were not taken either.
    Util::SetTransformPos(go->transform(), std::nanf(""), 0, 0);
    Util::GetTransformLocalPos(go->transform(), x, y, z);
    EXPECT_EQ((Vector3{x, y, z}), (Vector3{1, 2, 3}));

    // The numbers are (0, sin 45°, 0, cos 45°), a quarter turn about y, since a quaternion holds
    // half the angle. It turns forward from +z to +x.
    Util::SetTransformLocalRotation(go->transform(), 0, 0.70710678f, 0, 0.70710678f);
    // The rotation stays in a shared static after the call, so it holds only the latest one set.
    EXPECT_FLOAT_EQ(Util::sq.y, 0.70710678f);
    Util::GetTransformForward(go->transform(), x, y, z);
    EXPECT_NEAR(x, 1, 1e-5f);
    EXPECT_NEAR(z, 0, 1e-5f);
    // A null transform reads as the identity rotation. All four outputs are written, replacing the
    // forward vector that x, y and z held.
    Util::GetTransformRotation(nullptr, x, y, z, w);
    EXPECT_EQ((std::vector<float>{x, y, z, w}), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(UtilSceneTest, PhysicRaycastHitsTheNearestBoxOfTheMaskWithinTheDistance) {
    // Two boxes on the +z axis: layer 1 at z = 5, layer 2 at z = 10.
    GameObject* near = GameObject::Create("near");
    // The layer is a bit number, not a mask: layer 1 is selected by 1 << 1.
    near->set_layer(1);
    near->transform()->set_position({0, 0, 5});
    // A box of size 1 centred at z = 5 spans 4.5 to 5.5, so a ray from the origin meets it at 4.5.
    // The far one is met at 9.5 in the same way.
    near->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
    GameObject* far = GameObject::Create("far");
    far->set_layer(2);
    far->transform()->set_position({0, 0, 10});
    far->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float dz;
        // Measured to the surface and not to the centre: 4 stops short of the near face at 4.5,
        // while 9.6 just reaches the far box at 9.5.
        float distance;
        // A collider counts when the bit of its layer is set, and ~0 sets all bits.
        int mask;
        int hit;
        float pz;
    } cases[] = {
        {"both layers: the nearer", 1, 100, (1 << 1) | (1 << 2), 1, 4.5f},
        {"second layer only", 3, 100, 1 << 2, 1, 9.5f},  // the direction need not be unit length
        {"too short for either", 1, 4, ~0, 0, 0},
        {"long enough for the far one only", 1, 9.6f, 1 << 2, 1, 9.5f},
        {"no layer of the mask", 1, 100, 1 << 3, 0, 0},
        {"away from both", -1, 100, ~0, 0, 0},
        {"NaN direction", nan, 100, ~0, 0, 0},
        {"zero direction", 0, 100, ~0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start at -1 to prove that they are written on a miss too: hit and the point
        // must all come back as 0, also for a NaN or zero direction.
        int hit = -1;
        float px = -1, py = -1, pz = -1;
        Util::PhysicRaycast(0, 0, 0, 0, 0, c.dz, c.distance, c.mask, hit, px, py, pz);
        EXPECT_EQ(hit, c.hit);
        EXPECT_NEAR(pz, c.pz, 1e-4f);
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 0);
    }
    // The start point is kept in a shared static, which holds the origin because each ray above
    // began there.
    EXPECT_EQ(Util::physicVectorStart, (Vector3{0, 0, 0}));
}

TEST_F(UtilSceneTest, SceneToUIMatrixMapsScenePointsIntoTheUICamerasWorld) {
    ScreenSizeGuard screen;
    // Gives an aspect of 800 / 600 = 4 / 3, used by both cameras. The guard above has already
    // saved the old size.
    engine::Graphics::SetScreenSize(800, 600);
    // Scene camera at the origin looking down +z with a 90 degree view; the
    // UI camera orthographic, 300 high (half size 300), placed at (0, 0, -10).
    auto* scene = GameObject::Create("scene")->AddComponent<engine::CameraComponent>();
    // Half of 90 degrees is 45, whose tangent is 1, so the half height of the view equals the
    // distance.
    scene->fieldOfView = 90;
    scene->nearClipPlane = 1;
    scene->farClipPlane = 100;
    auto* ui = GameObject::Create("ui")->AddComponent<engine::CameraComponent>();
    ui->orthographic = true;
    ui->orthographicSize = 300;
    ui->nearClipPlane = -10;
    ui->farClipPlane = 10;
    ui->transform()->set_position({0, 0, -10});

    // A point keeps its relative place in the view. For (10, 0, 10), x is 10 / 13.33 = 0.75 of the
    // half width, and 0.75 * 400 = 300. For (0, -5, 10), y is half of the half height, so -0.5 *
    // 300 = -150.
    const engine::Matrix4x4 m = Util::GetSceneToUIMatrix(scene, ui);
    // The view is 90 degrees high: at distance 10 it spans y in [-10, 10]
    // and x in [-10 * aspect, 10 * aspect]; the UI camera spans y in
    // [-300, 300] and x in [-300 * aspect, 300 * aspect].
    struct Case {
        Vector3 world;
        float uiX, uiY;
    } cases[] = {
        {{0, 0, 10}, 0, 0},       // the centre of the view
        {{10, 0, 10}, 300, 0},    // 10 right at distance 10
        {{0, -5, 10}, 0, -150},   // a quarter of the height down
    };
    for (const Case& c : cases) {
        const Vector3 p = m.MultiplyPoint(c.world);
        // Only x and y are compared, so nothing here fixes the depth that the matrix yields.
        EXPECT_NEAR(p.x, c.uiX, 1e-2f);
        EXPECT_NEAR(p.y, c.uiY, 1e-2f);
    }
    // A missing camera gives the identity matrix, which leaves points where they are.
    EXPECT_EQ(Util::GetSceneToUIMatrix(scene, nullptr), engine::Matrix4x4::Identity());
}

// The diagonal in pixels is divided by the density: the root of 1920² + 1080² is about 2202.9,
// giving 22.03 inches at 100 and 13.77 at 160. NaN is treated like zero.
TEST_F(UtilSceneTest, DeviceScreenSizeCountsAZeroDensityAsOneHundred) {
    struct Case {
        int w, h;
        float dpi, inches;
    } cases[] = {
        {1920, 1080, 0, 22.0290717f},
        {1920, 1080, 160, 13.7681698f},
        {1920, 1080, std::numeric_limits<float>::quiet_NaN(), 22.0290717f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Util::GetDeviceScreenSize(c.w, c.h, c.dpi), c.inches, 1e-4f);
}

// Builds a bundle with one triangle mesh named "tri" entirely in memory, so no file has to be
// cleaned up.
std::shared_ptr<engine::AssetBundle> SmallBundle(const std::string& name) {
    engine::Mesh tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.SetTriangles({0, 1, 2});
    engine::BundleContents c;
    c.name = name;
    c.entries.push_back({"tri", engine::AssetType::Mesh, engine::EncodeMesh(tri)});
    std::vector<std::uint8_t> bytes;
    std::string error;
    // An EXPECT and not an ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
    return engine::AssetBundle::LoadFromMemory(bytes, name);
}

TEST_F(UtilSceneTest, DelayToUnloadUnloadsAfterTheConstantPlusFiveFramesSkippingAnUnloadedBundle) {
    wctest::FrameClock clock;
    // With the constant of 5 the wait is 3 + 5 = 8 frames.
    Util::hooks.bundleDelayUnLoadFrame = [] { return 3; };
    auto kept = SmallBundle("kept");
    auto gone = SmallBundle("gone");
    // Taken before the unload, to check afterwards that the mesh outlives its bundle.
    auto mesh = kept->LoadAsset<engine::Mesh>("tri");
    clock.Frame(0.02);
    Util::DelayToUnload(kept);
    Util::DelayToUnload(gone);
    gone->Unload(false);  // someone else unloads it meanwhile

    // Covers frames 1 to 7, in which the bundle must stay loaded. The frame after the loop is the
    // eighth and unloads it.
    for (int frame = 1; frame < 3 + Util::DelayUnloadFrameConnt; ++frame) {
        clock.Frame(0.02);
        // The clock only moves the time on. Waiting tasks run when they are resumed, so each frame
        // needs both calls in this order.
        engine::Tasks::ResumeFrame();
        ASSERT_FALSE(kept->isUnloaded()) << "frame " << frame;
    }
    clock.Frame(0.02);
    engine::Tasks::ResumeFrame();
    EXPECT_TRUE(kept->isUnloaded());
    EXPECT_FALSE(mesh->IsDestroyed());  // objects taken from it stay
    // Both delays have ended, including the one whose bundle was already unloaded by then.
    EXPECT_EQ(engine::Tasks::RunningCount(), 0u);
}

TEST_F(UtilSceneTest, DelayToUnloadOutsidePlayUnloadsAtOnce) {
    engine::Application::isPlaying = false;
    auto bundle = SmallBundle("now");
    Util::DelayToUnload(bundle);
    // Put back before the checks, because the fixture does not restore it and later tests expect
    // play mode.
    engine::Application::isPlaying = true;
    EXPECT_TRUE(bundle->isUnloaded());
    // The unload happened inside the call, so no task was left waiting.
    EXPECT_EQ(engine::Tasks::RunningCount(), 0u);
}

// Each forward upward: the default stands alone, an installed one is called.
TEST_F(UtilSceneTest, HookForwardsRunTheirDefaultsAloneAndReachWhatIsInstalled) {
    wctest::FrameClock clock;
    clock.Frame(0.02);
    ScreenSizeGuard screen;
    std::vector<std::string> calls;

    // Defaults: nothing above exists, nothing breaks.
    Util::hooks = Util::Hooks{};
    Util::SetUICameraDebug(true);
    Util::DoUnloadUnusedAssets();
    // The resolution changes even without a screenSizeDirty hook, as the width of 640 below shows.
    // The hook only passes the news on.
    Util::SetScreenResolution(640, 480);
    Util::SetFirstScreenCtrlProgress(Util::FirstScreenCtrlProgressType::Host, 0.5f);
    int ran = 0;
    // With a delay of 0 the function runs before the call returns, with no frame resumed in
    // between.
    Util::DelayRunFunction([&] { ++ran; }, 0);  // the default host is the engine's scheduler
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(engine::Graphics::screenWidth(), 640);

    // Each hook adds to one shared list, so the final comparison checks the order of the calls as
    // well as their arguments.
    Util::hooks.setUICameraDebug = [&](bool on) { calls.push_back(on ? "debug on" : "debug off"); };
    Util::hooks.cleanSceneResources = [&] { calls.push_back("clean"); };
    Util::hooks.doUnloadUnusedAssets = [&](bool onlyGc) { calls.push_back(onlyGc ? "gc" : "unload"); };
    Util::hooks.screenSizeDirty = [&] { calls.push_back("dirty"); };
    Util::hooks.setFirstScreenProgress = [&](Util::FirstScreenCtrlProgressType t, float v) {
        calls.push_back("progress " + std::to_string(static_cast<int>(t)) + " " + std::to_string(v));
    };
    Util::hooks.startTask = [&](engine::Task task) {
        calls.push_back("driver task");
        return engine::Tasks::Start(std::move(task));
    };
    Util::SetUICameraDebug(false);
    // One call reaches two hooks: the scene resources are cleaned first, and then the unload runs
    // with onlyGc false.
    Util::DoUnloadUnusedAssets();
    Util::SetScreenResolution(800, 600);
    // The script variant takes no type and passes one whose number is 1. std::to_string prints six
    // decimals, hence "0.250000".
    Util::LuaSetFirstScreenCtrlProgress(0.25f);
    Util::DelayRunFunction([&] { calls.push_back("ran"); }, 0);  // window manager absent: the driver
    // Once installed, this host takes precedence: the next delayed run notes "window task" and no
    // second "driver task".
    Util::hooks.startOnWindowManager = [&](engine::Task task) {
        calls.push_back("window task");
        return engine::Tasks::Start(std::move(task));
    };
    Util::DelayRunFunction([&] { calls.push_back("ran"); }, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"debug off", "clean", "unload", "dirty", "progress 1 0.250000",
                                               "driver task", "ran", "window task", "ran"}));
}

// The wait is judged at each resumed frame: after 0.3 seconds it goes on, after 0.6 the 0.5 have
// passed and the function runs once.
TEST_F(UtilSceneTest, DelayRunWaitsItsSecondsOnTheFrameClock) {
    wctest::FrameClock clock;
    clock.Frame(0.02);
    int ran = 0;
    Util::DelayRunFunction([&] { ++ran; }, 0.5f);
    clock.Frame(0.3);
    engine::Tasks::ResumeFrame();
    EXPECT_EQ(ran, 0);
    clock.Frame(0.3);
    engine::Tasks::ResumeFrame();
    EXPECT_EQ(ran, 1);
}

// The input lists the innermost caller first and the output turns it round. Response writers are
// left out before joining, so no stray arrow remains, and a list with nothing else gives an empty
// string.
TEST(UtilStackTraceModelName, NamesTheOutermostFirstAndLeavesOutTheResponseWriters) {
    struct Case {
        std::vector<std::string> callerFirst;
        const char* expected;
    } cases[] = {
        {{"C", "B", "A"}, "A()->B()->C()"},
        {{"C", "ResponseWrite", "B", "A"}, "A()->B()->C()"},
        {{"ResponseWriteError", "A"}, "A()"},
        {{"ResponseWrite"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::StackTraceModelName(c.callerFirst), c.expected);
}

TEST(RenderUtilSupportInstancing, AsksTheDeviceOnceAndKeepsTheAnswer) {
    auto& device = engine::SystemInfo::Get();
    int asked = 0;
    device.supportsInstancing = [&] {
        ++asked;
        return true;
    };
    // The answer is kept in a static, so one left by an earlier test would keep the device from
    // being asked here.
    wc::RenderUtil::ResetInstancingCache();
    EXPECT_TRUE(wc::RenderUtil::SupportInstancing());
    // The device now says no, but the kept answer is still yes and the count stays at 1, so this
    // lambda is not called.
    device.supportsInstancing = [&] {
        ++asked;
        return false;
    };
    EXPECT_TRUE(wc::RenderUtil::SupportInstancing());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(wc::RenderUtil::_supportInstancing);
    // The device's lambda refers to the local counter and must go before the test returns. The
    // cache is emptied too, so that the answer does not reach later tests.
    engine::SystemInfo::Reset();
    wc::RenderUtil::ResetInstancingCache();
}

// The trail switch reaches every particle system of the object and below
// it, inactive parts included, and leaves other objects alone.
TEST(RenderUtilEnabledTrail, SetsTheTrailRatioOfEverySystemBelowTheObject) {
    auto* root = engine::GameObject::Create("fx");
    auto* own = root->AddComponent<engine::ParticleSystem>();
    auto* child = engine::GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    child->SetActive(false);
    auto* below = child->AddComponent<engine::ParticleSystem>();
    auto* other = engine::GameObject::Create("other")->AddComponent<engine::ParticleSystem>();
    // Neither of the values the switch writes, 0 and 1, so a stray write to this system would
    // show.
    other->trailRatio = 0.5f;
    wc::RenderUtil::EnabledTrail(root, false);
    EXPECT_EQ(own->trailRatio, 0);
    EXPECT_EQ(below->trailRatio, 0);
    EXPECT_EQ(other->trailRatio, 0.5f);
    // Turning trails on writes 1 and does not bring back an earlier ratio: 0.25 becomes 1.
    below->trailRatio = 0.25f;
    wc::RenderUtil::EnabledTrail(root, true);
    EXPECT_EQ(own->trailRatio, 1);
    EXPECT_EQ(below->trailRatio, 1);
    wc::RenderUtil::EnabledTrail(nullptr, false);  // nothing to do
    engine::Object::DestroyImmediate(root);
    EXPECT_EQ(other->trailRatio, 0.5f);
    // A plain test without the scene fixture, so it has to empty the scene itself; the "other"
    // object is still in it.
    engine::Scene::DestroyAll();
    engine::Scene::RunDestroys();
}

}  // namespace

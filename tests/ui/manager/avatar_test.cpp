// Avatars over a fake model behind the hook table: the ten slots and the
// search from the slot handed out last, the eleventh sharing one, the
// camera and texture settings, a model riding a mount, the refusals, and
// destruction (twice, and through the avatar itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/SystemInfo.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/manager/AvatarManager.h"
#include "ui/manager/AvatarReflectionCamHelper.h"
#include "ui/manager/UIResourceHooks.h"

namespace {

using engine::Vector3;
using wc::AvatarManager;
using wc::MyAvatar;

// Two different layer numbers, so the mask check further down can tell them apart: 1 << 9 is 512,
// 1 << 12 is 4096, and the avatar camera has to show both, 4608 together.
constexpr int kAvatarLayer = 9;
constexpr int kEffectLayer = 12;

// What a model handle answers: its object, its mount, where it was put.
struct FakeModel {
    engine::GameObject* obj = nullptr;
    // Zero means the model is on foot. The fake tells the two cases apart by length alone, so a
    // test that wants a rider must set some non-zero mount before it creates the avatar.
    Vector3 mount{};
    // Each position the manager asked for, in order, so a test can check both where a model was
    // put and how many times.
    std::vector<Vector3> putAt;
    int id = 0;
    // The pointer only makes the round trip to Of and back. There is no ModelData behind it, so
    // the model can be read only through hooks that cast it back.
    wc::ModelData* handle() { return reinterpret_cast<wc::ModelData*>(this); }
};
FakeModel& Of(wc::ModelData* m) { return *reinterpret_cast<FakeModel*>(m); }

// Puts the fake model's answers into the global hook table before each test and takes them out
// afterwards. The avatar code then runs unchanged, while the test decides what object, mount, id
// and layers it sees.
class AvatarTest : public uitest::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        engine::SystemInfo::Reset();
        wc::UIResourceHooks& h = wc::UIResourceHooks::Get();
        // h refers to the global table itself, so this assignment wipes whatever an earlier test
        // left there. It has to come before the entries below, which it would otherwise erase.
        h = wc::UIResourceHooks::Defaults();
        h.modelInstanceObj = [](wc::ModelData* m) { return Of(m).obj; };
        h.modelMountPosition = [](wc::ModelData* m) { return Of(m).mount; };
        h.modelId = [](wc::ModelData* m) { return Of(m).id; };
        // A rider moves its mount; a model on foot moves itself.
        h.modelSetPosition = [](wc::ModelData* m, float x, float y, float z) {
            FakeModel& f = Of(m);
            f.putAt.push_back({x, y, z});
            // A mounted model put at (-600, -800, 0) afterwards reports its mount at (-600,
            // -799.5, 0). The half unit makes the reported mount differ from the requested spot,
            // so a test can see which of the two the camera used.
            if (f.mount.sqrMagnitude() > 0)
                f.mount = {x, y + 0.5f, z};
            else
                f.obj->transform()->set_position({x, y, z});
        };
        // The lambda reads consts at each call instead of keeping a copy, so a test can flip a
        // switch between two CreateAvatar calls and the second one sees it.
        h.avatarConsts = [this] { return consts; };
        consts.AvatarLayer = kAvatarLayer;
        consts.AttachEffectLayer = kEffectLayer;
    }
    void TearDown() override {
        // The hooks installed in SetUp include one that captures this fixture, so they must leave
        // the global table before the fixture is destroyed.
        wc::UIResourceHooks::Get() = wc::UIResourceHooks::Defaults();
        engine::SystemInfo::Reset();
        ToolkitTest::TearDown();
    }
    // Ids start at 1, because the model is already in the list when its size is read. The returned
    // reference stays good while more models are added, since the vector holds pointers and
    // growing it does not move the models.
    FakeModel& NewModel(const std::string& name) {
        models.push_back(std::make_unique<FakeModel>());
        FakeModel& f = *models.back();
        f.obj = engine::GameObject::Create(name);
        f.id = static_cast<int>(models.size());
        return f;
    }

    wc::UIResourceHooks::AvatarConsts consts;
    // Owns the fakes until the fixture goes. Avatars keep bare handles to them, so a model must
    // not be removed while a test still uses its avatar.
    std::vector<std::unique_ptr<FakeModel>> models;
};

// Fills all ten slots of one manager, overflows it by one, and then uses a second manager to show
// that a freed slot is not handed out again straight away.
TEST_F(AvatarTest, SlotsRunInARowFromTheLastHandedOutAndTheEleventhShares) {
    AvatarManager m;
    std::vector<std::shared_ptr<MyAvatar>> made;
    for (int i = 0; i < 10; ++i) made.push_back(m.CreateAvatar(NewModel("m").handle(), 64, 64, 1, false));
    struct Row {
        int avatar;
        Vector3 at;
    };
    // The first and last slots fix the spacing: from x = -600 to x = -1140 is 540 over nine steps,
    // so neighbours stand 60 apart along x.
    for (const Row& r : {Row{0, {-600, -800, 0}}, Row{9, {-1140, -800, 0}}}) {
        ASSERT_TRUE(made[r.avatar]);
        EXPECT_EQ(made[r.avatar]->positionIndex, r.avatar);
        EXPECT_EQ(made[r.avatar]->mObjPos, r.at);
        // Checks the position that reached the model through the hook, not just the one stored in
        // the avatar.
        EXPECT_EQ(Of(made[r.avatar]->mEntity).putAt.back(), r.at);
    }
    {
        wctest::LogCapture log;
        auto eleventh = m.CreateAvatar(NewModel("m").handle(), 64, 64, 1, false);
        ASSERT_TRUE(eleventh);
        EXPECT_TRUE(log.Has("avatar count > 10,please check avatar leak!!!"));
        // Slot 9 was handed out last and nothing is free, so the search goes once round and stays
        // at 9. The newcomer is still created and listed, which leaves two avatars parked at the
        // same spot.
        EXPECT_EQ(eleventh->positionIndex, 9) << "the search ends where it began";
        EXPECT_EQ(m.mAvatarList.size(), 11u);
    }

    // A new manager has its own pool, so its slots start at 0 again whatever the full one above
    // holds.
    AvatarManager fresh;
    auto a0 = fresh.CreateAvatar(NewModel("a").handle(), 8, 8, 1, false);
    auto a1 = fresh.CreateAvatar(NewModel("b").handle(), 8, 8, 1, false);
    auto a2 = fresh.CreateAvatar(NewModel("c").handle(), 8, 8, 1, false);
    fresh.DestroyAvatar(a0.get());
    EXPECT_FALSE(fresh.mPositionPool[0]);
    // Slots 0, 1 and 2 were handed out and 0 was freed, yet the next avatar gets 3. The search
    // goes on from the last slot handed out and does not start over at the lowest free one.
    EXPECT_EQ(fresh.CreateAvatar(NewModel("d").handle(), 8, 8, 1, false)->positionIndex, 3);
}

// Creates one avatar with the short argument list and checks the settings one by one, then a
// second with everything switched the other way. A change to a camera default in the manager
// should show up here.
TEST_F(AvatarTest, TheCameraLooksBackAtTheParkedModelIntoItsOwnTexture) {
    FakeModel& f = NewModel("hero");
    auto* child = engine::GameObject::Create("body");
    child->transform()->SetParent(f.obj->transform(), false);
    auto* skin1 = child->AddComponent<engine::SkinnedMeshRenderer>();
    skin1->quality = engine::SkinQuality::Bone1;
    // The hat hangs below the body, not directly below the model, so the layer and skin checks
    // prove that the whole hierarchy is walked and not only the first level.
    auto* hat = engine::GameObject::Create("hat");
    hat->transform()->SetParent(child->transform(), false);
    auto* skin4 = hat->AddComponent<engine::SkinnedMeshRenderer>();
    skin4->quality = engine::SkinQuality::Bone4;

    AvatarManager m;
    auto a = m.CreateAvatar(f.handle(), 200, 100, 2, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->mEntityId, f.id);
    EXPECT_EQ(a->rtWidth(), 200);
    EXPECT_EQ(a->rtHeight(), 100);
    EXPECT_FALSE(a->mUseHDR);
    EXPECT_FLOAT_EQ(a->rtScale, 1) << "the five-argument form";
    for (engine::GameObject* go : {f.obj, child, hat}) EXPECT_EQ(go->layer(), kAvatarLayer) << go->name();
    // Skin quality is only raised: one bone becomes two, while four bones stay four.
    EXPECT_EQ(skin1->quality, engine::SkinQuality::Bone2);
    EXPECT_EQ(skin4->quality, engine::SkinQuality::Bone4);

    engine::CameraComponent* cam = a->FullAvatarCam.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject()->name(), "UIAvatarCamera");
    ASSERT_NE(cam->transform()->parent(), nullptr);
    EXPECT_EQ(cam->transform()->parent()->gameObject()->name(), "AvatarObject");
    EXPECT_TRUE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 6);
    // The camera stands one unit above and ten in front of the parked model, so slot 0 gives
    // (-600, -799, 10).
    const Vector3 expected = Vector3{-600, -800, 0} + Vector3{0, 1, 10};
    EXPECT_NEAR((cam->transform()->position() - expected).magnitude(), 0, 1e-4);
    const engine::Quaternion want = engine::Quaternion::Euler({5, 180.1f, 0});
    const engine::Quaternion got = cam->transform()->localRotation();
    // A quaternion and its negative describe the same rotation, so the test takes the absolute
    // value of the dot product. It is 1 when both turn the same way, whichever sign came out.
    EXPECT_NEAR(std::abs(want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w), 1, 1e-5);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->backgroundColor, (engine::Color{0, 0, 0, 0}));
    EXPECT_EQ(cam->cullingMask, (1 << kAvatarLayer) | (1 << kEffectLayer));
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 200);
    // The aspect follows the requested size, 200 / 100 = 2. A square texture would not show a
    // mix-up of width and height.
    EXPECT_FLOAT_EQ(cam->aspect, 2);
    EXPECT_FLOAT_EQ(cam->depth, -5);
    EXPECT_FALSE(cam->useOcclusionCulling);
    EXPECT_FALSE(cam->allowHDR);
    EXPECT_FALSE(cam->allowMSAA);
    ASSERT_TRUE(a->mFullRenderTexture);
    EXPECT_EQ(cam->targetTexture, a->mFullRenderTexture);
    EXPECT_EQ(a->mFullRenderTexture->width(), 200);
    EXPECT_EQ(a->mFullRenderTexture->height(), 100);
    EXPECT_EQ(a->mFullRenderTexture->depth(), 16);
    EXPECT_EQ(a->mFullRenderTexture->antiAliasing(), 1);
    EXPECT_EQ(a->mFullRenderTexture->filterMode, engine::FilterMode::Bilinear);
    ASSERT_TRUE(a->FullAvatarMat);
    EXPECT_EQ(a->FullAvatarMat->shader()->name(), "Z/UI/UIHeadMask");

    // Perspective: the same number is the field of view; the switches
    // raise depth bits and samples.
    consts.Avatar3DCameraUse24Depth = true;
    consts.AvatarUseAntiAliasing = true;
    // Both flags are on and the scale is given, so this one avatar covers perspective, HDR and the
    // stored scale together. It takes the next slot of the same manager, which does not matter to
    // the values checked.
    auto p = m.CreateAvatar(NewModel("far").handle(), 64, 64, 2, true, true, 0.5f);
    ASSERT_TRUE(p && p->FullAvatarCam);
    EXPECT_FALSE(p->FullAvatarCam->orthographic);
    EXPECT_FLOAT_EQ(p->FullAvatarCam->fieldOfView, 6);
    EXPECT_EQ(p->mFullRenderTexture->depth(), 24);
    EXPECT_EQ(p->mFullRenderTexture->antiAliasing(), 2);
    EXPECT_TRUE(p->mUseHDR);
    EXPECT_FLOAT_EQ(p->rtScale, 0.5f);
}

// The mounted model goes through the same hook as one on foot, but the camera has to aim at where
// the mount ended up.
TEST_F(AvatarTest, ARiderParksItsMountAndTheCameraFramesTheMount) {
    FakeModel& f = NewModel("rider");
    f.mount = {3, 0, 0};
    AvatarManager m;
    auto a = m.CreateAvatar(f.handle(), 64, 64, 1, false);
    ASSERT_TRUE(a && a->FullAvatarCam);
    ASSERT_EQ(f.putAt.size(), 1u);
    // The request is still the plain slot position. The mount then stands at y = -799.5, and the
    // camera's offset of (0, 1, 10) brings it to (-600, -798.5, 10). Reading the mount before the
    // move would give (3, 1, 10) instead.
    EXPECT_EQ(f.putAt[0], (Vector3{-600, -800, 0}));
    // The fake's mount stands half a unit above where it was put.
    EXPECT_NEAR((a->FullAvatarCam->transform()->position() - Vector3{-600, -798.5f, 10}).magnitude(), 0, 1e-4);
    EXPECT_EQ(f.obj->transform()->position(), (Vector3{0, 0, 0})) << "the rider itself was not moved";
}

TEST_F(AvatarTest, RefusalsUseNoSlotAndAMissingMaskShaderLeavesNoCamera) {
    AvatarManager m;
    FakeModel& unborn = NewModel("unborn");
    // This handle stays valid but its object is gone, which is a different refusal from the null
    // handle. The pointer is cleared as well, because the hook returns it as it is.
    engine::Object::DestroyImmediate(unborn.obj);
    unborn.obj = nullptr;
    EXPECT_EQ(m.CreateAvatar(nullptr, 8, 8, 1, false), nullptr);
    EXPECT_EQ(m.CreateAvatar(unborn.handle(), 8, 8, 1, false), nullptr);
    {
        wctest::LogCapture log;
        // Only this one format is reported as missing, so the refusal is tied to ARGB32 and not to
        // render textures in general.
        engine::SystemInfo::Get().SupportsRenderTextureFormat = [](std::string_view f) { return f != "ARGB32"; };
        EXPECT_EQ(m.CreateAvatar(NewModel("m").handle(), 8, 8, 1, false), nullptr);
        EXPECT_TRUE(
            log.Has("AvatarManager : RenderTextureFormat.ARGB32 is not "
                    "supported on this platform! Not "
                    "support Create Avatar."));
        // Without this reset the last avatar of the test would be refused for its format and never
        // get as far as the shader lookup.
        engine::SystemInfo::Reset();
    }
    EXPECT_TRUE(m.mAvatarList.empty());
    // A refusal that took a slot before giving up would leave it marked here with no avatar to
    // free it.
    for (const auto& [slot, used] : m.mPositionPool) EXPECT_FALSE(used) << slot;

    // Every shader lookup now comes back empty. The avatar is still returned, only without camera
    // and texture, so callers cannot take a non-null avatar as proof that it has a camera.
    wc::ResCommon::instance().findShader = [](const std::string&) { return std::shared_ptr<engine::Shader>(); };
    auto bare = m.CreateAvatar(NewModel("m").handle(), 8, 8, 1, false);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->FullAvatarCam);
    EXPECT_FALSE(bare->mFullRenderTexture);
    EXPECT_TRUE(bare->mAtlasGameObject) << "the atlas object stands all the same";
}

TEST_F(AvatarTest, DestroyingLetsGoOfEverythingButTheModelAndASecondTimeDoesNothing) {
    FakeModel& f = NewModel("hero");
    AvatarManager m;
    auto a = m.CreateAvatar(f.handle(), 32, 32, 1, false);
    auto b = m.CreateAvatar(NewModel("other").handle(), 32, 32, 1, false);
    ASSERT_TRUE(a && a->FullAvatarCam);
    // Both objects are noted beforehand, because the avatar lets go of its own references when it
    // is destroyed.
    engine::GameObject* atlasObj = a->mAtlasGameObject.get();
    engine::GameObject* camObj = a->FullAvatarCam->gameObject();
    // Counted while both avatars hold their textures, so the rise by exactly one below means that
    // this avatar's texture went back to the pool and the other's did not.
    const std::size_t idle = engine::RenderTexture::IdleTemporaryCount();

    m.DestroyAvatar(a.get());
    EXPECT_EQ(m.mAvatarList.size(), 1u);
    EXPECT_FALSE(m.mPositionPool[0]);
    EXPECT_TRUE(m.mPositionPool[1]);
    EXPECT_TRUE(atlasObj->IsDestroyed());
    EXPECT_TRUE(camObj->IsDestroyed());
    EXPECT_EQ(engine::RenderTexture::IdleTemporaryCount(), idle + 1);
    EXPECT_FALSE(a->FullAvatarMat);
    EXPECT_EQ(a->mEntity, nullptr);
    EXPECT_EQ(f.obj->layer(), kAvatarLayer) << "the model stays parked";
    EXPECT_EQ(f.obj->transform()->position(), (Vector3{-600, -800, 0}));

    // The avatar is no longer in the list, but the test's shared pointer keeps it alive, so the
    // call is valid. Releasing a second time would show as another idle texture, or as a slot or
    // list entry taken from the other avatar.
    m.DestroyAvatar(a.get());
    EXPECT_EQ(m.mAvatarList.size(), 1u);
    EXPECT_TRUE(m.mPositionPool[1]);
    EXPECT_EQ(engine::RenderTexture::IdleTemporaryCount(), idle + 1);

    // Through the avatar itself: the singleton's list and slot.
    auto s = AvatarManager::GetInstance()->CreateAvatar(NewModel("solo").handle(), 16, 16, 1, false);
    ASSERT_TRUE(s);
    const int slot = s->positionIndex;
    // Destroy takes no manager, it goes to the singleton. That is why this avatar is made through
    // GetInstance and not by the local manager.
    s->Destroy(true);
    EXPECT_FALSE(AvatarManager::GetInstance()->mPositionPool[slot]);
    EXPECT_TRUE(std::none_of(AvatarManager::GetInstance()->mAvatarList.begin(),
                             AvatarManager::GetInstance()->mAvatarList.end(), [&](const auto& x) { return x == s; }));
}

TEST_F(AvatarTest, SingleColourSwapsTheAtlasShaderOnlyWhenTheAtlasHasAMaterial) {
    AvatarManager m;
    auto a = m.CreateAvatar(NewModel("m").handle(), 16, 16, 1, false);
    ASSERT_TRUE(a && a->mAvatarAtlas);
    a->set_ShowSingleColor(true);  // no material: stored only
    EXPECT_TRUE(a->mShowSingleColor);
    // The atlas starts without a material, so the flag was stored above with nothing to recolour.
    // From here on each call also swaps the shader, in both directions.
    a->mAvatarAtlas->set_spriteMaterial(NewMaterial());
    a->set_ShowSingleColor(true);
    EXPECT_EQ(a->mAvatarAtlas->spriteMaterial()->shader()->name(), "Unlit/Transparent Colored Single Color");
    a->set_ShowSingleColor(false);
    EXPECT_EQ(a->mAvatarAtlas->spriteMaterial()->shader()->name(), "Unlit/Transparent Colored");
}

TEST_F(AvatarTest, AMirrorCameraDrawsWithCullingInvertedAndPutsTheSwitchBack) {
    auto device = std::make_unique<engine::RecordingDevice>();
    // The device is handed over to the renderer on the next line, so this plain pointer is the
    // only way to read the recording. It is good until the current device is replaced at the end.
    engine::RecordingDevice* rec = device.get();
    engine::RenderDevice::SetCurrent(std::move(device));
    loop.SetRenderStep([this] { engine::Graphics::Render(loop.framesRun()); });
    auto* plainObj = engine::GameObject::Create("plain");
    auto* plain = plainObj->AddComponent<engine::CameraComponent>();
    plain->depth = 1;
    auto* mirrorObj = engine::GameObject::Create("mirror");
    // The lower depth draws first, so the mirror is cams[0] and the plain camera comes after it.
    // In that order a switch left inverted would show on the plain camera.
    mirrorObj->AddComponent<engine::CameraComponent>()->depth = 0;
    mirrorObj->AddComponent<wc::AvatarReflectionCamHelper>();
    // Both starting values are needed. A helper that simply set the switch to false afterwards
    // would pass the first round and fail the second.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "inverted before" : "upright before");
        engine::Graphics::SetInvertCulling(before);
        Frame();
        const auto& cams = rec->lastFrame().cameras;
        ASSERT_EQ(cams.size(), 2u);
        EXPECT_TRUE(cams[0].invertCulling) << "the mirror draws first";
        EXPECT_EQ(cams[1].invertCulling, before);
        EXPECT_EQ(engine::Graphics::invertCulling(), before);
    }
    // Switched off, the helper leaves the camera alone.
    mirrorObj->GetComponent<wc::AvatarReflectionCamHelper>()->set_enabled(false);
    // Starts from upright, because the loop ended with the switch on. Any inversion seen now could
    // only come from the helper.
    engine::Graphics::SetInvertCulling(false);
    Frame();
    EXPECT_FALSE(rec->lastFrame().cameras.at(0).invertCulling);
    // The render step draws through the current device and captures this fixture, so it is removed
    // before the device is.
    loop.SetRenderStep(nullptr);
    engine::RenderDevice::SetCurrent(nullptr);
}

}  // namespace

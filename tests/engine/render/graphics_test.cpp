// What the frame loop's render step draws: registered cameras while they
// live, the scene's renderers and this frame's direct draws, once.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"

namespace {

using namespace engine;

// The mesh gets a single triangle because the test only looks at which items were drawn, not at
// their geometry.
std::shared_ptr<Mesh> Tri(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->set_name(name);
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->SetTriangles({0, 1, 2});
    return m;
}

class GraphicsFrame : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::DestroyAll();
        Graphics::Reset();
        // RenderDevice takes ownership of the device, so the raw pointer is kept before the move;
        // after it, `device` is empty and the test could no longer reach the recorded frames.
        auto device = std::make_unique<RecordingDevice>();
        recording = device.get();
        RenderDevice::SetCurrent(std::move(device));
    }
    void TearDown() override {
        RenderDevice::SetCurrent(nullptr);
        Graphics::Reset();
        Scene::DestroyAll();
        Scene::RunDestroys();
        Shader::ClearRegistry();
    }
    RecordingDevice* recording = nullptr;
};

TEST_F(GraphicsFrame, CamerasSceneAndDirectDraws) {
    auto shader = Shader::Create("Unlit/Transparent Colored", 3000);
    auto mat = std::make_shared<Material>(shader);
    GameObject* go = GameObject::Create("inScene");
    go->AddComponent<MeshFilter>()->mesh = Tri("sceneMesh");
    go->AddComponent<MeshRenderer>()->material = mat;
    auto cam = std::make_shared<Camera>();
    cam->name = "held";
    Graphics::AddCamera(cam);
    Graphics::AddCamera(cam);  // once only
    {
        // This shared pointer is the only owner the test creates and it ends with the block, so
        // the camera appears in the frame only if the registration itself kept it alive.
        auto gone = std::make_shared<Camera>();
        gone->name = "gone";
        Graphics::AddCamera(gone);
    }
    DrawItem direct;
    direct.mesh = Tri("directMesh");
    direct.material = mat;
    direct.name = "direct";
    Graphics::DrawMesh(direct);
    Graphics::Render(1);
    const RecordedFrame& f = recording->lastFrame();
    // One camera covers two rules at once: adding `cam` twice gives one entry, and the expired
    // camera gives none.
    ASSERT_EQ(f.cameras.size(), 1u);
    EXPECT_EQ(f.cameras[0].name, "held");
    EXPECT_EQ(f.cameras[0].width, Graphics::kDefaultScreenWidth);
    ASSERT_EQ(f.draws.size(), 2u);
    // Both items use queue 3000 through the same material, and the scene's renderer comes ahead of
    // the direct draw.
    EXPECT_EQ(f.draws[0].object, "inScene");
    EXPECT_EQ(f.draws[1].object, "direct");

    Graphics::Render(2);  // the direct draw was for one frame
    ASSERT_EQ(recording->lastFrame().draws.size(), 1u);
    // The test still holds `cam`, so the empty camera list after this comes from the removal and
    // not from the camera having expired.
    Graphics::RemoveCamera(cam.get());
    Graphics::Render(3);
    EXPECT_TRUE(recording->lastFrame().cameras.empty());
}

}  // namespace

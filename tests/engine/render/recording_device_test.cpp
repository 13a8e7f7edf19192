// The recording device's draw list for a small scene: two cameras, mesh
// renderers on scene objects and a clipped UI draw.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderers.h"
#include "engine/render/recording/RecordingDevice.h"

namespace {

using namespace engine;

// Each quad adds its own four vertices and six indices, with no sharing between quads, so the
// counts identify a mesh in the draw list. With three quads there are 12 vertices and 18 indices,
// and the last quad's indices start at b = 8.
std::shared_ptr<Mesh> Quads(const char* name, int quads) {
    auto m = std::make_shared<Mesh>();
    m->set_name(name);
    std::vector<std::int32_t> idx;
    for (int q = 0; q < quads; ++q) {
        for (int v = 0; v < 4; ++v) m->vertices.push_back({static_cast<float>(v), static_cast<float>(q), 0});
        int b = q * 4;
        idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    m->SetTriangles(idx);
    return m;
}

// A queue of -1 leaves the shader's queue in force, and another value overrides it for this
// material alone. The shader is shared between materials, so its own queue must not be changed
// here.
std::shared_ptr<Material> MakeMaterial(const char* name, std::shared_ptr<Shader> shader, int queue = -1) {
    auto m = std::make_shared<Material>(std::move(shader));
    m->set_name(name);
    m->set_renderQueue(queue);
    return m;
}

// Puts the mesh filter and the renderer on one object, which is what scene submission needs to
// produce a draw. The object is returned so that a test can switch it or its renderer off
// afterwards.
GameObject* Drawn(const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat, int layer,
                  int sortingOrder = 0) {
    GameObject* go = GameObject::Create(name);
    go->set_layer(layer);
    go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->material = std::move(mat);
    r->sortingOrder = sortingOrder;
    return go;
}

class RecordingScene : public ::testing::Test {
protected:
    void SetUp() override { Scene::DestroyAll(); }
    void TearDown() override {
        Scene::DestroyAll();
        Scene::RunDestroys();
        Shader::ClearRegistry();
    }
};

TEST_F(RecordingScene, DrawListOfASmallScene) {
    auto opaque = Shader::Create("Test/Opaque", 2000);
    auto ui = Shader::Create("Unlit/Transparent Colored", 3000);
    auto atlas = std::make_shared<Texture2D>(4, 4);
    atlas->set_name("atlas");
    auto ground = MakeMaterial("ground", opaque);
    auto widgets = MakeMaterial("widgets", ui);
    widgets->set_mainTexture(atlas);
    // Same shader as `widgets`, but the explicit 3010 places it after everything that stays at the
    // shader's 3000.
    auto overlay = MakeMaterial("overlay", ui, 3010);

    const int kUiLayer = 5;
    Drawn("Ground", Quads("ground_mesh", 2), ground, 0);
    // This object and "Off" cover the two ways to leave the scene's draw list: an inactive object
    // and a disabled renderer. Both share Ground's layer and material, so nothing else would keep
    // them out of the main camera's draws.
    GameObject* hidden = Drawn("Hidden", Quads("hidden_mesh", 1), ground, 0);
    hidden->SetActive(false);
    GameObject* off = Drawn("Off", Quads("off_mesh", 1), ground, 0);
    off->GetComponent<MeshRenderer>()->enabled = false;
    // Created before Back and Front but expected last, so creation order cannot pass for queue
    // order.
    Drawn("Overlay", Quads("overlay_mesh", 1), overlay, kUiLayer);
    // Back is created before Front yet has the higher sorting order, so the expected Front, Back
    // sequence can come only from sorting.
    Drawn("Back", Quads("back_mesh", 3), widgets, kUiLayer, 2);
    Drawn("Front", Quads("front_mesh", 1), widgets, kUiLayer, 1);

    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    // A panel's draw call, clipped by two nested panels, submitted directly.
    DrawItem panel;
    panel.mesh = Quads("panel_dc", 5);
    panel.material = widgets;
    panel.layer = kUiLayer;
    // The item's own queue wins over the 3000 of its material, which puts the panel between the
    // widgets and the overlay at 3010.
    panel.renderQueue = 3005;
    panel.clips = {ClipRect{{0, 0, 100, 50}, {4, 4}, 0}, ClipRect{{10, 0, 200, 80}, {0, 0}, 15}};
    panel.name = "Panel";
    queue.Submit(panel);

    Camera world;
    world.name = "Main Camera";
    world.depth = 0;
    // Only bit 0 is set, so this camera sees Ground on layer 0 and nothing on the UI layer; the UI
    // camera's mask is the reverse. Each item is therefore drawn by exactly one camera.
    world.cullingMask = 1u << 0;
    Camera uiCam;
    uiCam.name = "UI Camera";
    uiCam.depth = 1;
    uiCam.orthographic = true;
    uiCam.cullingMask = 1u << kUiLayer;
    Camera disabled;
    disabled.name = "Disabled";
    disabled.enabled = false;
    const Camera* cameras[] = {&uiCam, &disabled, &world};  // out of depth order on purpose

    RecordingDevice device;
    RenderFrame(device, 7, cameras, queue, 1440, 720);
    const RecordedFrame& f = device.lastFrame();
    EXPECT_EQ(f.frame, 7);
    ASSERT_EQ(f.cameras.size(), 2u);
    EXPECT_EQ(f.cameras[0].name, "Main Camera");
    EXPECT_EQ(f.cameras[1].name, "UI Camera");
    EXPECT_EQ(f.cameras[1].width, 1440);

    struct Want {
        const char* camera;
        const char* object;
        const char* material;
        int vertices;
        int queue;
    };
    // Rows are in the expected drawing order: camera depth first, then render queue, then sorting
    // order. The disabled camera contributes no row.
    const Want want[] = {
        {"Main Camera", "Ground", "ground", 8, 2000},
        {"UI Camera", "Front", "widgets", 4, 3000},  // same queue: sorting order decides
        {"UI Camera", "Back", "widgets", 12, 3000},
        {"UI Camera", "Panel", "widgets", 20, 3005},
        {"UI Camera", "Overlay", "overlay", 4, 3010},
    };
    // An assertion rather than an expectation, because the loop below indexes `f.draws` by the
    // size of `want` and would run past a shorter list.
    ASSERT_EQ(f.draws.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.draws[i].camera, want[i].camera);
        EXPECT_EQ(f.draws[i].object, want[i].object);
        EXPECT_EQ(f.draws[i].material, want[i].material);
        EXPECT_EQ(f.draws[i].vertexCount, want[i].vertices);
        // Each quad has four vertices and six indices, so Back's 12 vertices give 12 / 4 * 6 = 18
        // indices.
        EXPECT_EQ(f.draws[i].indexCount, want[i].vertices / 4 * 6);
        EXPECT_EQ(f.draws[i].renderQueue, want[i].queue);
    }
    EXPECT_EQ(f.draws[1].shader, "Unlit/Transparent Colored");
    EXPECT_EQ(f.draws[1].mainTexture, "atlas");
    // Row 3 is the panel. Both clip rectangles must arrive in order and unmerged, while scene
    // renderers such as Ground carry none.
    EXPECT_EQ(f.draws[3].clips, panel.clips);
    EXPECT_TRUE(f.draws[0].clips.empty());
    // Sums the five rows: 8 + 4 + 12 + 20 + 4 = 48, so the hidden and disabled meshes add nothing.
    EXPECT_EQ(f.totalVertices(), 48);
    EXPECT_EQ(device.framesRecorded(), 1);
}

TEST_F(RecordingScene, EachFrameStartsAFreshListAndTargetsAreNamed) {
    auto mat = MakeMaterial("m", Shader::Create("S"));
    Drawn("A", Quads("a", 1), mat, 0);
    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    Camera cam;
    cam.name = "RT Camera";
    cam.targetTexture = std::make_shared<RenderTexture>(256, 128, 16);
    cam.targetTexture->set_name("avatar_rt");
    const Camera* cameras[] = {&cam};
    RecordingDevice device;
    RenderFrame(device, 1, cameras, queue, 1440, 720);
    // The second frame gets an empty queue on the same device, so a draw left over from frame 1
    // would show up. The camera is still recorded although it draws nothing.
    RenderFrame(device, 2, cameras, RenderQueue{}, 1440, 720);
    EXPECT_EQ(device.lastFrame().frame, 2);
    EXPECT_TRUE(device.lastFrame().draws.empty());
    ASSERT_EQ(device.lastFrame().cameras.size(), 1u);
    // The width comes from the camera's target texture, 256, and not from the 1440 passed as the
    // screen width.
    EXPECT_EQ(device.lastFrame().cameras[0].width, 256);
    EXPECT_EQ(device.lastFrame().cameras[0].target, "avatar_rt");
}

TEST_F(RecordingScene, SubMeshesDrawOncePerSubMeshAndItemsWithoutMaterialAreSkipped) {
    auto mesh = Quads("two", 2);
    // Replaces the 12 indices made by Quads. The two sub-meshes get different lengths, 3 and 6, so
    // each draw can be matched to its own index list.
    mesh->SetTriangles({0, 1, 2}, 0);
    mesh->SetTriangles({4, 5, 6, 6, 7, 4}, 1);
    auto mat = MakeMaterial("m", Shader::Create("S"));
    Drawn("Two", mesh, mat, 0);
    RenderQueue queue;
    MeshRenderer::SubmitScene(queue);
    // Has a mesh but no material. The two draws expected below are the sub-meshes of "Two", so
    // this item must add no third one.
    DrawItem bare;
    bare.mesh = mesh;
    queue.Submit(bare);
    Camera cam;
    const Camera* cameras[] = {&cam};
    RecordingDevice device;
    RenderFrame(device, 0, cameras, queue, 10, 10);
    ASSERT_EQ(device.lastFrame().draws.size(), 2u);
    EXPECT_EQ(device.lastFrame().draws[0].indexCount, 3);
    EXPECT_EQ(device.lastFrame().draws[1].subMesh, 1);
    EXPECT_EQ(device.lastFrame().draws[1].indexCount, 6);
}

}  // namespace

// A skinned arm drawn offscreen by the OpenGL device: the skinned variant of
// a built-in program bends the mesh on the GPU the way the reference
// skinning does on the CPU, and the picture is kept.
#include <gtest/gtest.h>

#include "engine/render/Renderers.h"
#include "tests/engine/render/gl/GlFixture.h"

namespace {

using namespace engine;

bool Near(Color32 a, Color32 b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// An upright arm of two bones: the lower half on bone 0, the upper on bone
// 1 (which bends at y = 0), the seam shared.
std::shared_ptr<Mesh> Arm() {
    auto m = std::make_shared<Mesh>();
    m->set_name("arm");
    const Color32 c{240, 160, 40, 255};
    for (int row = 0; row < 5; ++row)
        for (int x : {-4, 4}) m->vertices.push_back({static_cast<float>(x), -24.0f + 12.0f * row, 0});
    m->colors32.assign(m->vertices.size(), c);
    std::vector<std::int32_t> idx;
    for (int row = 0; row < 4; ++row) {
        const int b = row * 2;
        idx.insert(idx.end(), {b, b + 1, b + 3, b + 3, b + 2, b});
    }
    m->SetTriangles(idx);
    for (std::size_t v = 0; v < m->vertices.size(); ++v) {
        BoneWeight w;
        const float y = m->vertices[v].y;
        if (y == 0) {
            w.boneIndex = {0, 1, 0, 0};
            w.weight = {0.5f, 0.5f, 0, 0};
        } else {
            w.boneIndex = {y < 0 ? 0 : 1, 0, 0, 0};
            w.weight = {1, 0, 0, 0};
        }
        m->boneWeights.push_back(w);
    }
    m->bindposes = {Matrix4x4::Identity(), Matrix4x4::Identity()};
    return m;
}

class SkinnedGlScene : public wctest::GlScene {};

TEST_F(SkinnedGlScene, TheGpuBendsTheArmAsTheReferenceDoes) {
    auto mesh = Arm();
    auto palette = std::make_shared<SkinPalette>();
    // Bone 1 turned by 90 degrees about the elbow (the origin): the upper arm
    // points to the left.
    palette->matrices = {Matrix4x4::Identity(),
                         Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, 0, 90), {1, 1, 1})};
    auto mat = wctest::MaterialOf("Unlit/Transparent Colored");

    RenderQueue q;
    auto item = wctest::Item(mesh, mat, "arm");
    item.skin = palette;
    q.Submit(item);
    auto camera = MakeCamera("main", {0.1f, 0.1f, 0.15f, 1});
    wctest::Image image = Render({camera.get()}, q);

    // The same mesh bent on the CPU and drawn rigidly.
    auto bent = std::make_shared<Mesh>(*mesh);
    SkinPositions(*mesh, *palette, bent->vertices);
    bent->boneWeights.clear();
    RenderQueue rq;
    rq.Submit(wctest::Item(bent, mat, "arm"));
    wctest::Image reference = Render({camera.get()}, rq);

    ASSERT_EQ(image.rgba.size(), reference.rgba.size());
    int differ = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) differ += !Near(image.At(x, y), reference.At(x, y), 24);
    EXPECT_LE(differ, 8);
    // The upper arm lies left of the elbow, nothing stands above it.
    EXPECT_TRUE(Near(image.At(32 - 18, 32), {240, 160, 40}));
    EXPECT_TRUE(Near(image.At(32, 32 - 18), {26, 26, 38}));
    EXPECT_TRUE(Near(image.At(32, 32 + 18), {240, 160, 40}));
    ExpectMatches(image, "skinned_arm");
}

}  // namespace

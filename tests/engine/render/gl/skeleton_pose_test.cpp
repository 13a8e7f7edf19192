// A fixed skeleton pose drawn offscreen by the skeleton program and compared
// with a stored picture: premultiplied vertex colours over a straight
// texture, an additive slot, a tinted and faded multiply colour.
#include <gtest/gtest.h>

#include "engine/render/BuiltinShaders.h"
#include "engine/skeletal/MeshGenerator.h"
#include "tests/engine/render/gl/GlFixture.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

namespace {

using namespace engine;

class SkeletonPoseScene : public wctest::GlScene {
protected:
    // The default pose, each sub-mesh through its own copy of its material.
    wctest::Image Draw(skeletal::Skeleton& sk, const skeletal::MeshSettings& settings, float tintBlack) {
        sk.UpdateWorldTransform();
        auto mesh = std::make_shared<Mesh>();
        std::vector<std::shared_ptr<Material>> mats;
        skeletal::MeshGenerator().Generate(sk, settings, *mesh, mats);
        RenderQueue q;
        for (std::size_t i = 0; i < mats.size(); ++i) {
            auto copy = std::make_shared<Material>(*mats[i]);
            copy->SetFloat("_TintBlack", tintBlack);
            auto item = wctest::Item(mesh, copy, "skeleton");
            item.subMesh = static_cast<int>(i);
            q.Submit(std::move(item));
        }
        auto camera = MakeCamera("main", {0, 0, 0, 1});
        return Render({camera.get()}, q);
    }
};

TEST_F(SkeletonPoseScene, FixedPoseMatchesItsPicture) {
    RegisterBuiltinShaders();
    auto data = skeltest::MakeSkeleton();
    // Frames 0..2 of the atlas: orange, sky blue and green quarters.
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tex->SetPixel32(x, y, x < 2 && y < 2 ? Color32{240, 140, 40, 255}
                                  : x >= 2 && y < 2 ? Color32{80, 160, 240, 255}
                                                    : Color32{60, 200, 90, 200});
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    data->texture = tex;
    // Bigger, so the pose fills the picture.
    for (auto& b : data->bones) b.x *= 2;
    for (auto& entry : data->skins[0].entries) {
        auto& a = entry.attachment;
        a.width *= 6, a.height *= 6;
        for (auto& v : a.vertices) v = {v.x * 14, v.y * 14};
    }
    skeletal::Skeleton sk(data);
    sk.x = -22;
    sk.bones()[1].rotation = 30;
    sk.bones()[2].rotation = 60;
    sk.slots()[0].color = {1, 1, 1, 0.6f};
    sk.UpdateWorldTransform();
    auto mesh = std::make_shared<Mesh>();
    std::vector<std::shared_ptr<Material>> mats;
    skeletal::MeshGenerator().Generate(sk, {}, *mesh, mats);
    ASSERT_EQ(mats.size(), 3u);
    RenderQueue q;
    for (std::size_t i = 0; i < mats.size(); ++i) {
        auto copy = std::make_shared<Material>(*mats[i]);
        if (i == 2) copy->SetColor("_MulColor", {1, 0.5f, 0.5f, 0.8f});
        auto item = wctest::Item(mesh, copy, "skeleton");
        item.subMesh = static_cast<int>(i);
        q.Submit(std::move(item));
    }
    auto camera = MakeCamera("main", {0.1f, 0.1f, 0.15f, 1});
    auto image = Render({camera.get()}, q);
    ExpectMatches(image, "skeleton_pose");
}

// Tinting black, the texture's dark parts take the slot's dark colour: the
// body's orange (blue 40 of 255) turns towards blue where the body is drawn,
// and nowhere without the switch or with a black dark colour.
TEST_F(SkeletonPoseScene, TintBlackLiftsTheDarkPartsTowardsTheDarkColour) {
    RegisterBuiltinShaders();
    auto data = skeltest::MakeSkeleton();
    auto tex = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex->SetPixel32(x, y, Color32{240, 140, 40, 255});
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    data->texture = tex;
    for (auto& entry : data->skins[0].entries) entry.attachment.width *= 6, entry.attachment.height *= 6;
    data->slots[0].dark = {0, 0, 1, 1};
    skeletal::Skeleton sk(data);
    sk.slots()[1].attachment = sk.slots()[2].attachment = nullptr;  // the body alone
    skeletal::MeshSettings tint;
    tint.tintBlack = true;
    auto blueish = [](const wctest::Image& im) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < im.rgba.size(); i += 4)
            if (im.rgba[i + 2] > 200 && im.rgba[i] > 200) ++n;
        return n;
    };
    auto orange = [](const wctest::Image& im) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < im.rgba.size(); i += 4)
            if (im.rgba[i] > 200 && im.rgba[i + 2] < 60) ++n;
        return n;
    };
    const wctest::Image plain = Draw(sk, {}, 0);
    const wctest::Image tinted = Draw(sk, tint, 1);
    ASSERT_GT(orange(plain), 100);
    EXPECT_EQ(blueish(plain), 0);
    EXPECT_EQ(blueish(tinted), orange(plain)) << "every body pixel took the dark colour's blue";
    EXPECT_EQ(orange(tinted), 0);
    data->slots[0].dark = {0, 0, 0, 1};
    skeletal::Skeleton black(data);
    black.slots()[1].attachment = black.slots()[2].attachment = nullptr;
    EXPECT_EQ(orange(Draw(black, tint, 1)), orange(plain)) << "a black dark colour changes nothing";
}

}  // namespace

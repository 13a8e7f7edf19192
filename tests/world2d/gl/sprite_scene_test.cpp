// Two sprite groups and a floating text on a fixed clock, drawn by the
// OpenGL device offscreen and compared with a stored picture: the groups'
// instanced draws with their frames, flashes and turns, and the text's
// glyphs and tint, after the image effects.
#include "engine/render/gl/GlDevice.h"
#include "tests/engine/render/gl/GlFixture.h"
#include "tests/world2d/SpriteFixture.h"

namespace w2dtest {
namespace {

constexpr int kSize = 64;

// A row of solid texels, one frame each ("NAME_model" is the name a group
// takes its main texture by).
std::shared_ptr<engine::Texture2D> Strip(const std::string& name, const std::vector<engine::Color32>& texels) {
    auto t = std::make_shared<engine::Texture2D>(static_cast<int>(texels.size()), 1);
    t->set_name(name);
    t->filterMode = engine::FilterMode::Point;
    for (std::size_t i = 0; i < texels.size(); ++i) t->SetPixel32(static_cast<int>(i), 0, texels[i]);
    t->Apply();
    return t;
}

// Frames of equal width over the whole strip, one animation per name.
std::shared_ptr<engine::FrameInfo> StripAtlas(int frames, std::vector<std::string> names,
                                              std::vector<engine::FrameInfo::Animation> animations) {
    auto f = std::make_shared<engine::FrameInfo>("strip");
    for (int i = 0; i < frames; ++i) {
        f->frames.push_back({static_cast<float>(i) / static_cast<float>(frames), 0, 1.0f / static_cast<float>(frames), 1});
        f->padding.push_back({1, 1, 0, 0});
    }
    f->names = std::move(names);
    f->animationList = std::move(animations);
    return f;
}

class SpriteScene : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        engine::gl::GlDeviceOptions o;
        o.width = kSize;
        o.height = kSize;
        std::string error;
        auto gl = engine::gl::CreateGlDevice(o, error);
        ASSERT_TRUE(gl) << "no offscreen OpenGL device: " << error;
        engine::RenderDevice::SetCurrent(std::move(gl));
        camera->orthographic = true;
        camera->orthographicSize = kSize / 2.0f;
        camera->nearClipPlane = -100;
        camera->farClipPlane = 100;
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
        camera->Sync();
    }
    wctest::Image Shot() {
        engine::Graphics::Render(++frame_);
        wctest::Image image;
        EXPECT_TRUE(engine::RenderDevice::Current()->ReadScreen(image.rgba, image.width, image.height));
        return image;
    }
    std::int64_t frame_ = 0;
};

TEST_F(SpriteScene, TwoGroupsAndAFloatingTextMatchTheStoredPicture) {
    // Group a: red, green, blue, yellow frames; "walk" steps through them.
    auto a = RenderObjGroup::New(wc::GameClient::MakeQuadMesh(),
                                 std::make_shared<engine::Material>(engine::Shader::Find("Z/Instancing/SpriteGroup")));
    a->Name = "scene_a";
    a->ParseSequenceInfo({Strip("scene_a_model", {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}})},
                         {StripAtlas(4, {"idle", "walk"}, {{0, 0, {1, 1}}, {0, 3, {1, 1}}})}, "scene_a");
    a->set_EnableProp(true);
    // Group b: magenta and cyan, one sprite turned, one mirrored and tall.
    auto b = RenderObjGroup::New(wc::GameClient::MakeQuadMesh(),
                                 std::make_shared<engine::Material>(engine::Shader::Find("Z/Instancing/SpriteGroup")));
    b->Name = "scene_b";
    b->ParseSequenceInfo({Strip("scene_b_model", {{255, 0, 255, 255}, {0, 255, 255, 255}})},
                         {StripAtlas(2, {"m", "c"}, {{0, 0, {1, 1}}, {1, 1, {1, 2}}})}, "scene_b");
    // a: three sprites in a row at y 16, the middle one walking two frames
    // on, the right one flashed white at full strength.
    Batch(*a, "{5, 3, 1, 10, -20, 16,  3, 2, 10, 0, 16,  3, 3, 10, 20, 16,  0, 2, 'walk', true, 1, 0,"
              "  2, 3, 1, 1, 1, 1, 10, 1}");
    Batch(*b, "{5, 3, 1, 10, -16, -4,  3, 2, 6, 16, -4,  0, 1, 'm', true, 1, 0,  6, 1, 45,  0, 2, 'c', true, 1, 0}");
    Batch(*b, "{1, 8, 2, -1}");
    auto text = FlashText::New();
    text->InitRes("digits", nullptr);
    auto glyphs = StripAtlas(2, {"one", "two"}, {{0, 0, {8, 10}}, {1, 1, {8, 10}}});
    text->ParseSequenceInfo({Strip("digits", {{255, 255, 255, 255}, {128, 128, 128, 255}})}, {glyphs}, "digits");
    engine::AnimationCurve flat{{{0, 0}, {1, 0}}}, one{{{0, 1}, {1, 1}}};
    ASSERT_TRUE(text->AddText("onetwoone", {1, 0.8f, 0.2f, 1}, {0, -22}, 10, nullptr, &flat, &one, &one));
    for (int i = 0; i < 2; ++i) {
        Frame(0.1f);
        text->Update();
    }
    wctest::ExpectPictureMatches(Shot(), "sprite_groups");
}

}  // namespace
}  // namespace w2dtest

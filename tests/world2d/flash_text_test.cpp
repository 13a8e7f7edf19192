// Floating text: the layout of glyph keys with margins, the curves, the
// instanced draws after the image effects, the removal of finished texts
// and the mends of the text's faults.
#include "tests/world2d/SpriteFixture.h"

namespace w2dtest {
namespace {

class FlashTextTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        text = FlashText::New();
        text->InitRes("glyphs", nullptr);
        // Glyph "abc" 10 wide, "def" 20 wide, "ghi" 10 wide with a y offset.
        auto atlas = std::make_shared<engine::FrameInfo>("glyphs");
        atlas->names = {"abc", "def", "ghi"};
        atlas->frames = {{0, 0, 0.1f, 1}, {0.1f, 0, 0.2f, 1}, {0.3f, 0, 0.1f, 1}};
        atlas->padding = {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 3}};
        atlas->animationList = {{0, 0, {10, 12}}, {1, 1, {20, 12}}, {2, 2, {10, 12}}};
        text->ParseSequenceInfo({}, {atlas}, "glyphs");
    }
    bool Add(const std::string& s, float duration = 1, engine::Vector2 pos = {0, 0}) {
        return text->AddText(s, {1, 1, 1, 1}, pos, duration, nullptr, &flat, &one, &one);
    }
    std::vector<float> CentresOf(std::size_t first, std::size_t count) const {
        std::vector<float> out;
        for (std::size_t i = first; i < first + count; ++i) out.push_back(text->Characters()[i].pos.x);
        return out;
    }

    std::shared_ptr<FlashText> text;
    engine::AnimationCurve flat{{{0, 0}, {1, 0}}};
    engine::AnimationCurve one{{{0, 1}, {1, 1}}};
};

TEST_F(FlashTextTest, TextsAreCentredOnTheirOrigin) {
    struct Case {
        const char* text;
        float margin;  // of "abc"
        std::vector<float> centres;
    };
    for (const Case& c : {Case{"abcdef", 0, {-10, 5}}, Case{"abcdef", 2, {-10, 7}}, Case{"abcd", 0, {0}},
                          Case{"abcxyzdef", 0, {-10, 5}}}) {
        FlashText::ClearAll();
        text->SetCharMargin("abc", c.margin);
        ASSERT_TRUE(Add(c.text));
        EXPECT_EQ(CentresOf(0, c.centres.size()), c.centres) << c.text << " margin " << c.margin;
        EXPECT_EQ(text->Characters().size(), c.centres.size()) << c.text;
    }
}

TEST_F(FlashTextTest, CurvesMoveScaleAndFadeTheText) {
    engine::AnimationCurve rise{{{0, 0}, {1, 10}}}, grow{{{0, 1}, {1, 3}}}, fade{{{0, 1}, {1, 0}}};
    rise.keys[0].outTangent = rise.keys[1].inTangent = 10;
    grow.keys[0].outTangent = grow.keys[1].inTangent = 2;
    fade.keys[0].outTangent = fade.keys[1].inTangent = -1;
    ASSERT_TRUE(text->AddText("ghi", {1, 0, 0, 1}, {100, 50}, 2, nullptr, &rise, &grow, &fade));
    RenderObj::frameTimeOverride = 0.5f;
    text->Update();
    const engine::Matrix4x4& m = text->Matrices()[0];
    EXPECT_NEAR(m.At(0, 3), 100, 1e-4f);
    EXPECT_NEAR(m.At(1, 3), 50 + 5 + 3 * 2, 1e-4f);  // rise 5, the glyph's y offset 3 scaled by 2
    EXPECT_NEAR(m.At(0, 0), 10 * 2, 1e-4f);
    EXPECT_NEAR(m.At(2, 3), -5, 1e-6f);  // offsetZ
}

TEST_F(FlashTextTest, DrawsAfterTheImageEffectsInBatchesOf128) {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "abc";
    ASSERT_TRUE(Add(s));
    ASSERT_TRUE(Add(s));
    text->Update();
    text->Draw();
    EXPECT_EQ(DrawSizes(*text->Buffer()), (std::vector<int>{128, 2}));
    for (const auto& d : text->Buffer()->draws()) {
        EXPECT_EQ(d.name, "FlashText");
        ASSERT_TRUE(d.instanceVectors);
        EXPECT_EQ(d.instanceVectors->size(), 2u);  // "uvs" and "colors"
    }
    const auto& attached = camera->renderCamera()->commandBuffers();
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].first, engine::CameraEvent::AfterImageEffects);
}

TEST_F(FlashTextTest, FinishedTextsLeaveAndTheRestKeepTheirGlyphs) {
    ASSERT_TRUE(Add("abc", 0.15f));
    ASSERT_TRUE(Add("defghi", 10));
    RenderObj::frameTimeOverride = 0.1f;
    text->Update();
    text->Update();  // the first text ends here and keeps its last look
    EXPECT_EQ(text->TextCount(), 2u);
    text->Draw();
    EXPECT_EQ(text->TextCount(), 1u);
    ASSERT_EQ(text->Characters().size(), 2u);
    // The draw of the same frame already shows the moved glyphs.
    const auto& d = text->Buffer()->draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].instances->size(), 2u);
    const auto& uvs = d[0].instanceVectors->front().second;
    std::vector<float> xs{uvs[0].x, uvs[1].x};
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0.1f, 0.3f}));
}

TEST_F(FlashTextTest, RefusedAndIgnoredInput) {
    // A missing required curve: one line, nothing added.
    EXPECT_FALSE(text->AddText("abc", {1, 1, 1, 1}, {0, 0}, 1, nullptr, nullptr, &one, &one));
    EXPECT_EQ(Count("FlashText.AddText needs the y, scale and alpha curves"), 1);
    EXPECT_EQ(text->TextCount(), 0u);
    // A key length below 1 does not hang the layout.
    FlashText::MapCharLen = 0;
    ASSERT_TRUE(Add("abcdef"));
    EXPECT_EQ(text->Characters().size(), 2u);
    FlashText::MapCharLen = 3;
    // Beyond the most texts shown, texts are dropped until one has left.
    FlashText::ClearAll();
    FlashText::MaxTextCount = 3;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Add("abc", 0.05f));
    EXPECT_FALSE(Add("abc"));
    text->Update();
    text->Draw();
    EXPECT_TRUE(Add("abc"));
}

TEST(FlashTextAlone, DrawsNothingBeforeInitResAndLaysOutNothingWithoutAnAtlas) {
    auto t = FlashText::New();
    engine::AnimationCurve c{{{0, 1}}};
    ASSERT_TRUE(t->AddText("abc", {1, 1, 1, 1}, {0, 0}, 1, nullptr, &c, &c, &c));
    EXPECT_TRUE(t->Characters().empty());
    t->Update();
    t->Draw();
    EXPECT_EQ(t->Buffer(), nullptr);
    t->Dispose(false);
    EXPECT_EQ(FlashText::Existing(), nullptr);
}

}  // namespace
}  // namespace w2dtest

// Letter tweens on a label's filled quads: start times and durations per
// order, the default properties leaving letters in place, letters without
// time, the colour cycle and its zero duration, the seeded shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/ui/toolkit/LabelFixture.h"
#include "ui/toolkit/TweenLetters.h"
#include "ui/toolkit/UILabel.h"

namespace uitest {
namespace {

using wc::TweenLetters;
using Order = TweenLetters::AnimationLetterOrder;

// Calls OnPostFill directly on hand-made quads, so the results depend on neither a font nor the
// label's own geometry.
class LetterTest : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        wc::UITweener::ResetStatics();
        // A fixed seed makes the random order the same in every run, whichever tests ran before.
        wc::LetterRandom().seed(7);
        // Four characters, matching the four quads that Quads makes by default.
        label = NewLabel(u"abcd");
    }
    // The tweeners' static state is reset on both sides of a test, so none leaks into the next
    // one.
    void TearDown() override {
        wc::UITweener::ResetStatics();
        LabelTest::TearDown();
    }
    // Four letters of 10 x 10 side by side, white and opaque.
    void Quads(int letters = 4) {
        // OnPostFill changes the buffers in place, so they are rebuilt from scratch before each
        // fill.
        verts.Clear();
        uvs.Clear();
        cols.Clear();
        for (int k = 0; k < letters; ++k) {
            // Letter k owns vertices 4k to 4k + 3, beginning with its bottom left corner at (20k,
            // 0).
            const float x = 20.0f * static_cast<float>(k);
            for (engine::Vector3 v : {engine::Vector3{x, 0, 0}, engine::Vector3{x, 10, 0}, engine::Vector3{x + 10, 10, 0},
                                      engine::Vector3{x + 10, 0, 0}}) {
                verts.Add(v);
                uvs.Add(engine::Vector2{0, 0});
                cols.Add(engine::Color32{255, 255, 255, 255});
            }
        }
    }
    // pos and alpha describe where a letter starts from; it ends at its filled place, opaque. The
    // defaults make both ends the same.
    TweenLetters* Begin(Order order, float duration = 1, float overlap = 0.5f, engine::Vector3 pos = {},
                        float alpha = 1) {
        return TweenLetters::BeginTween(label->gameObject(), duration, wc::TweenType::Linear,
                                        wc::UITweener::Style::Once, order, overlap, false, {0.25f, 0.75f}, {0, 0},
                                        pos, {0, 0, 0}, {1, 1, 1}, alpha);
    }

    wc::UILabel* label = nullptr;
    wc::BetterListVector3 verts;
    wc::BetterListVector2 uvs;
    wc::BetterListColor32 cols;
};

// Four durations that overlap by half span 4 - 3 * 0.5 = 2.5 durations. These fill the whole time
// of 1, so each lasts 0.4 and starts 0.2 after the one before; the last runs from 0.6 to 1.
TEST_F(LetterTest, FourLettersStartOneFifthApartForPointFourEach) {
    struct Case {
        Order order;
        std::vector<int> expectedOrder;
    } cases[] = {{Order::Forward, {0, 1, 2, 3}}, {Order::Reverse, {3, 2, 1, 0}}};
    for (const Case& c : cases) {
        TweenLetters* t = Begin(c.order);
        Quads();
        t->OnPostFill(label, 0, verts, uvs, cols);
        EXPECT_EQ(t->letterOrder(), c.expectedOrder);
        for (int i = 0; i < 4; ++i) {
            // letterOrder lists letters by their turn, while letters() is indexed by place in the
            // text: in reverse, letter 3 has start 0.
            const auto& l = t->letters()[static_cast<std::size_t>(c.expectedOrder[static_cast<std::size_t>(i)])];
            EXPECT_NEAR(l.start, 0.2f * static_cast<float>(i), 1e-6f) << i;
            EXPECT_NEAR(l.duration, 0.4f, 1e-6f) << i;
        }
    }
    TweenLetters* t = Begin(Order::Random);
    Quads();
    t->OnPostFill(label, 0, verts, uvs, cols);
    // Sorted on a copy, since only the presence of each letter once is required, not a particular
    // order.
    std::vector<int> sorted = t->letterOrder();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));  // a shuffle of all four
}

TEST_F(LetterTest, DefaultPropertiesLeaveLettersInPlaceButOpaque) {
    TweenLetters* t = Begin(Order::Forward);
    Quads();
    // An alpha other than 255 shows that the tween sets the alpha and does not multiply it.
    for (int i = 0; i < cols.size; ++i) cols.buffer[i].a = 90;
    // A copy, because the fill overwrites the vertices it would be compared with.
    const std::vector<engine::Vector3> before(verts.buffer, verts.buffer + verts.size);
    t->OnPostFill(label, 0, verts, uvs, cols);
    for (int i = 0; i < verts.size; ++i) {
        EXPECT_NEAR(verts.buffer[i].x, before[static_cast<std::size_t>(i)].x, 1e-4f);
        EXPECT_NEAR(verts.buffer[i].y, before[static_cast<std::size_t>(i)].y, 1e-4f);
        EXPECT_EQ(cols.buffer[i].a, 255);
    }
}

// Letter 0 is at 0.3 / 0.4 = 0.75, so y is -50 * 0.25 = -12.5 and alpha 0.75 * 255, rounded to
// 191. Letter 1 is at (0.3 - 0.2) / 0.4 = 0.25.
TEST_F(LetterTest, LettersMoveInFromTheirOffsetOneAfterAnother) {
    TweenLetters* t = Begin(Order::Forward, 1, 0.5f, {0, -50, 0}, 0);
    t->set_tweenFactor(0.3f);  // letter 0 three quarters in, letter 1 a quarter, 2 and 3 not yet
    Quads();
    t->OnPostFill(label, 0, verts, uvs, cols);
    const float expected[4] = {-12.5f, -37.5f, -50, -50};
    const int alpha[4] = {191, 64, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // The first corner had y 0, so its new y is the offset itself.
        EXPECT_NEAR(verts.buffer[4 * k].y, expected[k], 1e-3f) << k;
        EXPECT_EQ(cols.buffer[4 * k].a, alpha[k]) << k;
    }
}

// Dividing a time of zero by a duration of zero would give NaN. Such letters count as finished
// instead: no offset and full alpha, although they start from -50 and 0.
TEST_F(LetterTest, LettersWithoutTimeAreInPlaceAndNeverNaN) {
    TweenLetters* t = Begin(Order::Forward, 0, 0.5f, {0, -50, 0}, 0);  // no duration at all
    Quads();
    t->OnPostFill(label, 0, verts, uvs, cols);
    for (int i = 0; i < verts.size; ++i) {
        ASSERT_FALSE(std::isnan(verts.buffer[i].y)) << i;
        EXPECT_EQ(cols.buffer[i].a, 255) << i;
    }
    EXPECT_NEAR(verts.buffer[0].y, 0, 1e-4f);
}

// The tween replaces red, green and blue but leaves the alpha that the fill gave; 77 makes that
// visible.
TEST_F(LetterTest, ColourLettersCycleAndAZeroDurationShowsTheFirstColour) {
    using CO = wc::TweenColorLetters::AnimationLetterOrder;
    const std::vector<engine::Color> colours = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    auto* c = wc::TweenColorLetters::BeginColorTween(label->gameObject(), 0, CO::Forward, colours);
    Quads();
    for (int i = 0; i < cols.size; ++i) cols.buffer[i].a = 77;
    c->OnPostFill(label, 0, verts, uvs, cols);
    for (int i = 0; i < cols.size; ++i) {
        EXPECT_EQ(cols.buffer[i].r, 255) << i;
        EXPECT_EQ(cols.buffer[i].b, 0) << i;
        EXPECT_EQ(cols.buffer[i].a, 77) << i;  // alpha is kept
    }
    // With a duration the letters start a quarter cycle apart: at the start
    // letter 0 shows red; a quarter cycle later it blends to blue.
    c = wc::TweenColorLetters::BeginColorTween(label->gameObject(), 4, CO::Forward, colours);
    Quads();
    c->OnPostFill(label, 0, verts, uvs, cols);
    EXPECT_EQ(cols.buffer[0].r, 255);
    clock.Advance(2);
    // The first fill has already coloured the quads, so they are made white again for the second.
    Quads();
    c->OnPostFill(label, 0, verts, uvs, cols);
    // Two of four seconds is half way from red to blue, 127.5 in each channel; the tolerance of 1
    // accepts rounding either way.
    EXPECT_NEAR(cols.buffer[0].r, 128, 1);  // half way (the real-time clock is single precision)
    EXPECT_NEAR(cols.buffer[0].b, 128, 1);
}

}  // namespace
}  // namespace uitest

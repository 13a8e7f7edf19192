// The frame-animated sprite on the test clock: a step only when the time
// since the last one exceeds the interval, looping or stopping on the last
// frame, the frame list rules of AddSprite, and frame effects.
#include <gtest/gtest.h>

#include "tests/ui/ext/RichFixture.h"

namespace {

using uitest::RichTest;
using wc::UIExFrameASprite;

class FrameSpriteTest : public RichTest {
protected:
    // The sprite shown after each of n frames of dt seconds.
    std::vector<std::string> Play(UIExFrameASprite* sp, int n, double dt) {
        std::vector<std::string> shown;
        for (int i = 0; i < n; ++i) {
            Frame(dt);
            shown.push_back(sp->spriteName());
        }
        return shown;
    }
};

TEST_F(FrameSpriteTest, FramesStepWhenTheIntervalIsExceeded) {
    UIExFrameASprite* sp = UIExFrameASprite::Create("f", panel->gameObject(), "icons", "s1");
    sp->AddSprite("s2");
    sp->AddSprite("s3");
    EXPECT_EQ(sp->mSprites, (std::vector<std::string>{"s1", "s2", "s3"}));
    sp->SetIntervalSec(0.1f);
    Frame(0.01);  // started
    // Exactly the interval is not enough: every second frame of 0.1 s steps.
    EXPECT_EQ(Play(sp, 6, 0.1), (std::vector<std::string>{"s1", "s2", "s2", "s3", "s3", "s1"}));
    EXPECT_EQ(Play(sp, 3, 0.11), (std::vector<std::string>{"s2", "s3", "s1"}));

    sp->set_playStyle(UIExFrameASprite::PlayStyle::Once);
    EXPECT_EQ(Play(sp, 4, 0.11), (std::vector<std::string>{"s2", "s3", "s3", "s3"}));
    EXPECT_TRUE(sp->mStopPlaying);
    // Writing the style resumes.
    sp->set_playStyle(UIExFrameASprite::PlayStyle::Loop);
    EXPECT_EQ(Play(sp, 1, 0.11), (std::vector<std::string>{"s1"}));
    sp->set_playStyle(UIExFrameASprite::PlayStyle::None);
    EXPECT_EQ(Play(sp, 2, 0.5), (std::vector<std::string>{"s1", "s1"}));
}

TEST_F(FrameSpriteTest, FewerThanTwoFramesNeverChangeTheSprite) {
    UIExFrameASprite* sp = UIExFrameASprite::Create("f", panel->gameObject(), "icons", "");
    sp->AddSprite("s2");  // nothing shown: the added name becomes the shown sprite
    EXPECT_EQ(sp->spriteName(), "s2");
    EXPECT_EQ(sp->mSprites, (std::vector<std::string>{"s2"}));
    EXPECT_EQ(Play(sp, 4, 1.0), (std::vector<std::string>(4, "s2")));
    EXPECT_EQ(UIExFrameASprite::Create("f", nullptr, "icons", "s1"), nullptr);
}

TEST_F(FrameSpriteTest, FrameEffectsAskForFrameEffectAtlases) {
    UIExFrameASprite* sp = UIExFrameASprite::CreateFrameEffect("boom", panel->gameObject(), "icons", 3);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->gameObject()->name(), "boom");
    EXPECT_EQ(sp->mSprites, (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_FLOAT_EQ(sp->mIntervalSec, 0.15f);
    // The first frame starts it; then 0.15 s is exceeded every second 0.1 s frame.
    EXPECT_EQ(Play(sp, 7, 0.1), (std::vector<std::string>{"001", "001", "002", "002", "003", "003", "001"}));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().name, "icons");
    EXPECT_TRUE(requests.back().frameEffect);
    EXPECT_EQ(sp->atlas(), atlas);
    // Sized to its frame when the atlas arrived.
    EXPECT_EQ(sp->width(), 8);
}

}  // namespace

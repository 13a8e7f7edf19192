// Positional sounds: under "Sound3dRoot", fully positional, looping for
// interval 0 and repeating after length + interval otherwise, silenced by
// CleanAll3DSound, and a new root after a scene change.
#include "tests/sound/SoundFixture.h"

#include "sound/Audio3D.h"

namespace soundtest {
namespace {

// Positional requests go in through Play3DSound, frames are run by the fixture, and the outcome is
// read in two places: the objects under the root and the null device's play record. Between them
// the tests follow one sound through its whole life: the request, the bundle load, the play or
// repeated plays, and the clean-up. A sound can be cleaned up while its load is still under way,
// so one case holds the bundle back and lets it finish afterwards.
class Audio3DTest : public SoundTest {};

TEST_F(Audio3DTest, LoopsWhenTheIntervalIsZero) {
    // Positional sounds come from "sound/" whatever the sound folder says.
    wc::Util::sound_path = "elsewhere";
    AddSound("river", 1);
    // No interval is passed, so the default applies. The position makes a 3-4-5 triangle with the
    // origin, which gives the gain checked below: 1 - (5 - 2) / (20 - 2), about 0.833.
    Sound().Play3DSound("river", {3, 4, 0}, 20, 2);
    Run(4);
    engine::GameObject* root = engine::GameObject::Find("Sound3dRoot");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->transform()->childCount(), 1);
    engine::GameObject* go = root->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(go->name(), "river");
    auto* source = go->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->spatialBlend(), 1);
    EXPECT_EQ(source->rolloffMode(), engine::AudioRolloffMode::Linear);
    EXPECT_FLOAT_EQ(source->dopplerLevel(), 0);
    EXPECT_FLOAT_EQ(source->maxDistance(), 20);
    EXPECT_FLOAT_EQ(source->minDistance(), 2);
    auto plays = Plays("river");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].spatial);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].position.x, 3);
    EXPECT_FLOAT_EQ(plays[0].position.y, 4);
    // The listener is at the origin: 5 units away, linear between 2 and 20.
    EXPECT_NEAR(plays[0].value, 1 - 3.0f / 18.0f, 1e-4);
    // Five seconds pass, five times the clip's length. A looping voice stays a single play event,
    // whereas a sound restarted by a timer would have added more.
    Run(50, 0.1);
    EXPECT_EQ(Plays("river").size(), 1u);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(Audio3DTest, RepeatsAfterLengthPlusInterval) {
    AddSound("bell", 1);
    Sound().Play3DSound("bell", {0, 0, 0}, 20, 2, 2);
    std::vector<double> starts;
    std::size_t seen = 0;
    for (int i = 0; i < 200; ++i) {  // 10 s in 0.05 s frames
        Run(1, 0.05);
        auto plays = Plays("bell");
        // The record only grows here, so a larger count means a start during this frame. The time
        // is therefore exact to one 0.05 s frame.
        if (plays.size() > seen) {
            seen = plays.size();
            starts.push_back(engine::Time::timeAsDouble());
        }
    }
    ASSERT_GE(starts.size(), 3u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // One second of clip plus two of interval makes 3 s. The upper bound leaves room for four
        // frames of 0.05 s, the lower one for rounding in the summed times.
        EXPECT_GE(starts[i] - starts[i - 1], 3.0 - 1e-6) << i;
        EXPECT_LE(starts[i] - starts[i - 1], 3.2) << i;
    }
    EXPECT_FALSE(Plays("bell")[0].loop);
}

TEST_F(Audio3DTest, CleanAllSilencesEverySoundAndASceneChangeMakesANewRoot) {
    AddSound("river", 1);
    AddSound("bell", 1);
    Sound().Play3DSound("river", {1, 0, 0}, 20, 2);
    Sound().Play3DSound("bell", {2, 0, 0}, 20, 2, 1);
    Run(6);
    ASSERT_EQ(Null().mixer().voicesInUse(), 2);
    engine::GameObject* root = Sound().audio3DRoot();
    ASSERT_NE(root, nullptr);
    Sound().CleanAll3DSound();
    EXPECT_EQ(root->transform()->childCount(), 0);
    EXPECT_EQ(Null().mixer().voicesInUse(), 0);
    EXPECT_EQ(Sound().audio3DRoot(), root);

    // Ids are compared because a new object could be given the address of the old one.
    const auto oldId = root->GetInstanceID();
    engine::Scene::Load("next");
    EXPECT_EQ(Sound().audio3DRoot(), nullptr);
    Sound().Play3DSound("river", {1, 0, 0}, 20, 2);
    ASSERT_NE(Sound().audio3DRoot(), nullptr);
    EXPECT_NE(Sound().audio3DRoot()->GetInstanceID(), oldId);
    EXPECT_NE(engine::GameObject::Find("Sound"), nullptr);
    Run(4);
    EXPECT_EQ(Null().mixer().voicesInUse(), 1);
}

TEST_F(Audio3DTest, ASoundDestroyedBeforeItsBundleArrivesIsLeftAlone) {
    std::string url = AddSound("river", 1);
    // The name must be in the held set before the request, as the fixture decides when a load
    // starts whether to park it.
    held.insert(url);
    Sound().Play3DSound("river", {}, 20, 2);
    // These frames let the load start; Release fails if nothing is pending for the url.
    Run(2);
    Sound().CleanAll3DSound();
    Release(url);
    Run(6);
    EXPECT_TRUE(Plays().empty());
    EXPECT_FALSE(BatchManager::instance().HasWorkInFlight());
}

}  // namespace
}  // namespace soundtest

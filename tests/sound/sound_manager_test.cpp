// The sound manager on the null device: channels, the request parameters of
// each request, the clip cache and its batches, the music table, temporary
// music sources, switches, the scene-change clean-up and bad input.
#include "tests/sound/SoundFixture.h"

#include "engine/core/Debug.h"
#include "scene/SceneHooks.h"
#include "tests/support/LogCapture.h"

namespace soundtest {
namespace {

using engine::AudioClipLoadType;
using engine::AudioDataLoadState;

// These tests call the manager as a game would and then step the frame loop by hand, because a
// request for an uncached clip passes through a bundle load, a batch completion and a decoding
// step before it is heard. Results are read from the channels and music sources, from the device's
// record and from captured log lines. Many cases first warm the cache, clear the record and only
// then make the request under test, so that the counts cover that request alone. Others hold a
// bundle back to act while its load is under way.
class SoundManagerTest : public SoundTest {};

TEST_F(SoundManagerTest, ObjectsAreMadeOnceAndKeptAcrossSceneChanges) {
    // Called for its effect: the first access creates the manager and its objects, which then have
    // to survive the scene load.
    Sound();
    engine::Scene::Load("next");
    for (const char* path : {"Sound", "Sound/BackgroundMusic", "Sound/NormalSound", "Sound/TempBGMusic0",
                             "Sound/TempBGMusic1"})
        EXPECT_NE(engine::GameObject::Find(path), nullptr) << path;
    EXPECT_EQ(engine::GameObject::Find("NormalSound")->GetComponents<engine::AudioSource>().size(), 10u);
    EXPECT_NE(engine::GameObject::Find("Sound")->GetComponent<engine::AudioListener>(), nullptr);
    EXPECT_TRUE(Sound().backgroundSource()->loop());
    EXPECT_FALSE(Sound().channel(0)->loop());
}

TEST_F(SoundManagerTest, TenChannelsBusyThenTheEleventhSoundIsRefused) {
    AddSound("hit");
    Sound().SetSoundVolume(0.5f);
    // This first play only warms the cache. The four frames cover the load, its completion and the
    // decoding, and stopping channel 0 afterwards leaves all ten channels free.
    Sound().PlaySound("hit", false, 1, 0);
    Run(4);
    ASSERT_EQ(Sound().CachedClip("hit")->loadState(), AudioDataLoadState::Loaded);
    Sound().StopSound(0);
    Null().ClearRecord();
    wctest::LogCapture log;
    // A volume outside 0..1 takes the sound volume; cached clips play at once.
    for (int i = 0; i < 10; ++i) Sound().PlaySound("hit", true, 2.0f, -1);
    auto plays = Plays("hit");
    ASSERT_EQ(plays.size(), 10u);
    for (auto& e : plays) EXPECT_FLOAT_EQ(e.value, 0.5f);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(Sound().channel(i)->isPlaying()) << i;
    // The ten sounds loop, so no channel can become free by itself before this request.
    Sound().PlaySound("hit", true, 2.0f, -1);
    EXPECT_EQ(Plays("hit").size(), 10u);
    EXPECT_EQ(log.Count("[Key-Path] In soundManager.PlaySound can't get a valid source, audioname = hit"), 1u);
    // A fixed channel is taken even while busy.
    Sound().PlaySound("hit", false, 0.25f, 4);
    // Ten from the loop above plus this one; the refused request left no play event.
    EXPECT_EQ(Plays("hit").size(), 11u);
    EXPECT_FLOAT_EQ(Sound().channel(4)->volume(), 0.25f);
}

TEST_F(SoundManagerTest, SwitchSoundOffLeavesNoChannel) {
    AddSound("hit");
    Sound().PlaySound("hit", false, 1, 2);
    Run(3);
    ASSERT_TRUE(Sound().channel(2)->isPlaying());
    Sound().SwitchSound(false);
    EXPECT_FALSE(Sound().channel(2)->isPlaying());
    EXPECT_EQ(Sound().channel(2)->clip(), nullptr);
    wctest::LogCapture log;
    Null().ClearRecord();
    // With sound off, both ways of choosing a channel have to fail: the free choice (-1) and a
    // fixed number.
    Sound().PlaySound("hit", false, 1, -1);
    Sound().PlaySound("hit", false, 1, 3);
    EXPECT_TRUE(Plays().empty());
    EXPECT_TRUE(log.Has("can't get a valid source, audioname = hit"));
    Sound().SwitchSound(true);
    // No frame is run before the check: the clip stayed in the cache while sound was off, so it
    // plays within the call.
    Sound().PlaySound("hit", false, 1, -1);
    EXPECT_EQ(Plays("hit").size(), 1u);
}

TEST_F(SoundManagerTest, TwoEarlyRequestsOfOneNameEachKeepTheirOwnChannelAndSettings) {
    std::string url = AddSound("boom");
    held.insert(url);
    // The two requests differ in channel, loop, volume and pitch. If settings were stored by name,
    // the later request would overwrite the earlier and channel 3 would also show 0.3 and 1.5.
    Sound().PlaySound("boom", false, 0.8f, 3, 1.0f);
    Sound().PlaySound("boom", true, 0.3f, 5, 1.5f);
    Run(2);
    EXPECT_TRUE(Plays().empty());
    Release(url);
    Run(6);
    auto* three = Sound().channel(3);
    auto* five = Sound().channel(5);
    EXPECT_EQ(ClipOn(three), "boom");
    EXPECT_EQ(ClipOn(five), "boom");
    EXPECT_TRUE(three->isPlaying());
    EXPECT_TRUE(five->isPlaying());
    EXPECT_FALSE(three->loop());
    EXPECT_FLOAT_EQ(three->volume(), 0.8f);
    EXPECT_FLOAT_EQ(three->pitch(), 1.0f);
    EXPECT_TRUE(five->loop());
    EXPECT_FLOAT_EQ(five->volume(), 0.3f);
    EXPECT_FLOAT_EQ(five->pitch(), 1.5f);
    EXPECT_EQ(Plays("boom").size(), 2u);
    EXPECT_NE(Plays("boom")[0].voice, Plays("boom")[1].voice);
}

TEST_F(SoundManagerTest, CachedClipStillLoadingIsNotPlayedThenPlaysAtOnce) {
    AddSound("hit");
    Sound().PlaySound("hit", false, 1, 0);
    // Load, then completion in the late update: the clip is cached, its
    // samples are decoded at the next device step.
    for (int i = 0; i < 6 && !Sound().CachedClip("hit"); ++i) Run(1);
    ASSERT_NE(Sound().CachedClip("hit"), nullptr);
    ASSERT_EQ(Sound().CachedClip("hit")->loadState(), AudioDataLoadState::Loading);
    wctest::LogCapture log;
    // This request is dropped, not queued: after the next frame the record holds one play, that of
    // channel 0, and channel 1 needs a new request.
    Sound().PlaySound("hit", false, 1, 1);
    EXPECT_TRUE(log.Has("[Key-Path] In soundManager.PlaySound the clip state is still loading, audioname = hit, "
                        "can't play in cache."));
    EXPECT_EQ(ClipOn(Sound().channel(1)), "");
    Run(1);
    EXPECT_EQ(Plays("hit").size(), 1u);  // channel 0, once the samples were there
    Sound().PlaySound("hit", false, 1, 1);
    EXPECT_EQ(Plays("hit").size(), 2u);
    // Three requests, one bundle load: the second and third found the clip in the cache.
    EXPECT_EQ(loads.started.size(), 1u);
}

TEST_F(SoundManagerTest, IsSoundPlayingFollowsTheClip) {
    AddSound("blip", 0.25f);
    Sound().PlaySound("blip", false, 1, -1);
    // A request still waiting for its bundle does not count as playing.
    EXPECT_FALSE(Sound().IsSoundPlaying("blip"));
    Run(4);
    EXPECT_TRUE(Sound().IsSoundPlaying("blip"));
    EXPECT_FALSE(Sound().IsSoundPlaying("other"));
    // Twenty frames of 0.02 s are 0.4 s, longer than the 0.25 s clip, so it runs out by itself.
    Run(20, 0.02);
    EXPECT_FALSE(Sound().IsSoundPlaying("blip"));
}

TEST_F(SoundManagerTest, BatchesOfDecodedClipsAreReleasedStreamedOnesKeptUntilTheCacheClears) {
    // No unload delay, so that a released batch loses its loader within the twelve frames run
    // below.
    tuning.BundleDelayUnLoadFrame = 0;
    std::string decoded = AddSound("hit");
    std::string streamed = AddSound("wind", 1, AudioClipLoadType::Streaming);
    Sound().PlaySound("hit", false, 1, 0);
    Sound().PlaySound("wind", false, 1, 1);
    Run(12);
    EXPECT_EQ(Sound().cachedClipCount(), 2u);
    // The two clips differ only in load type, and that decides whether the batch is kept. The
    // loader lookups below confirm it on the batch service's side: the decoded clip's loader is
    // gone, the streamed one's is still there.
    EXPECT_FALSE(Sound().IsBatchKept("hit"));
    EXPECT_TRUE(Sound().IsBatchKept("wind"));
    EXPECT_EQ(BatchManager::instance().FindLoader(decoded), nullptr);
    ASSERT_NE(BatchManager::instance().FindLoader(streamed), nullptr);
    // The cached clip still plays without its bundle.
    Null().ClearRecord();
    Sound().PlaySound("hit", false, 1, 2);
    EXPECT_EQ(Plays("hit").size(), 1u);

    // Clearing the cache gives up the kept batch too, and the streamed bundle's loader goes in the
    // frames that follow.
    Sound().ClearSoundCache();
    Run(12);
    EXPECT_EQ(Sound().cachedClipCount(), 0u);
    EXPECT_EQ(Sound().keptBatchCount(), 0u);
    EXPECT_EQ(BatchManager::instance().FindLoader(streamed), nullptr);
}

TEST_F(SoundManagerTest, MusicTable) {
    AddSound("town", 2);
    AddSound("field", 2);
    auto* music = Sound().backgroundSource();
    Sound().PlayBGMusic("town", true, 0.7f);
    Run(4);
    ASSERT_EQ(ClipOn(music), "town");
    ASSERT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 0.7f);
    EXPECT_FALSE(Sound().musicRequestInFlight());

    // Same name while playing: nothing at all.
    const auto started = loads.started.size();
    Null().ClearRecord();
    // The whole record has to stay empty and no load may start, so a restart of the same music
    // would fail here as well as a second request.
    Sound().PlayBGMusic("town", true, -1);
    Run(3);
    EXPECT_TRUE(Null().record().empty());
    EXPECT_EQ(loads.started.size(), started);

    // Same name while paused: plays again; the pause flag stays.
    Sound().PauseBGMusic();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(Sound().isBgMusicPause());
    // The paused source still has its clip, so the music plays within the call, with no frame in
    // between. Unlike ResumeBGMusic, this leaves the pause flag set.
    Sound().PlayBGMusic("town", true, -1);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(Sound().isBgMusicPause());

    // Another name: the old clip is unloaded, the new one requested.
    auto town = music->clip();
    Sound().PlayBGMusic("field", true, -1);
    EXPECT_EQ(town->loadState(), AudioDataLoadState::Unloaded);
    EXPECT_EQ(music->clip(), nullptr);
    // The current name changes with the request, while the source is still empty; the clip follows
    // only after some frames.
    EXPECT_EQ(Sound().curBgMusicName(), "field");
    Run(4);
    EXPECT_EQ(ClipOn(music), "field");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);  // -1: the music volume
}

TEST_F(SoundManagerTest, RepeatedRequestWhileUnderWayIsNotSentTwice) {
    std::string url = AddSound("town");
    held.insert(url);
    Sound().PlayBGMusic("town", true, 1);
    Sound().PlayBGMusic("town", true, 1);
    Run(2);
    // A batch may be in either list at this point, so the two sizes are added: one batch in total
    // means the second request made none.
    EXPECT_EQ(BatchManager::instance().openBatches().size() + BatchManager::instance().finishedBatches().size(), 1u);
    Release(url);
    Run(4);
    EXPECT_EQ(Plays("town").size(), 1u);
}

TEST_F(SoundManagerTest, SwitchMusicOffAndOnBringsTheMusicBack) {
    AddSound("town", 2);
    auto* music = Sound().backgroundSource();
    Sound().PlayBGMusic("town", true, 1);
    Run(4);
    ASSERT_TRUE(music->isPlaying());
    Sound().SwitchMusic(false);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->clip(), nullptr);
    // Nobody asks for the music by name here. Switching off took the clip but not the remembered
    // name, and switching on starts that music again.
    Sound().SwitchMusic(true);
    Run(4);
    EXPECT_EQ(ClipOn(music), "town");
    EXPECT_TRUE(music->isPlaying());

    // After the scene change took the clip, resuming loads it again.
    Sound().ClearSoundCache();
    EXPECT_EQ(music->clip(), nullptr);
    EXPECT_EQ(Sound().curBgMusicName(), "town");
    // The source has no clip left to resume, so the call has to go by the current name, which the
    // clean-up kept.
    Sound().ResumeBGMusic();
    Run(4);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(SoundManagerTest, PauseAndResumeGoOnWhereTheMusicWas) {
    AddSound("town", 2);
    auto* music = Sound().backgroundSource();
    Sound().PlayBGMusic("town", true, 1);
    Run(4);
    Sound().PauseBGMusic();
    Run(3);
    // The record is cleared after the pause, so a play event from here on would mean that the
    // music had started over.
    Null().ClearRecord();
    Sound().ResumeBGMusic();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(Sound().isBgMusicPause());
    EXPECT_TRUE(Plays().empty());  // the same voice goes on
    Sound().StopBGMusic();
    EXPECT_FALSE(music->isPlaying());
}

// Music changes while the previous music's clip is still loading: the music
// source is stopped and the music that arrives plays on a temporary source;
// with every temporary source busy a new one is made.
TEST_F(SoundManagerTest, ChangesWhileLoadingGoToTemporarySourcesThenTheCacheClearKeepsTwo) {
    // Four pieces fill the places in turn: the music source, the two temporary sources made at the
    // start, and one that has to be created.
    for (const char* n : {"m1", "m2", "m3", "m4"}) AddSound(n, 2);
    wctest::LogCapture log;
    auto* music = Sound().backgroundSource();
    // Each completion lands in a late update; the next request is made
    // before the device decoded the clip, so it is still loading.
    auto requestAndComplete = [&](const std::string& name) {
        // Frames stop as soon as the request is through, eight at most, so the clip has just been
        // set when the next request comes. The ASSERT at the end leaves only this lambda, not the
        // test.
        Sound().PlayBGMusic(name, true, 1);
        for (int i = 0; i < 8 && Sound().musicRequestInFlight(); ++i) {
            clock.Advance(0.016);
            loop.RunFrame();
            BatchManager::instance().OnLateUpdate();
        }
        ASSERT_FALSE(Sound().musicRequestInFlight()) << name;
    };
    // Completions come without a device step in between: hold the decoder.
    loop.SetInputStep([] {});
    requestAndComplete("m1");
    ASSERT_EQ(ClipOn(music), "m1");
    ASSERT_EQ(music->clip()->loadState(), AudioDataLoadState::Loading);
    // The music source still holds m1 in the loading state, so m2 moves to the first temporary
    // source.
    requestAndComplete("m2");
    auto temps = Sound().tempSources();
    ASSERT_EQ(temps.size(), 2u);
    EXPECT_EQ(ClipOn(temps[0]), "m2");
    // Now m2 is loading as well, so the first temporary source is passed over with a log line and
    // m3 takes the second.
    requestAndComplete("m3");
    EXPECT_TRUE(log.Has("[Key-Path] Temp AudioSource For Background Music Clip State Is Loading,Clip Name=m2"));
    temps = Sound().tempSources();
    EXPECT_EQ(ClipOn(temps[1]), "m3");
    // Both temporary sources hold loading clips, so a third is made. Names count from 0, hence
    // TempBGMusic2 beside a count of 3.
    requestAndComplete("m4");
    temps = Sound().tempSources();
    ASSERT_EQ(temps.size(), 3u);
    EXPECT_EQ(temps[2]->gameObject()->name(), "TempBGMusic2");
    EXPECT_EQ(ClipOn(temps[2]), "m4");
    EXPECT_TRUE(log.Has("[Key-Path] Create Temp AudioSource For Background Music,Temp Count=3"));

    // Decode everything, then the scene change: the two first sources with a
    // loaded clip stay (emptied), the third goes.
    engine::AudioClipData::Step();
    // The input step is still the empty one, so this frame does not move the device; the clips are
    // loaded because of the explicit step before it.
    Run(1);
    Sound().ClearSoundCache();
    temps = Sound().tempSources();
    ASSERT_EQ(temps.size(), 2u);
    EXPECT_EQ(temps[0]->gameObject()->name(), "TempBGMusic0");
    EXPECT_EQ(temps[1]->gameObject()->name(), "TempBGMusic1");
    EXPECT_EQ(temps[0]->clip(), nullptr);
    EXPECT_EQ(temps[1]->clip(), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Sound/TempBGMusic2"), nullptr);
}

TEST_F(SoundManagerTest, ClearSoundCacheIsTheSceneCleanupHook) {
    AddSound("hit");
    Sound().PlaySound("hit", false, 1, 0);
    Run(4);
    ASSERT_EQ(Sound().cachedClipCount(), 1u);
    // The hook is static and would outlive this test, so it is set here and emptied again right
    // after the call.
    wc::SceneHooks::clearSoundCache = [] { wc::soundManager::GetInstance().ClearSoundCache(); };
    wc::SceneHooks::ClearSoundCache();
    wc::SceneHooks::clearSoundCache = nullptr;
    EXPECT_EQ(Sound().cachedClipCount(), 0u);
    EXPECT_TRUE(Sound().channel(0)->isPlaying());  // channels playing a cached clip go on
}

TEST_F(SoundManagerTest, EmptyNamesWarn) {
    wctest::LogCapture log;
    Sound().PlaySound("", false, 1, -1);
    Sound().PlayBGMusic("", true, 1);
    Sound().Play3DSound("", {}, 10, 1);
    EXPECT_TRUE(log.Has("[Key-Path] In soundManager.PlaySound the param audioname shouldn't be empty or null"));
    EXPECT_TRUE(log.Has("[Key-Path] In soundManager.PlayBGMusic the param audioname shouldn't be empty or null"));
    EXPECT_TRUE(log.Has("[Key-Path] In soundManager.Play3DSound the param audioname shouldn't be empty or null"));
    // An empty name is turned away before anything is created: no positional root and no batch.
    EXPECT_EQ(Sound().audio3DRoot(), nullptr);
    EXPECT_FALSE(BatchManager::instance().HasWorkInFlight());
}

TEST_F(SoundManagerTest, NamesLeavingTheSoundFolderAreRefusedWithOneLine) {
    // The names climb out at the start, climb out after entering a folder, name a drive, name a
    // network host, and contain a null character. The last needs its length of 3, since the string
    // would otherwise end after "a".
    for (std::string name : {std::string("../secret"), std::string("a/../../b"), std::string("C:/x"),
                             std::string("\\\\host\\x"), std::string("a\0b", 3)}) {
        wctest::LogCapture log;
        Sound().PlaySound(name, false, 1, -1);
        Sound().PlayBGMusic(name, true, 1);
        Sound().Play3DSound(name, {}, 10, 1);
        // The capture is new for each name, so 3 means one line from each of the three entry
        // points.
        EXPECT_EQ(log.Count("Path refused, it leaves its root"), 3u) << name;
        EXPECT_FALSE(BatchManager::instance().HasWorkInFlight()) << name;
        EXPECT_FALSE(Sound().musicRequestInFlight());
    }
}

TEST_F(SoundManagerTest, BadBundlesPlayNothingAndSayWhy) {
    // Three different failures follow: a clip whose bytes are no audio, a bundle that lacks a clip
    // of the requested name, and a name with no bundle at all.
    AddFile("broken", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    std::string missingClip = wc::SoundBundlePath("sound", "renamed");
    Writable(missingClip, "x");
    bundles[missingClip] = ClipBundle(missingClip, "other", Tone(0.1f), AudioClipLoadType::DecompressOnLoad);
    wctest::LogCapture log;
    std::vector<std::string> engineErrors;
    auto receiver = engine::Debug::AddReceiver([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Error) engineErrors.push_back(text);
    });
    Sound().PlaySound("broken", false, 1, 0);
    Sound().PlaySound("renamed", false, 1, 1);
    Sound().PlaySound("absent", false, 1, 2);
    Run(10);
    // Only the undecodable clip is reported as an engine error. The renamed clip shows up as a log
    // line, checked below, and does not add to this count.
    ASSERT_EQ(engineErrors.size(), 1u);
    EXPECT_NE(engineErrors[0].find("broken"), std::string::npos) << engineErrors[0];
    EXPECT_TRUE(log.Has("load clip:renamed is null !"));
    EXPECT_TRUE(Plays().empty());
    EXPECT_FALSE(Sound().channel(0)->isPlaying());
    // Asking again loads the bundle again: silent again, one line again.
    Sound().PlaySound("broken", false, 1, 0);
    Run(6);
    EXPECT_TRUE(Plays().empty());
    // The list is not emptied between the requests, so two means one further error for the second
    // attempt.
    ASSERT_EQ(engineErrors.size(), 2u);
    EXPECT_NE(engineErrors[1].find("broken"), std::string::npos);
    engine::Debug::RemoveReceiver(receiver);
}

TEST_F(SoundManagerTest, ACompletionAfterTheManagerWentIsReleasedAndAFullTeardownStartsAfresh) {
    std::string url = AddSound("hit");
    held.insert(url);
    Sound().PlaySound("hit", false, 1, 0);
    Run(2);
    // The manager goes while its request is waiting for the bundle, so the completion arrives with
    // no instance to serve.
    wc::soundManager::DestroyInstance();
    Release(url);
    Run(6);
    EXPECT_TRUE(Plays().empty());
    // The late completion must not bring the manager back, as a plain GetInstance call in it
    // would.
    EXPECT_FALSE(wc::soundManager::HasInstance());
    EXPECT_FALSE(BatchManager::instance().HasWorkInFlight());

    Sound();
    // This destroys the scene objects but not the manager through DestroyInstance, so the next
    // access has to provide channels again.
    engine::Scene::DestroyAll();
    ASSERT_NE(Sound().channel(0), nullptr);
    EXPECT_NE(engine::GameObject::Find("Sound/NormalSound"), nullptr);
}

TEST_F(SoundManagerTest, HostMusicTakesALoadedClip) {
    auto clip = std::make_shared<engine::AudioClip>("update_bg", engine::ProbeWave(Tone(1)), Tone(1));
    // The typed empty pointer selects the overload that takes a clip. It must leave the source
    // empty and not disturb the request that follows.
    Sound().PlayBGMusic(std::shared_ptr<engine::AudioClip>(), true, 1);
    EXPECT_EQ(Sound().backgroundSource()->clip(), nullptr);
    Sound().PlayBGMusic(clip, true, 0.5f);
    Run(2);
    // The name comes from the clip itself, as no name was passed and no bundle was involved.
    EXPECT_EQ(Sound().curBgMusicName(), "update_bg");
    EXPECT_TRUE(Sound().backgroundSource()->isPlaying());
    ASSERT_EQ(Plays("update_bg").size(), 1u);
    EXPECT_TRUE(Plays("update_bg")[0].loop);
}

}  // namespace
}  // namespace soundtest

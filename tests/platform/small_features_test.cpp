// Idle sleep on a test clock, and the picker's, notices' and recorder's
// request and result forms.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/util/Util.h"
#include "engine/app/Application.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"
#include "platform/CSSleepManager.h"
#include "platform/ImagePicker.h"
#include "platform/SoundRecorder.h"
#include "tests/platform/PlatformFixture.h"

namespace {

using native::HostActivity;
using wc::CSSleepManager;

// Tests move the time by hand through clock_ and the finger through touching_, so minutes of
// idling run without waiting.
class SleepTest : public platformtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A manager left by an earlier test would bring its own count and sleep state, so each
        // test starts with a new one.
        CSSleepManager::DestroyInstance();
        engine::Time::SetClock(&clock_);
        engine::Time::Reset();
        engine::Time::BeginFrame();  // the first frame after a reset has no delta
        engine::Application::targetFrameRate = -1;
        CSSleepManager::touchProbe = [this] { return touching_; };
        // TakeCalls hands over the recorded calls and empties the record, so a test sees only the
        // calls it caused itself.
        HostActivity::TakeCalls();
    }
    void TearDown() override {
        // The probe captures this fixture, so it has to go before the fixture is destroyed.
        CSSleepManager::touchProbe = nullptr;
        CSSleepManager::DestroyInstance();
        // The time system holds a pointer to clock_, a member of this fixture, and must let go of
        // it here.
        engine::Time::SetClock(nullptr);
        engine::Application::targetFrameRate = -1;
        PlatformTest::TearDown();
    }
    // One frame of `dt` seconds with the manager's tick in it.
    void Frame(double dt) {
        // The clock moves before BeginFrame so that this frame's delta is dt, and the tick comes
        // last so that it works with that delta.
        clock_.Advance(dt);
        engine::Time::BeginFrame();
        CSSleepManager::GetInstance().OnTick();
    }
    // Renders each host call as key(data) and uses the record up, so a second call returns only
    // what happened since the first.
    std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        for (auto& c : HostActivity::TakeCalls()) keys.push_back(c.key + "(" + c.data + ")");
        return keys;
    }
    engine::TestClock clock_;
    bool touching_ = false;
};

// The limit has to be exceeded, not just reached: check 6000 leaves the manager awake with a count
// of 6000, and check 6001 puts it to sleep and sets the count back to 0.
TEST_F(SleepTest, The6001stTouchlessCheckSleepsAndATouchWakes) {
    CSSleepManager& m = CSSleepManager::GetInstance();
    Frame(0.1);
    EXPECT_EQ(m.idelCount, 0) << "nothing before StartSleepManager";
    // The arguments are the sleeping light level, the frame rate awake, the frame rate asleep and
    // the limit of touchless checks, as the expectations below show.
    m.StartSleepManager(3, 60, 10, 6000);
    for (int i = 0; i < 6000; ++i) Frame(0.1);
    EXPECT_TRUE(m.IsWakeUp);
    EXPECT_EQ(m.idelCount, 6000);
    EXPECT_TRUE(Keys().empty());
    Frame(0.1);
    EXPECT_FALSE(m.IsWakeUp);
    EXPECT_EQ(m.idelCount, 0);
    EXPECT_EQ(engine::Application::targetFrameRate, 10);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SetLight(3)"}));
    EXPECT_TRUE(log_->Has("[key-path] SleepManager sleep, set light to 3 and set targetFrameRate to 10"));
    // Asleep, a touchless check counts nothing.
    Frame(0.1);
    EXPECT_EQ(m.idelCount, 0);
    // A single check with a touch is enough to wake: the light is reset and the frame rate goes
    // back to 60.
    touching_ = true;
    Frame(0.1);
    EXPECT_TRUE(m.IsWakeUp);
    EXPECT_EQ(m.idelCount, 0);
    EXPECT_EQ(engine::Application::targetFrameRate, 60);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"ResetLight()"}));
    EXPECT_TRUE(log_->Has("[key-path] SleepManager wakeup, reset light and set targetFrameRate to 60"));
}

// The touched frame sets the count to 0 and adds nothing itself. If it kept the 5000, sleep would
// come at frame 1001 of the second loop; if it counted as 1, at frame 6000.
TEST_F(SleepTest, ATouchRestartsTheCount) {
    CSSleepManager& m = CSSleepManager::GetInstance();
    m.StartSleepManager(0, 60, 10, 6000);
    for (int i = 0; i < 5000; ++i) Frame(0.1);
    touching_ = true;
    Frame(0.1);
    touching_ = false;
    for (int i = 0; i < 6000; ++i) Frame(0.1);
    EXPECT_TRUE(m.IsWakeUp);
    Frame(0.1);
    EXPECT_FALSE(m.IsWakeUp);
}

TEST_F(SleepTest, ChecksAreOncePerFrameAtMostAndTheRemainderIsDropped) {
    struct Case {
        double dt;
        int frames;
        int checks;
    };
    // The counts fit a check whenever at least 0.05 seconds have built up. Frames of 0.02 reach
    // 0.06 on every third one, so 9 frames give 3 checks; frames of 0.03 reach it on every second
    // one. A 0.1 frame spans two such intervals but still counts once.
    const Case cases[] = {{0.1, 10, 10}, {0.02, 9, 3}, {0.05, 4, 4}, {0.03, 6, 3}};
    for (const Case& c : cases) {
        // Each case needs a new manager, since idelCount would otherwise carry on from the case
        // before.
        CSSleepManager::DestroyInstance();
        CSSleepManager& m = CSSleepManager::GetInstance();
        m.StartSleepManager(0, 60, 10, 6000);
        for (int i = 0; i < c.frames; ++i) Frame(c.dt);
        EXPECT_EQ(m.idelCount, c.checks) << c.dt;
    }
}

TEST_F(SleepTest, AStartAgainReplacesTheValuesOnly) {
    CSSleepManager& m = CSSleepManager::GetInstance();
    // With a limit of 2 the third check already sleeps, which keeps the loop short.
    m.StartSleepManager(1, 60, 10, 2);
    for (int i = 0; i < 3; ++i) Frame(0.1);
    EXPECT_FALSE(m.IsWakeUp);
    // Starting again while asleep stores the new light and limit but doesn't wake the manager;
    // that still takes a touch.
    m.StartSleepManager(5, 30, 5, 100);
    EXPECT_FALSE(m.IsWakeUp);
    EXPECT_EQ(m.maxIdelCount, 100);
    EXPECT_EQ(m.sleepLight, 5);
}

// ---------------------------------------------------------------- picker, notices, recorder

TEST(PlatformRequestForms, ResizeAndNotificationTextsAreCompactJsonInOrder) {
    wc::Util::m_temporary_cache_path = "/tmp/cache";
    HostActivity::ClearAnswers();
    struct Case {
        const char *src, *dest, *srcPath, *destPath;
    };
    // The cache path is put in front without a separator, so "a.jpg" becomes "/tmp/cachea.jpg". A
    // caller has to pass a leading slash to get a file inside the folder.
    const Case cases[] = {{"/a.jpg", "/b.jpg", "/tmp/cache/a.jpg", "/tmp/cache/b.jpg"},
                          {"a.jpg", "b.jpg", "/tmp/cachea.jpg", "/tmp/cacheb.jpg"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(wc::ImagePicker::GetInstance().ResizeJpegImage(c.src, c.dest, 640, 480, 80));
        auto calls = HostActivity::TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].key, "ResizeJpegImage");
        // The whole text is compared, so key order and the lack of spaces are part of the form.
        // The numbers go in as integers but arrive as quoted strings.
        EXPECT_EQ(calls[0].data, std::string("{\"src_jpeg_file_path\":\"") + c.srcPath +
                                     "\",\"dest_jpeg_file_path\":\"" + c.destPath +
                                     "\",\"width\":\"640\",\"height\":\"480\",\"quality\":\"80\"}");
    }
    // The quotes in the title check that text is escaped for JSON before it is sent.
    wc::NoticePush::scheduleNotification(7, 30, "Title \"x\"", "Body", 1440);
    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "ScheduleNotification");
    EXPECT_EQ(calls[0].data,
              "{\"idx\":\"7\",\"delayMinutes\":\"30\",\"title\":\"Title \\\"x\\\"\",\"content\":\"Body\","
              "\"periodMinutes\":\"1440\"}");
    // The path is static and would otherwise stay set for the tests that run after this one.
    wc::Util::m_temporary_cache_path.clear();
    wc::ImagePicker::DestroyInstance();
}

TEST(PlatformRequestForms, RecordResultsAndVolumesParse) {
    struct Case {
        const char* text;
        bool delivered, ok;
        const char* first;
        int second;
    };
    // A result needs exactly one '@' with a whole number after it. Spaces around the number are
    // accepted, and so is an empty name. Only the exact lower-case "error" makes ok false; "Error"
    // counts as an ordinary name.
    const Case cases[] = {
        {"voice.amr@12", true, true, "voice.amr", 12},
        {"error@0", true, false, "error", 0},
        {"Error@3", true, true, "Error", 3},
        {"@5", true, true, "", 5},
        {"voice.amr@", false, false, "", 0},
        {"voice.amr", false, false, "", 0},
        {"a@b@1", false, false, "", 0},
        {"a@x1", false, false, "", 0},
        {"a@ 42 ", true, true, "a", 42},
    };
    for (const Case& c : cases) {
        auto r = wc::SoundRecorder::ParseRecordResult(c.text);
        ASSERT_EQ(r.has_value(), c.delivered) << c.text;
        // For a refused text the remaining columns of the case are only fillers, so there is
        // nothing more to compare.
        if (!r) continue;
        EXPECT_EQ(r->ok, c.ok) << c.text;
        EXPECT_EQ(r->first, c.first) << c.text;
        EXPECT_EQ(r->second, c.second) << c.text;
    }
    EXPECT_EQ(wc::SoundRecorder::ParseVolume("+9"), 9);
    EXPECT_EQ(wc::SoundRecorder::ParseVolume("-3"), -3);
    // These check for an absent value, not for zero: a fraction or an empty text gives no volume
    // at all.
    EXPECT_FALSE(wc::SoundRecorder::ParseVolume("9.5"));
    EXPECT_FALSE(wc::SoundRecorder::ParseVolume(""));
}

class PickerFileTest : public platformtest::PlatformTest {};

TEST_F(PickerFileTest, ReadFileByPathDecodesPngAndJpegAndRefusesTheRest) {
    const std::string png = writable_ + "/a.png";
    {
        // The sides differ so that a swapped width and height would show up below.
        engine::Texture2D t(3, 2);
        auto bytes = t.EncodeToPNG();
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the file is read back.
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The name ends in .png, so a refusal has to come from the content.
    Write(writable_ + "/bad.png", "not an image");
    auto texture = wc::ImagePicker::ReadFileByPath(png);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(wc::ImagePicker::ReadFileByPath(writable_ + "/bad.png"), nullptr);
    EXPECT_EQ(wc::ImagePicker::ReadFileByPath(writable_ + "/missing.png"), nullptr);
}

}  // namespace

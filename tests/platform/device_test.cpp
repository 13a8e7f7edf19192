// Device facts, the game language, the saved preferences and the mini-game
// host bridge's defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/crypto/Md5.h"
#include "core/util/WebGL_Confing.h"
#include "engine/task/Task.h"
#include "platform/MiniGameHelper.h"
#include "platform/PlayerPrefs.h"
#include "platform/WDevice.h"
#include "resource/ResService.h"
#include "script/LuaScriptMgr.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/LogCapture.h"

namespace platformtest {
namespace {

using native::HostActivity;
using wc::WDevice;

// The first known model is kept even when the host later gives another answer, while an empty one
// from the web runtime is not kept.
TEST_F(PlatformTest, DeviceModelIsCachedOnceKnown) {
    HostActivity::SetAnswer(HostActivity::kDeviceModelKey, "Bench-7");
    EXPECT_EQ(WDevice::GetInstance().getDeviceModel(), "Bench-7");
    HostActivity::SetAnswer(HostActivity::kDeviceModelKey, "Other");
    EXPECT_EQ(WDevice::GetInstance().getDeviceModel(), "Bench-7") << "cached for the process";
    EXPECT_EQ(WDevice::GetInstance().getTargetPlatform(), 3);
    EXPECT_EQ(WDevice::GetInstance().getDeviceSystemInfo(), "android");

    // Drops the cached model; without this the web case below would still return "Bench-7".
    WDevice::ResetStatics();
    wc::WebGL_Confing::IsWebglRuntime = true;
    EXPECT_EQ(WDevice::GetInstance().getDeviceModel(), "") << "web runtime outside the editor";
    wc::WebGL_Confing::IsWebglRuntime = false;
    EXPECT_EQ(WDevice::GetInstance().getDeviceModel(), "Other") << "the empty web answer was not cached";
}

TEST_F(PlatformTest, GameLanguageCases) {
    struct Case {
        const char* what;
        std::string system;
        std::string scripts;  // run before asking
        std::string saved;    // saved preference, empty for none
        std::string language;
        std::string logged;
    };
    // The rows follow the order of choice: a saved language first, then the LanguageMapTable entry
    // for the system language, then default_language from the scripts, and last "en". A name the
    // client does not know, such as "Klingon", is looked up as Unknown, so the scripts can map
    // that case too.
    const std::vector<Case> cases = {
        {"mapped system language", "ChineseSimplified", "LanguageMapTable = { ChineseSimplified = 'zh' }", "", "zh",
         "systemLanguage = ChineseSimplified"},
        {"no map entry, the scripts' default", "Thai", "LanguageMapTable = { French = 'fr' } default_language = 'de'",
         "", "de", "get default language from lua, default language = de"},
        {"no map, no default", "Thai", "", "", "en", "set default language to en"},
        {"unknown system language name", "Klingon", "LanguageMapTable = { Unknown = 'xx' }", "", "xx",
         "systemLanguage = Unknown"},
        {"a saved language wins", "ChineseSimplified", "LanguageMapTable = { ChineseSimplified = 'zh' }", "fr", "fr",
         "Get player saved language = fr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one Lua state, so both globals are cleared first; otherwise the map or
        // default of an earlier row would decide this one.
        ASSERT_EQ(Run("LanguageMapTable = nil default_language = nil " + c.scripts), "");
        HostActivity::SetAnswer(HostActivity::kSystemLanguageKey, c.system);
        // Removes the preference a previous row may have saved, because a saved language would win
        // over everything the row sets up.
        wc::PlayerPrefs::DeleteAll();
        if (!c.saved.empty()) wc::PlayerPrefs::SetString(WDevice::GetLanguagePrefsKey(), c.saved);
        // WDevice is not reset between rows, so the language has to be worked out again on each
        // call and not kept from the row before.
        EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), c.language);
        EXPECT_TRUE(log_->Has(c.logged)) << log_->Text();
        if (c.saved.empty()) {
            EXPECT_FALSE(wc::PlayerPrefs::HasKey(WDevice::GetLanguagePrefsKey())) << "a found language is not saved";
        }
    }
    EXPECT_EQ(WDevice::GetLanguagePrefsKey(), "wclient_LocalLanguage");
}

TEST_F(PlatformTest, LoadingScriptRunsOnceAndItsFailureIsOnlyLogged) {
    // The script counts its own runs in loads, and its map gives a language that can only come
    // from having run.
    const std::string script = "loads = (loads or 0) + 1 LanguageMapTable = { English = 'en-GB' }";
    Write(writable_ + "/misc/loading.lua", script);
    HostActivity::SetAnswer(HostActivity::kSystemLanguageKey, "English");
    // A writable copy no update recorded does not run.
    wc::ResService& service = wc::ResService::GetInstance();
    service.CloseAllDB();
    // The file is there but was not run, so no map exists and the language falls to "en".
    EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), "en");
    EXPECT_TRUE(log_->Has("the writable copy of misc/loading.lua did not come through an update"));
    // The attempt is made once and remembered, so the statics are reset to let the script be tried
    // again.
    WDevice::ResetStatics();
    wc::Md5 md5;
    md5.Update(script.data(), script.size());
    // Records the path with the MD5 of exactly the bytes written above. This record is what allows
    // the writable copy to run.
    service.UpdateRes("/misc/loading.lua", 1, md5.Final());
    EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), "en-GB");
    // The second call gives the same language without running the script again, as loads staying
    // at 1 shows below.
    EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), "en-GB");
    EXPECT_EQ(Global("loads"), "1");
    EXPECT_EQ(log_->Count("Get Local Language :en-GB"), 1u);
    EXPECT_EQ(log_->Count("Read loading.lua error"), 1u) << "only the unrecorded copy's attempt";

    WDevice::ResetStatics();
    Write(writable_ + "/misc/loading.lua", "this is not lua");
    // The map from the earlier good run is still in the Lua state. Without clearing it the answer
    // would be "en-GB" and the failed load would not show.
    ASSERT_EQ(Run("LanguageMapTable = nil"), "");
    EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), "en");
    EXPECT_TRUE(log_->Has("[KeyPath] Read loading.lua error, reloading from streamingassets"));
}

TEST_F(PlatformTest, SavedLanguageAndPreferencesSurviveARestart) {
    WDevice::GetInstance().saveLanguage("fr");
    EXPECT_TRUE(log_->Has("Save Language To:fr"));
    wc::MiniGameHelper& helper = wc::MiniGameHelperInst::Inst();
    helper.SetInt("level", 42);
    helper.SetFloat("volume", 0.25f);
    // Quotes and a line break have to be escaped in the file and come back unchanged.
    helper.SetString("name", "Kim \"the\" Archer\n");
    helper.Save();
    // The temporary file next to the real one must be gone once the save is done.
    EXPECT_FALSE(std::filesystem::exists(wc::PlayerPrefs::FilePath() + ".tmp"));

    // Drops the values held in memory, so the reads below have to come from the file.
    wc::PlayerPrefs::Unload();  // as a new process
    HostActivity::SetAnswer(HostActivity::kSystemLanguageKey, "German");
    EXPECT_EQ(WDevice::GetInstance().getLocalLanguage(), "fr") << "regardless of the system language";
    EXPECT_EQ(helper.GetInt("level", 0), 42);
    EXPECT_FLOAT_EQ(helper.GetFloat("volume", 1), 0.25f);
    EXPECT_EQ(helper.GetString("name", ""), "Kim \"the\" Archer\n");
    EXPECT_EQ(helper.GetString("missing", "dflt"), "dflt");
    EXPECT_EQ(helper.GetInt("name", -1), -1) << "a value of another type reads as the default";
    // The deletion changes memory only, since no Save follows it. After the next Unload the key is
    // read from the file again.
    helper.DeleteKey("level");
    EXPECT_FALSE(helper.HasKey("level"));
    EXPECT_TRUE(helper.HasKey("volume"));

    wc::PlayerPrefs::Unload();
    EXPECT_TRUE(helper.HasKey("level")) << "a deletion not saved is lost with the process";
}

TEST_F(PlatformTest, PreferencesAreWrittenAtQuitOnlyWhenChangedSinceTheLastSave) {
    namespace fs = std::filesystem;
    const std::string file = wc::PlayerPrefs::FilePath();
    fs::remove(file);
    // With no file and nothing in memory the store starts empty, and the read below gives its
    // default.
    wc::PlayerPrefs::Unload();
    EXPECT_EQ(wc::PlayerPrefs::GetInt("x", 3), 3);
    // Having nothing to write counts as success, so the result alone does not tell whether a file
    // was written.
    EXPECT_TRUE(wc::PlayerPrefs::SaveIfChanged());
    EXPECT_FALSE(fs::exists(file)) << "reads alone write nothing";

    wc::PlayerPrefs::SetString("name", "Aria");  // stored, never saved by the game
    EXPECT_TRUE(wc::PlayerPrefs::SaveIfChanged());
    wc::PlayerPrefs::Unload();  // as a new process
    EXPECT_EQ(wc::PlayerPrefs::GetString("name", ""), "Aria");

    // The file is removed behind the store's back. That it is not created again shows that the
    // decision rests on changes to the values, not on whether the file exists.
    fs::remove(file);
    EXPECT_TRUE(wc::PlayerPrefs::SaveIfChanged());
    EXPECT_FALSE(fs::exists(file)) << "nothing changed since the file was read";
    // The name is still in memory although the file is gone, so deleting it is a real change and
    // has to be written.
    wc::PlayerPrefs::DeleteKey("name");
    EXPECT_TRUE(wc::PlayerPrefs::SaveIfChanged());
    wc::PlayerPrefs::Unload();
    EXPECT_FALSE(wc::PlayerPrefs::HasKey("name")) << "a deletion counts as a change";
}

TEST_F(PlatformTest, DamagedPreferencesAreRefusedWithOneError) {
    // The rows are an empty text, a missing closing brace, a foreign format name, version 2, an
    // int written as a string, an entry with two types, and 2^32 as an int. Parse refuses the
    // whole text for a number out of range, while loading a file drops just that key, as the next
    // test shows.
    const std::vector<std::string> damaged = {
        "",
        "{\"format\":\"wclient-player-prefs\",\"version\":1,\"values\":{\"a\":{\"int\":1}}",
        "{\"format\":\"other\",\"version\":1,\"values\":{}}",
        "{\"format\":\"wclient-player-prefs\",\"version\":2,\"values\":{}}",
        "{\"format\":\"wclient-player-prefs\",\"version\":1,\"values\":{\"a\":{\"int\":\"1\"}}}",
        "{\"format\":\"wclient-player-prefs\",\"version\":1,\"values\":{\"a\":{\"int\":1,\"float\":2}}}",
        "{\"format\":\"wclient-player-prefs\",\"version\":1,\"values\":{\"a\":{\"int\":4294967296}}}",
    };
    for (const auto& text : damaged) {
        std::string error;
        EXPECT_FALSE(wc::PlayerPrefs::Parse(text, error)) << text;
        // A refusal has to come with a reason.
        EXPECT_FALSE(error.empty()) << text;
    }
    // The text with the missing brace holds a = 1. Getting the default 7 shows that nothing is
    // salvaged from a damaged file.
    Write(wc::PlayerPrefs::FilePath(), damaged[1]);
    wc::PlayerPrefs::Unload();
    EXPECT_EQ(wc::PlayerPrefs::GetInt("a", 7), 7);
    // The second read must not load and complain again, so the error count stays at one.
    EXPECT_EQ(wc::PlayerPrefs::GetInt("a", 7), 7);
    EXPECT_EQ(log_->Count("are damaged"), 1u);
}

// A number the store cannot hold costs its own key only: the other keys
// load, one line names it, and the next save writes numbers only, which the
// start after reads without a complaint.
TEST_F(PlatformTest, AnOutOfRangeNumberIsRefusedForItsKeyAlone) {
    struct Case {
        const char* value;
        const char* reason;
    };
    // 1e300 and -1e39 are beyond the float limit of about 3.4e38. The ints are 2^64-1, which still
    // fits an unsigned 64-bit number, 2^70, which does not, and one below the smallest 32-bit int.
    const Case cases[] = {
        {R"({"float":1e300})", "float out of range"},
        {R"({"float":-1e39})", "float out of range"},
        {R"({"int":18446744073709551615})", "int out of range"},
        {R"({"int":1180591620717411303424})", "int out of range"},
        {R"({"int":-2147483649})", "int out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string file = wc::PlayerPrefs::FilePath();
        // The bad entry stands between good ones, so the keys before and after it are both
        // checked. 3.0e38 lies just inside the float range, and 1e-50 is below the smallest float
        // and becomes zero without being refused.
        Write(file, std::string(R"({"format":"wclient-player-prefs","version":1,"values":{)") +
                        R"("level":{"int":42},"bad":)" + c.value + R"(,"name":{"string":"Aria"},)" +
                        R"("tiny":{"float":1e-50},"big":{"float":3.0e38}}})");
        // A capture for each case keeps the counts at one, whatever the earlier cases logged.
        wctest::LogCapture log;
        wc::PlayerPrefs::Unload();
        EXPECT_EQ(wc::PlayerPrefs::GetInt("level", 0), 42);
        EXPECT_EQ(wc::PlayerPrefs::GetString("name", ""), "Aria");
        EXPECT_FLOAT_EQ(wc::PlayerPrefs::GetFloat("big", 0), 3.0e38f);
        EXPECT_EQ(wc::PlayerPrefs::GetFloat("tiny", 1), 0.0f) << "a value that small is a float zero";
        EXPECT_FALSE(wc::PlayerPrefs::HasKey("bad"));
        // Cutting 2^64-1 down to 32 bits would give -1, so the default is -7 to tell the two
        // apart.
        EXPECT_EQ(wc::PlayerPrefs::GetInt("bad", -7), -7) << "2^64-1 is no -1";
        EXPECT_EQ(log.Count("saved preference bad in " + file + " refused (" + c.reason), 1u) << log.Text();
        EXPECT_EQ(log.Count("refused"), 1u) << log.Text();
        EXPECT_FALSE(log.Has("are damaged")) << log.Text();

        // Sets a new value so that the save has something of its own to bring back after the
        // reload.
        wc::PlayerPrefs::SetFloat("volume", 0.5f);
        ASSERT_TRUE(wc::PlayerPrefs::Save());
        std::ifstream in(file);
        const std::string saved((std::istreambuf_iterator<char>(in)), {});
        // A JSON writer may put null where a number is not finite, and such a file would be
        // refused at the next start.
        EXPECT_EQ(saved.find("null"), std::string::npos) << saved;
        std::string error;
        EXPECT_TRUE(wc::PlayerPrefs::Parse(saved, error)) << error;
        wc::PlayerPrefs::Unload();
        EXPECT_EQ(wc::PlayerPrefs::GetInt("level", 0), 42);
        EXPECT_FLOAT_EQ(wc::PlayerPrefs::GetFloat("volume", 0), 0.5f);
        // The count covers both loads. It is still one, so the refused key was not written back.
        EXPECT_EQ(log.Count("refused"), 1u) << "the saved file holds nothing to refuse";
    }
}

// A float the file cannot hold as a number is refused when set; the value
// before it stays and is what the file keeps.
TEST_F(PlatformTest, ANonFiniteFloatIsRefusedWhenSet) {
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        // Each round begins with an empty store, so 0.25 is this round's own value and not left
        // from the round before.
        wc::PlayerPrefs::DeleteAll();
        wc::PlayerPrefs::SetFloat("volume", 0.25f);
        wctest::LogCapture log;
        wc::PlayerPrefs::SetFloat("volume", bad);
        EXPECT_EQ(log.Count("saved preference volume refused"), 1u) << log.Text();
        EXPECT_FLOAT_EQ(wc::PlayerPrefs::GetFloat("volume", 0), 0.25f);
        ASSERT_TRUE(wc::PlayerPrefs::Save());
        // After this the value can come only from the file, which shows that the bad float did not
        // get there either.
        wc::PlayerPrefs::Unload();
        EXPECT_FLOAT_EQ(wc::PlayerPrefs::GetFloat("volume", 0), 0.25f);
    }
}

// The file has a size bound: a larger file is refused unread, and a save
// that would pass it writes nothing and keeps the old file.
TEST_F(PlatformTest, PreferencesLargerThanTheBoundAreNeitherReadNorWritten) {
    const std::string file = wc::PlayerPrefs::FilePath();
    const std::string head = R"({"format":"wclient-player-prefs","version":1,"values":{"s":{"string":")";
    // The file ends with four characters after the run of letters, so the length is head +
    // (1048577 - head - 4) + 4 = 1048577, one byte over the bound. The JSON itself is well formed,
    // so size is the only ground for refusing it.
    Write(file, head + std::string((1u << 20) + 1 - head.size() - 4, 'a') + R"("}}})");
    ASSERT_EQ(std::filesystem::file_size(file), (1u << 20) + 1);
    {
        wctest::LogCapture log;
        wc::PlayerPrefs::Unload();
        EXPECT_FALSE(wc::PlayerPrefs::HasKey("s"));
        EXPECT_TRUE(log.Has("saved preferences " + file + " are too large (1048577 bytes, at most 1048576)"))
            << log.Text();
    }
    std::string error;
    // Parse applies a bound of its own to text in memory: the letters alone are 1048576 bytes, and
    // the frame around them pushes the total past it.
    EXPECT_FALSE(wc::PlayerPrefs::Parse(head + std::string(1u << 20, 'a') + R"("}}})", error));

    wc::PlayerPrefs::SetInt("level", 3);
    // Puts a small good file in place, so there is something for the failed save to keep.
    ASSERT_TRUE(wc::PlayerPrefs::Save());
    // The value alone fills the bound, so with the rest of the file around it the save must fail.
    wc::PlayerPrefs::SetString("s", std::string(1u << 20, 'b'));
    wctest::LogCapture log;
    EXPECT_FALSE(wc::PlayerPrefs::Save());
    EXPECT_TRUE(log.Has("saved preferences not written")) << log.Text();
    // The long value is still in memory after the failed save; dropping it lets the checks below
    // see what the file holds.
    wc::PlayerPrefs::Unload();
    EXPECT_EQ(wc::PlayerPrefs::GetInt("level", 0), 3) << "the old file stays";
    EXPECT_FALSE(wc::PlayerPrefs::HasKey("s"));
}

// The bridge must answer without a mini-game host: sizes are 0, names are empty, a created club
// gets -1, and neither the callback nor the platform is called.
TEST_F(PlatformTest, MiniGameBridgeDefaultsDoNothing) {
    EXPECT_EQ(wc::WXHelper::GetWxScreenWidth(), 0);
    EXPECT_EQ(wc::WXHelper::GetWxScreenHeight(), 0);
    EXPECT_EQ(wc::WXHelper::GetPixelRatio(), 0.0f);
    EXPECT_EQ(wc::WXHelper::GetHostName(), "");
    EXPECT_FALSE(wc::WXHelper::CheckTTScene(1));
    ASSERT_EQ(Run("called = false function cb() called = true end"), "");
    // The callback raises a flag in the scripts, so even one call would show.
    auto cb = wc::LuaScriptMgr::GetInstance().lua->GetFunction("cb", false);
    wc::WXHelper::ShowLoading();
    wc::WXHelper::SetClipboardData("x", cb);
    wc::WXHelper::SensitiveWordCheck("x", cb);
    EXPECT_EQ(Global("called"), "false") << "callbacks are not called";
    wc::MiniGameHelper& helper = wc::MiniGameHelperInst::Inst();
    EXPECT_EQ(helper.CreateGameClub("", 0, 0, 1, 1, true, "", cb), -1);
    EXPECT_EQ(helper.Platform, "windows");
    EXPECT_TRUE(HostActivity::TakeCalls().empty()) << "nothing reaches the platform";

    // Overrides a single method, as a real host bridge could do, and inherits the other defaults.
    struct Wide : wc::MiniGameHelper {
        int GetWxScreenWidth() override { return 750; }
    };
    // TearDown sets the instance back to null, so this one does not reach the next test.
    wc::MiniGameHelperInst::SetInstance(std::make_shared<Wide>());
    EXPECT_EQ(wc::WXHelper::GetWxScreenWidth(), 750) << "the facade follows the installed instance";
}

TEST_F(PlatformTest, LogcatUploadOnlyWhenTheFileExists) {
    std::vector<std::string> uploads;
    WDevice::hooks.startPostLogcat = [&](const std::string& name) { uploads.push_back(name); };
    // The sign in the recorded name shows the reconnect flag, with "-r" meaning false.
    WDevice::hooks.startPostUpload = [&](const std::string& name, bool reconnect) {
        uploads.push_back(name + (reconnect ? "+r" : "-r"));
    };
    // The log file does not exist yet, so "a" must not appear in the list.
    WDevice::GetInstance().PostUploadLogcat("a");
    Write(writable_ + "/Documents/last_logcat.log", "x");
    WDevice::GetInstance().PostUploadLogcat("b");
    // This goes to the other hook with the reconnect flag false, which gives "c-r".
    WDevice::GetInstance().PostUploadLog("c");
    EXPECT_EQ(uploads, (std::vector<std::string>{"b", "c-r"}));
}

}  // namespace
}  // namespace platformtest

// The start-up read of the platform file and the engine configuration:
// which copy is used, what falls back to what, the first screen's error
// states, the typed readers' rules and the store-review dating.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Graphics.h"
#include "native/activity/HostActivity.h"
#include "client/config/ClientInfo.h"
#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "core/crypto/Md5.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/core/GameObject.h"
#include "resource/ResService.h"
#include "tests/client/config/ClientConfigFixture.h"

namespace cctest {
namespace {

using wc::ClientInfo;
using wc::FirstScreenCtrlProgress;

// The console stays on whatever a configuration says, so the log lines of
// the rest of the read are still captured.
const char* const kConsole = "PrintModule = { out_to_console = 1 },";

// Members may end in a comma or be empty: Lua allows a trailing comma in a table, and the console
// part already ends in one.
std::string Config(const std::string& members) { return "ConfigTable = { " + std::string(kConsole) + members + " }"; }

class ConfigRead : public ClientTest {
protected:
    // SetUp resets the first screen's statics, so this has to be called after it and before the
    // read whose error is to be shown.
    FirstScreenCtrlProgress* FirstScreen() {
        return FirstScreenCtrlProgress::Attach(engine::GameObject::Create("FirstScreenCamera"));
    }
};

// One row of the file test. A null file is not written at all, which differs from a file with
// broken content.
struct ReadCase {
    const char* name;
    const char* platform;          // packaged platform file; null: none
    const char* writableConfig;    // writable engine configuration; null: none
    const char* packagedConfig;    // packaged engine configuration; null: none
    const char* errorShown;        // first-screen text; "" when no error state
    // Each of these must appear in the log; other lines and their order are not checked.
    std::vector<const char*> logged;
    // Looks at the configuration values once the read is over.
    std::function<void()> check;
};

TEST_F(ConfigRead, FilesFallBackAndReportTheirErrorStates) {
    // The timeouts tell which copy was used: 30 is the packaged one, 45 the writable one, and 120
    // means that neither was applied.
    const std::string good = Config("res_download_timeout_second = 30,");
    const std::string writable = Config("res_download_timeout_second = 45,");
    const std::vector<ReadCase> cases = {
        {"platform file missing", nullptr, nullptr, good.c_str(), "读取platform文件失败, 请尝试删除游戏后重进游戏",
         {"读取platform 文件失败, PlatformTable.common为空"},
         [] {
             // Without a platform file the built-in values stand and the configuration address has
             // no value.
             EXPECT_EQ(ClientInfo::LoginMode, 0);
             EXPECT_EQ(ClientInfo::logoPositionY, 90);
             EXPECT_FALSE(ClientInfo::ConfigUrl.has_value());
         }},
        {"writable copy preferred", "PlatformTable = { common = { login_mode = 5 } }", writable.c_str(), good.c_str(),
         "", {"Load Engine Config scriptspak/engineconfig.lua"},
         [] {
             EXPECT_EQ(ClientInfo::LoginMode, 5);
             EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, 45);
         }},
        {"broken writable copy falls back to the packaged one", "PlatformTable = { common = {} }",
         "ConfigTable = {", good.c_str(), "",
         {"EngineConfig Lua may have compile error, try load engineconfig from read only path, error = "},
         [] { EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, 30); }},
        {"both copies broken", "PlatformTable = { common = {} }", "ConfigTable = {", "ConfigTable = ) (",
         "读取EngineConfig文件失败, 请尝试删除游戏后重进游戏",
         {"Load engineconfig error, stop the game, error = "},
         [] { EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, 120); }},
        {"no configuration at all", "PlatformTable = { common = {} }", nullptr, nullptr,
         "读取EngineConfig文件失败, 请尝试删除游戏后重进游戏", {"ReadEngineConfig exception. "},
         // No table: checksum checks stay on.
         [] { EXPECT_TRUE(wc::ResService::GetInstance().BCheckMd5); }},
        {"empty standard character stops the rest of the read", "PlatformTable = { common = {} }", nullptr,
         "ConfigTable = { PrintModule = { out_to_console = 1 }, thread_stack_size = 4096,"
         " EngineModule = { label_standard_char = '' } }",
         "", {"ReadEngineConfig exception. "},
         [] {
             // 4096 was configured but never arrived: the empty character ended the read before it
             // got there, although the thread member comes first in the text.
             EXPECT_EQ(ClientInfo::targets.HttpAccessor.threadStackSize, 0);
             EXPECT_EQ(ClientInfo::targets.BrimText.standardString, ")_-");
         }},
        {"writable copy no update recorded: the packaged one runs", "PlatformTable = { common = {} }",
         writable.c_str(), good.c_str(), "",
         {"the writable copy of scriptspak/engineconfig.lua did not come through an update, the packaged copy runs"},
         [] { EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, 30); }},
        {"platform value of the wrong kind keeps its default", "PlatformTable = { common = { login_mode = 'abc',"
         " ditch_name = 'shop', appstore = 1, force_open_cfslinkl = 1 } }", nullptr, good.c_str(), "",
         {"Read Config Error, error = ", "table = PlatformTable.common.login_mode"},
         [] {
             // 'abc' is no number, so the login mode keeps 0, yet the other members of the same
             // table are still read.
             EXPECT_EQ(ClientInfo::LoginMode, 0);
             EXPECT_EQ(ClientInfo::DitchName.value_or(""), "shop");
             EXPECT_TRUE(ClientInfo::bIsAppstore);
             // The single member force_open_cfslinkl turns on both of these switches.
             EXPECT_TRUE(ClientInfo::IsPrivateCfuLink);
             EXPECT_TRUE(ClientInfo::IsTimeCfuLink);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh client. The framework has already called SetUp once, so the
        // teardown comes first, and the last row is cleaned up by the framework's own TearDown.
        TearDown();
        SetUp();
        if (c.platform) Packaged("platform/platform.lua", c.platform);
        if (c.writableConfig) {
            Writable("scriptspak/engineconfig.lua", c.writableConfig);
            // A writable copy runs only as an update recorded it.
            if (std::string(c.name).find("no update recorded") == std::string::npos) {
                // The row's name decides: one containing "no update recorded" skips this step, so
                // renaming a row can change what it tests.
                wc::Md5 md5;
                // The checksum covers exactly the bytes written above. The record is keyed by the
                // path with a leading slash, unlike the relative name used for the file.
                md5.Update(c.writableConfig, std::strlen(c.writableConfig));
                wc::ResService::GetInstance().OpenInfoDB();
                wc::ResService::GetInstance().UpdateRes("/scriptspak/engineconfig.lua", 1, md5.Final());
            }
        }
        if (c.packagedConfig) Packaged("scriptspak/engineconfig.lua", c.packagedConfig);
        // Attached only after this row's SetUp, which would have reset it.
        FirstScreenCtrlProgress* first = FirstScreen();
        ASSERT_NE(first, nullptr);
        ClientInfo::ReadAllConfig();
        // An empty expected text means that no error state may be set at all.
        EXPECT_EQ(first->inErrorState, *c.errorShown != '\0');
        EXPECT_EQ(first->mErrorInfo, c.errorShown);
        for (const char* line : c.logged) EXPECT_TRUE(log_->Has(line)) << line;
        c.check();
    }
}

// Neither file exists here, so both reads fail. The read must still return, and must not make a
// first screen of its own.
TEST_F(ConfigRead, WithoutFirstScreenAnErrorIsOnlyLogged) {
    ClientInfo::ReadAllConfig();
    EXPECT_EQ(FirstScreenCtrlProgress::Instance, nullptr);
    EXPECT_TRUE(log_->Has("读取platform 文件失败"));
    EXPECT_TRUE(log_->Has("Load engineconfig error, stop the game, error = "));
}

// The platform's answer wins over the shape of the screen, and the result goes to three places:
// the client's own flag, the toolkit's target and the script table.
TEST_F(ConfigRead, OrientationIsWrittenBackAndLogged) {
    Packaged("platform/platform.lua", "PlatformTable = { common = {} }");
    // A portrait screen whose platform says landscape.
    engine::Graphics::SetScreenSize(720, 1280);
    native::HostActivity::SetAnswer("GetOrientation", "landscape");
    ClientInfo::ReadAllConfig();
    EXPECT_TRUE(ClientInfo::IsHorizontal);
    EXPECT_TRUE(ClientInfo::targets.UIHelper.IsHorizontal);
    // The platform file had an empty common table, so this 1 was put there by the read.
    EXPECT_EQ(Global("PlatformTable.common.is_horizontal"), "1");
    EXPECT_TRUE(log_->Has("Game is Horizontal Screen. The PlatformSDK_CallPlatformFunc_GetOrientation is landscape"));
}

// ReadDebugConfig works on the global ConfigTable, so running a chunk is enough and no file is
// needed. 0, -5 and a missing member give 120; 1 is the smallest value shown to be kept, and the
// text '30' is taken as a number.
TEST_F(ConfigRead, DownloadTimeoutBelowOneSecondIsTheDefault) {
    struct Case {
        const char* member;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"res_download_timeout_second = 0,", 120},
                                           {"res_download_timeout_second = -5,", 120},
                                           {"", 120},
                                           {"res_download_timeout_second = 1,", 1},
                                           {"res_download_timeout_second = '30',", 30}}) {
        SCOPED_TRACE(c.member);
        Run(Config(c.member));
        ClientInfo::ReadDebugConfig();
        EXPECT_EQ(wc::ResService::GetInstance().ResDownloadTimeoutSecond, c.expected);
    }
}

// SetUp starts the switch as false, so the first row shows that a missing member really turns the
// checks on. Only that row warns; a plain 0 or 1 is taken silently.
TEST_F(ConfigRead, ChecksumSwitchIsOffOnlyWhenTurnedOffByName) {
    struct Case {
        const char* member;
        bool expected;
        bool warned;
    };
    for (const Case& c : std::vector<Case>{{"", true, true},
                                           {"check_md5 = 0,", false, false},
                                           {"check_md5 = 1,", true, false}}) {
        SCOPED_TRACE(c.member);
        Run(Config(c.member));
        // A capture of its own for each row, so the count does not include the warning of an
        // earlier one.
        wctest::LogCapture lines;
        ClientInfo::ReadDebugConfig();
        EXPECT_EQ(wc::ResService::GetInstance().BCheckMd5, c.expected);
        EXPECT_EQ(lines.Count("ConfigTable has no check_md5: checksum checks stay on"), c.warned ? 1 : 0);
    }
}

// The typed readers differ in what a missing member does: the int and string readers leave the
// variable alone, while the bool and double readers overwrite it with false or 0.
TEST_F(ConfigRead, TypedReadersKeepOrReplaceTheVariable) {
    // One table serves all the readers below; the nested A.B.c is there for the dotted names.
    Run("ConfigTable = { zero = 0, five = 5, text = '12', word = 'abc', half = 2.5, flag = 1, two = 2, yes = true,"
        " A = { B = { c = 7 } }, name = 'x' }");
    struct NumberCase {
        const char* key;
        int start;
        int expected;
        bool warned;
    };
    // Zero and a missing member leave the 7 without a warning, '12' is converted and 2.5 is cut to
    // 2. A word that is no number warns, and so does a missing table such as Nope, unlike a
    // missing member. A.B.c starts at 1 because its configured value is 7, so the change can be
    // seen.
    for (const NumberCase& c : std::vector<NumberCase>{{"zero", 7, 7, false},
                                                       {"five", 7, 5, false},
                                                       {"missing", 7, 7, false},
                                                       {"text", 7, 12, false},
                                                       {"word", 7, 7, true},
                                                       {"half", 7, 2, false},
                                                       {"A.B.c", 1, 7, false},
                                                       {"Nope.c", 7, 7, true}}) {
        SCOPED_TRACE(c.key);
        wctest::LogCapture lines;
        int value = c.start;
        ClientInfo::ReadConfigNumber(c.key, value);
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(lines.Has("Read Config Error, error = "), c.warned);
    }
    // The form without a variable returns the number, and 0 when the member cannot be read as one.
    EXPECT_EQ(ClientInfo::ReadConfigNumber("A.B.c"), 7);
    EXPECT_EQ(ClientInfo::ReadConfigNumber("word"), 0);

    struct BoolCase {
        const char* key;
        bool start;
        bool expected;
    };
    // Among the numbers only 1 is shown to mean true; 2 gives false. The first four rows start at
    // the opposite of the expected value, so the reader must have written. The last two start at
    // true and keep it, because a missing table or a word changes nothing.
    for (const BoolCase& c : std::vector<BoolCase>{{"flag", false, true},
                                                   {"two", true, false},
                                                   {"missing", true, false},
                                                   {"yes", false, true},
                                                   {"Nope.flag", true, true},
                                                   {"word", true, true}}) {
        SCOPED_TRACE(c.key);
        bool value = c.start;
        ClientInfo::ReadConfigBool(c.key, value);
        EXPECT_EQ(value, c.expected);
    }

    double d = 9;
    ClientInfo::ReadConfigDouble("half", d);
    EXPECT_DOUBLE_EQ(d, 2.5);
    // d still holds 2.5 from the read before, so the 0 that follows was written by this call.
    ClientInfo::ReadConfigDouble("missing", d);
    EXPECT_DOUBLE_EQ(d, 0);

    std::string s = "keep";
    // Here a missing member is reported, though the variable keeps its text.
    ClientInfo::ReadConfigString("missing", s);
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(log_->Has("Read Config Error, error = the member is missing, table = missing"));
    ClientInfo::ReadConfigString("name", s);
    EXPECT_EQ(s, "x");
}

TEST_F(ConfigRead, TableNameSplitsAtTheLastDot) {
    // The key is passed by reference and shortened in place: the call returns the part before the
    // last dot and leaves "http_thread" behind. Without a dot the table name is empty and the key
    // stays whole.
    std::string key = "EngineModule.Sub.http_thread";
    EXPECT_EQ(ClientInfo::GetTableName(key), "EngineModule.Sub");
    EXPECT_EQ(key, "http_thread");
    std::string plain = "lua_key_path";
    EXPECT_EQ(ClientInfo::GetTableName(plain), "");
    EXPECT_EQ(plain, "lua_key_path");
}

// Sets many members at once and follows each to the settings object it ends up in, so a member
// wired to the wrong target shows up.
TEST_F(ConfigRead, DebugConfigReachesItsTargets) {
    Run(Config("upload_lua_error = 1, only_use_dynamic_font = 1, lua_key_path = '  keys\\\\seed.txt ',"
               " EngineModule = { http_thread = 0, atlas_min_cache = 30, atlas_max_cache = 90, icon_cache = 15,"
               " use_const_bounds = 1, force_default_font_name = 'Demo', label_standard_char = '#x',"
               " open_dynamic_icon = 1 },"));
    // A value other than 0 is put in first, so that a configured 0 which leaves it alone can be
    // told from one that is stored.
    ClientInfo::targets.HttpAccessor.threadNum = 3;
    ClientInfo::ReadDebugConfig();
    const wc::ConfigTargets& t = ClientInfo::targets;
    EXPECT_EQ(t.HttpAccessor.threadNum, 3);  // 0 keeps
    EXPECT_TRUE(t.StatHelper.m_upload_lua_error);
    EXPECT_TRUE(t.UIHelper.OnlyUseDynamicFont);
    EXPECT_DOUBLE_EQ(t.UIResourceManager.MinResCacheTime, 30);
    EXPECT_DOUBLE_EQ(t.UIResourceManager.MaxResCacheTime, 90);
    // No member sets this time directly; it comes out equal to the minimum of 30, not to the
    // maximum of 90.
    EXPECT_DOUBLE_EQ(t.UIResourceManager.ResCacheTime, 30);
    EXPECT_DOUBLE_EQ(t.UIResourceManager.IconCacheTime, 15);
    EXPECT_TRUE(t.UIDrawCall.useConstBounds);
    EXPECT_TRUE(t.UIHelper.betterListTrimNeverDown);
    EXPECT_TRUE(t.CommonConst.OpenDynamicIcon);
    EXPECT_EQ(t.UILabel.ForceDefaultFontName, "Demo");
    // The single character is the first one of the configured text "#x", and the text itself is
    // kept whole.
    EXPECT_EQ(t.BrimText.standardChar, '#');
    EXPECT_EQ(t.BrimText.standardString, "#x");
    // After C++ and Lua have each resolved the escapes, the value is keys\seed.txt with spaces
    // around it. The reader trims the spaces and turns the backslash into a slash.
    EXPECT_EQ(wc::Util::lua_key_path, "keys/seed.txt");
    EXPECT_TRUE(log_->Has("Use force Default Font Name [Demo]"));
    // The host error switch is not configured and shows as False. The line spells the values with
    // a capital letter.
    EXPECT_TRUE(log_->Has("m_upload_host_error = False, m_upload_lua_error = True"));
}

// Each correction falls back by itself: setting one leaves the other three at 12, 0.7, 2 or 1.001.
// A configured 0 counts as missing, as the last row shows with 0.7.
TEST_F(ConfigRead, MissingSdfCorrectionsKeepTheirBuiltInValues) {
    struct Case {
        std::string members;
        float baseline, advance, space, effect;
    };
    const std::vector<Case> cases = {
        {"", 12, 0.7f, 2, 1.001f},
        {"sdf_advance_correction = 0.5, sdf_space_correction = 3,", 12, 0.5f, 3, 1.001f},
        {"sdf_baseline_correction = 4, effect_advance_percentage_addition = 1.5,", 4, 0.7f, 2, 1.5f},
        {"sdf_advance_correction = 0,", 12, 0.7f, 2, 1.001f},
    };
    for (const auto& c : cases) {
        Run(Config(c.members));
        // A missing member keeps whatever is in the target, so without fresh targets a row would
        // inherit the values of the one before.
        ClientInfo::targets = wc::ConfigTargets{};
        ClientInfo::ReadDebugConfig();
        const auto& v = ClientInfo::targets.UILabelSDFExt;
        EXPECT_FLOAT_EQ(v.baselineCorrection, c.baseline) << c.members;
        EXPECT_FLOAT_EQ(v.advanceCorrection, c.advance) << c.members;
        EXPECT_FLOAT_EQ(v.sdfSpaceMultiplier, c.space) << c.members;
        EXPECT_FLOAT_EQ(v.effect_advance, c.effect) << c.members;
    }
}

// The switch stands in the engine configuration, which is read after the platform file. The
// platform file was therefore first read without it and has to be read a second time.
TEST_F(ConfigRead, ReadingResourcesOutsideFirstReadsThePlatformFileAgain) {
    Packaged("platform/platform.lua", "PlatformTable = { common = {} }");
    Packaged("scriptspak/engineconfig.lua", Config("read_out_res_first = 1,"));
    ClientInfo::ReadAllConfig();
    EXPECT_TRUE(wc::ResService::GetInstance().BResReadOutSide);
    EXPECT_EQ(log_->Count("ReadPlatformConfig fileName = platform/platform.lua"), 2u);
}

// Store review around its end date, with the local date fixed at 2026-03-15.
TEST_F(ConfigRead, StoreReviewEndsAfterItsEndDate) {
    // The dates are whole numbers in year, month, day order, so comparing them as numbers compares
    // the days.
    struct Case {
        const char* members;
        bool reviewOn;
        const char* line;  // the review line expected, or null for none
    };
    // The end date itself still counts: with today at 20260315, an end of 20260315 is within and
    // 20260314 is over, which switches the review off although the member says 1. Without an end
    // date the review stays on and no review line is logged.
    const std::vector<Case> cases = {
        {"is_ios_shenhe = 1, shenhe_end_time = 20260315", true, "[KeyPath] Within ShenHe Time"},
        {"is_ios_shenhe = 1, shenhe_end_time = 20260316", true, "[KeyPath] Within ShenHe Time"},
        {"is_ios_shenhe = 1, shenhe_end_time = 20260314", false, "[KeyPath] No Longer Within ShenHe Time"},
        {"shenhe_end_time = 20260101", false, nullptr},
        {"is_ios_shenhe = 1", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        TearDown();
        SetUp();
        // The date has to be in place before the read, which makes the comparison once.
        clock_.SetLocalDate(20260315);
        Packaged("platform/platform.lua", std::string("PlatformTable = { common = { ") + c.members + " } }");
        ClientInfo::ReadAllConfig();
        EXPECT_EQ(ClientInfo::targets.CommonConst.mIsIosShenhe, c.reviewOn);
        // The line with the dates depends on the end date alone: the row that gives a date without
        // the review switch logs it too.
        const bool dated = std::string(c.members).find("shenhe_end_time") != std::string::npos;
        EXPECT_EQ(log_->Has("[KeyPath]  ShenheEndTime "), dated);
        if (c.line) {
            EXPECT_TRUE(log_->Has(c.line));
        } else {
            // This text is part of both review lines, the one for within and the one for no longer
            // within, so one check rules out both.
            EXPECT_FALSE(log_->Has("Within ShenHe Time"));
        }
    }
}

// The end date lies after today, so the review is running; the line must show the configured date
// first and the clock's date second.
TEST_F(ConfigRead, StoreReviewDateLineCarriesBothDates) {
    clock_.SetLocalDate(20260315);
    Packaged("platform/platform.lua", "PlatformTable = { common = { is_ios_shenhe = 1, shenhe_end_time = 20260401 } }");
    ClientInfo::ReadAllConfig();
    EXPECT_TRUE(log_->Has("[KeyPath]  ShenheEndTime 20260401 , NowTime 20260315"));
    EXPECT_EQ(ClientInfo::targets.CommonConst.ShenheEndTime, 20260401);
}

TEST_F(ConfigRead, ErrorUrlFallsBackToThePlatformTable) {
    // With no address set and no platform table the result has no value, and the failed lookup is
    // logged.
    EXPECT_FALSE(ClientInfo::error_url().has_value());
    EXPECT_TRUE(log_->Has("获取PlatformTable.common.upload_error_url"));
    Run("PlatformTable = { common = { upload_error_url = 'http://errors.example/up' } }");
    EXPECT_EQ(ClientInfo::error_url().value_or(""), "http://errors.example/up");
    // An address given by hand goes before the one in the table, which is still there.
    ClientInfo::SetErrorUrl(std::string("http://given.example"));
    EXPECT_EQ(ClientInfo::error_url().value_or(""), "http://given.example");
}

}  // namespace
}  // namespace cctest

namespace cctest {
namespace {

// Level and version sent with the configuration request: only a full
// package sends its own.
TEST_F(ClientTest, RequestSendsLevelAndVersionOnlyForAFullPackage) {
    wc::ResService& service = wc::ResService::GetInstance();
    service.Reset();
    // The resource database has to be open before the version and the levels are set, so the test
    // stops here if it is not.
    ASSERT_TRUE(service.InfoDbOpen());
    struct Case {
        int level;
        int levelSent;
        int versionSent;
        bool onDemand;
    };
    // Set once for all rows: the version stays 77 throughout, so the zeros expected below come
    // from the level.
    wc::ClientInfo::SetLocalResVersion(77);
    for (const Case& c : std::vector<Case>{{40, 40, 77, false}, {3, 0, 0, true}, {0, 0, 0, true}}) {
        SCOPED_TRACE(c.level);
        wc::ClientInfo::SetResLevel(c.level);
        EXPECT_EQ(wc::ClientInfo::LevelForRequest(), c.levelSent);
        EXPECT_EQ(wc::ClientInfo::VersionForRequest(), c.versionSent);
        EXPECT_EQ(wc::ClientInfo::bSceneResDownload(), c.onDemand);
    }
    // The last row left the level at 0, so the 40 is written by this call. Taking the full package
    // back sets the level to 0, not to an earlier one.
    wc::ClientInfo::SetIsFullPackage(true);
    EXPECT_EQ(wc::ClientInfo::ResLevel(), 40);
    wc::ClientInfo::SetIsFullPackage(false);
    EXPECT_EQ(wc::ClientInfo::ResLevel(), 0);
    service.CloseAllDB();
}

}  // namespace
}  // namespace cctest

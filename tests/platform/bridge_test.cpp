// The outbound bridge: the call keys and their data, answer parsing, login
// replay, the platform's script calls, the IPv4 pick and the reload path.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Mirel3DHelper.h"
#include "platform/PlatformAnswer.h"
#include "platform/PlatformSDK.h"
#include "platform/WDevice.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaScriptMgr.h"
#include "tests/platform/PlatformFixture.h"

namespace platformtest {
namespace {

using native::HostActivity;
using wc::PlatformSDK;

// The name is looked up in the live state, so the script that defines the function has to be run
// first.
wc::LuaFunctionPtr Fn(const char* name) { return wc::LuaScriptMgr::GetInstance().lua->GetFunction(name, false); }

// Each row makes one call and compares the recorded key and data byte for byte, so a change in
// spelling, field order or spacing fails here.
TEST_F(PlatformTest, EveryOperationSendsItsKeyAndData) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string key;
        std::string data;
    };
    PlatformSDK& sdk = PlatformSDK::GetInstance();
    // Several methods send a key unlike their own name: ShowLoadCircle sends ShowProgress or
    // CloseProgress depending on its flag, getStaticDeviceid sends GetSignalId and getPackageName
    // sends GetPackageVersion. SetUserInfo sends its numbers as strings, so a role level of 45
    // arrives as "45". The export call is the one row with indented JSON and a real boolean in it.
    const std::vector<Case> cases = {
        {"OpenYYBLogin", [&] { sdk.OpenYYBLogin(2, nullptr); }, "OpenYYBLogin", "2"},
        {"SetUserInfo",
         [&] { sdk.setUserInfo(1, 22, 333, "uid", "uname", "S1", "hero", 45, "x"); },
         "SetUserInfo",
         R"({"pid":"1","sid":"22","rid":"333","platformUserId":"uid","platformUserName":"uname","serverName":"S1","roleName":"hero","roleLevel":"45","extraInfo":"x"})"},
        {"SendStatistic", [&] { sdk.SendStatistic("enter", "a\"b"); }, "SendStatistic",
         R"({"msgtype":"enter","msg":"a\"b"})"},
        {"OpenUserPanel", [&] { sdk.OpenUserPanel(); }, "OpenUserPanel", ""},
        {"Logout", [&] { sdk.Logout("kim"); }, "Logout", R"({"username":"kim"})"},
        {"ShowLoadCircle on", [&] { sdk.ShowLoadCircle(true); }, "ShowProgress", "Loading..."},
        {"ShowLoadCircle off", [&] { sdk.ShowLoadCircle(false); }, "CloseProgress", ""},
        {"getDeviceId", [] { wc::Mirel3DHelper::getDeviceId(); }, "GetDeviceId", ""},
        {"getStaticDeviceid", [] { wc::Mirel3DHelper::getStaticDeviceid(); }, "GetSignalId", ""},
        {"getPackageName", [] { wc::Mirel3DHelper::getPackageName(); }, "GetPackageVersion", ""},
        {"getChannelId", [] { wc::WDevice::GetInstance().getChannelId(); }, "GetChanelId", ""},
        {"is3GConnected", [] { wc::Mirel3DHelper::is3GConnected(); }, "Is3GConnected", ""},
        {"memory_vail", [] { wc::Mirel3DHelper::memory_vail(); }, "GetVailMemory", ""},
        {"jumpToLink", [] { wc::WDevice::GetInstance().jumpToLink("http://127.0.0.1/a"); }, "JumpToLink",
         "http://127.0.0.1/a"},
        {"showProgress", [] { wc::Mirel3DHelper::showProgress("wait"); }, "ShowProgress", "wait"},
        {"ExportResourceFile2OtherPath",
         [] { wc::Mirel3DHelper::ExportResourceFile2OtherPath("scriptspak/a.pak", "scriptspak_source/a.pak", true); },
         "ExportResourceFile2OtherPath",
         "{\n    \"sourceFileName\": \"scriptspak/a.pak\",\n    \"desFileName\": \"scriptspak_source/a.pak\",\n"
         "    \"overwrite\": true\n}"},
    };
    for (const auto& c : cases) {
        // Throws away what earlier calls recorded, so the list taken after the call holds this
        // row's traffic alone.
        HostActivity::TakeCalls();
        c.call();
        auto calls = HostActivity::TakeCalls();
        // Stops the test when the count is wrong, since the lines below index the first element.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].key, c.key) << c.what;
        EXPECT_EQ(calls[0].data, c.data) << c.what;
        EXPECT_EQ(calls[0].luaCallback, "") << c.what << ": the host's own calls name no callback";
    }
}

TEST_F(PlatformTest, PaymentObjectNamesTheMoneyTwiceAndKeepsItsOrder) {
    // The amount of 60 and the price of 6 differ on purpose of the check: swapping the two
    // arguments would show in the text.
    PlatformSDK::GetInstance().OpenPay(1001, 60, 6, 7, 8, 9, "u-1", "Kim", "Dawn", "gold", 1.1f, "Archer", "ex",
                                       "e1", "e2", "e3");
    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "OpenPay");
    // The whole text is compared, so the field order counts too. Whole numbers go out as strings,
    // but the exchange rate is a bare number and has to print as 1.1, not as the longer decimal
    // that 1.1f becomes when widened to double.
    EXPECT_EQ(calls[0].data,
              R"({"chargeId":"1001","amount":"60","price":"6","pid":"7","sid":"8","rid":"9","platformUserId":"u-1",)"
              R"("platformUserName":"Kim","serverName":"Dawn","moneyName":"gold","mName":"gold","exchange":1.1,)"
              R"("roleName":"Archer","extra":"ex","ext1":"e1","ext2":"e2","ext3":"e3"})");
}

TEST_F(PlatformTest, CallsWithDataLogOnceAndPrivateDataNever) {
    PlatformSDK& sdk = PlatformSDK::GetInstance();
    sdk.CallPlatformFunc("CloseProgress", "", "");
    EXPECT_EQ(log_->Count("CallPlatformFunc"), 0u) << "empty data: no line";
    sdk.CallPlatformFunc("SetLanguage", "fr", "onLang");
    // The payload is named by its length and digest, never shown.
    EXPECT_EQ(log_->Count("KeyPath: CallPlatformFunc key=SetLanguage, data=" + wc::ValueSummary("fr") +
                          ", lua_callback=onLang"),
              1u)
        << log_->Text();
    // The summary must stand in place of the value, so the plain form of the same field may not
    // appear as well.
    EXPECT_EQ(log_->Count("data=fr"), 0u);

    // The user id and the user name both carry the word "secret", so one search at the end covers
    // all three calls. Their keys must still be logged once each, which shows that the lines were
    // kept and only the data was hidden.
    sdk.OpenPay(1, 2, 3, 4, 5, 6, "secret-uid", "secret-name", "srv", "gold", 1, "role", "", "", "", "");
    sdk.setUserInfo(1, 2, 3, "secret-uid", "secret-name", "srv", "role", 4, "");
    sdk.Logout("secret-name");
    EXPECT_EQ(log_->Count("key=OpenPay"), 1u);
    EXPECT_EQ(log_->Count("key=SetUserInfo"), 1u);
    EXPECT_EQ(log_->Count("key=Logout"), 1u);
    EXPECT_FALSE(log_->Has("secret")) << log_->Text();
}

TEST_F(PlatformTest, InitInstallsTheNamedCallIntoTheHookHub) {
    HostActivity::SetAnswer("GetOrientation", "landscape");
    PlatformSDK::GetInstance().Init();
    // Before the answers can arrive this way, Init has to have put the SDK's call into ResCommon.
    // The first key has an answer set and the second has none, which is the null case.
    EXPECT_EQ(wc::ResCommon::instance().callPlatformFunc("GetOrientation", "", ""), "landscape");
    EXPECT_EQ(wc::ResCommon::instance().callPlatformFunc("NoSuchKey", "", ""), "") << "null reads as empty";
    // The fixture does not reset ResCommon, so the test binds its delegates again before it ends.
    wc::ResCommon::BindResDelegate();
}

// The first part checks the parsers alone, where nullopt means refused. The second part checks
// that the callers turn a refusal into a plain false or 0.
TEST_F(PlatformTest, AnswersOfTheWrongFormAreRefused) {
    struct BoolCase {
        std::optional<std::string> answer;
        std::optional<bool> parsed;
    };
    // Letter case and surrounding white space do not matter, so "  True\n" is true. A space inside
    // the word, the digit 1, an empty answer and a null answer are all refused and not read as
    // false.
    const std::vector<BoolCase> bools = {
        {"true", true},   {"FALSE", false}, {"  True\n", true}, {"\tfalse ", false}, {"maybe", std::nullopt},
        {"", std::nullopt}, {"1", std::nullopt}, {"t rue", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : bools) {
        EXPECT_EQ(wc::ParseBoolAnswer("IsWifiConnected", c.answer), c.parsed) << c.answer.value_or("<null>");
    }
    struct IntCase {
        std::optional<std::string> answer;
        std::optional<std::int64_t> parsed;
    };
    // The whole text has to be a number: "12abc" does not give 12 and "1.5" is not cut to 1. The
    // largest 64-bit value, 9223372036854775807, is accepted and the next one is refused instead
    // of wrapping round.
    const std::vector<IntCase> ints = {
        {"157286400", 157286400}, {" 7 ", 7},           {"-3", -3},          {"+5", 5},
        {"9223372036854775807", INT64_MAX},             {"9223372036854775808", std::nullopt},
        {"1.5", std::nullopt},    {"12abc", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(wc::ParseInt64Answer("GetSDCardAvailaleSize", c.answer), c.parsed) << c.answer.value_or("<null>");
    }
    // Unlike the integer parser this one takes a fraction, but "nan" is refused although common
    // number readers accept it.
    EXPECT_EQ(wc::ParseNumberAnswer("GetVailMemory", "1048576.5"), 1048576.5);
    EXPECT_EQ(wc::ParseNumberAnswer("GetVailMemory", "nan"), std::nullopt);

    // The callers give their failure values, with one error line each.
    log_.reset();
    // The tables above parse answers under some of the same keys, so counting starts afresh. The
    // old capture is released first, because a plain assignment would build the new one while the
    // old one was still alive.
    log_ = std::make_unique<wctest::LogCapture>();
    HostActivity::SetAnswer("IsWifiConnected", "maybe");
    HostActivity::SetAnswer("GetNativeHeapAllocateSize", "lots");
    HostActivity::SetAnswer("GetSDCardAvailaleSize", "");
    EXPECT_FALSE(wc::WDevice::GetInstance().isWifiConnected());
    EXPECT_EQ(wc::WDevice::GetInstance().GetUsedMemory(), 0);
    EXPECT_EQ(wc::Mirel3DHelper::getSDCardAvailaleSize(), 0);
    EXPECT_EQ(log_->Count("platform answer of IsWifiConnected is not a boolean: \"maybe\""), 1u) << log_->Text();
    EXPECT_EQ(log_->Count("platform answer of GetNativeHeapAllocateSize is not an integer"), 1u);
    EXPECT_EQ(log_->Count("platform answer of GetSDCardAvailaleSize is not an integer"), 1u);
}

TEST_F(PlatformTest, NumbersAndListsFromTheirAnswers) {
    // The answer is in bytes and the result in megabytes: 157286400 / 1048576 = 150.
    HostActivity::SetAnswer("GetNativeHeapAllocateSize", std::to_string(150LL * 1048576));
    EXPECT_EQ(wc::WDevice::GetInstance().GetUsedMemory(), 150);
    // 151 megabytes less 4096 bytes is about 150.996, and the fraction is dropped, not rounded up.
    HostActivity::SetAnswer("GetNativeHeapAllocateSize", std::to_string(151LL * 1048576 - 4096));
    EXPECT_EQ(wc::WDevice::GetInstance().GetUsedMemory(), 150) << "whole megabytes, truncated";
    HostActivity::SetAnswer("GetVailMemory", "3145728");
    // Here the result is a float: 3145728 / 1048576 = 3.0.
    EXPECT_FLOAT_EQ(wc::Mirel3DHelper::memory_vail(), 3.0f);
    HostActivity::SetAnswer("GetPackageVersion", "pkg.1");
    EXPECT_EQ(wc::Mirel3DHelper::getPackageName(), wc::Mirel3DHelper::getPackageVersion());

    struct Case {
        std::optional<std::string> answer;
        std::vector<std::string> names;
    };
    // Each comma separates two names, and empty names are kept, so "a.pak,,b.pak," gives four
    // entries. An empty or null answer gives one empty name, not an empty list, so a caller that
    // loops over the result sees one entry.
    const std::vector<Case> cases = {
        {"a.pak,b.pak", {"a.pak", "b.pak"}},
        {"a.pak,,b.pak,", {"a.pak", "", "b.pak", ""}},
        {"one", {"one"}},
        {"", {""}},
        {std::nullopt, {""}},
    };
    // A null answer is made by clearing the whole answer table, which also drops the answer of the
    // row before.
    for (const auto& c : cases) {
        if (c.answer)
            HostActivity::SetAnswer("GetPakFiles", *c.answer);
        else
            HostActivity::ClearAnswers();
        EXPECT_EQ(wc::Mirel3DHelper::GetPakFiles("scriptspak/none/"), c.names) << c.answer.value_or("<null>");
    }
    // Two of the five rows warn, matching the empty and the null answer. Empty names between
    // commas do not.
    EXPECT_EQ(log_->Count("GetPakFiles is empty!"), 2u);
}

TEST_F(PlatformTest, LoginResultIsStoredUntilTheScriptsOpenTheLogin) {
    // The script collects each result in a table; tostring makes sure that even a nil would show
    // up as an entry.
    ASSERT_EQ(Run("got = {} function onLogin(m) got[#got + 1] = tostring(m) end"), "");
    PlatformSDK& sdk = PlatformSDK::GetInstance();
    std::vector<std::string> milestones;
    // Together with no callback being set yet, this makes the login result wait in login_result
    // instead of being delivered.
    PlatformSDK::hooks.loginInLoading = [] { return true; };
    PlatformSDK::hooks.webLog = [&](const std::string& m) { milestones.push_back(m); };

    sdk.nativeLoginCallback(std::string("token-1"));
    EXPECT_EQ(PlatformSDK::login_result, "token-1");
    EXPECT_FALSE(log_->Has("token-1")) << "a stored result is not logged";
    EXPECT_EQ(milestones, std::vector<std::string>{"sdk_success"});

    // Empties the call list so that the next check sees just what OpenLogin itself sends.
    HostActivity::TakeCalls();
    sdk.OpenLogin(Fn("onLogin"));
    EXPECT_TRUE(HostActivity::TakeCalls().empty()) << "a stored result is replayed, the platform is not asked";
    EXPECT_EQ(PlatformSDK::login_result, "");
    // Global can read only a global by name, so the table's length and first entry are copied into
    // globals first.
    EXPECT_EQ(Run("n = #got first = got[1]"), "");
    EXPECT_EQ(Global("n"), "1");
    EXPECT_EQ(Global("first"), "token-1");

    // OpenLogin left its callback in place, so the second token goes straight to the script and
    // nothing is stored.
    sdk.nativeLoginCallback(std::string("token-2"));
    // n is still the number copied before token-2 came, because the script that refreshes it has
    // not run again.
    EXPECT_EQ(Global("n"), "1") << "globals read again below";
    EXPECT_EQ(Run("n = #got second = got[2]"), "");
    EXPECT_EQ(Global("second"), "token-2") << "the callback stays after it was called";
    EXPECT_EQ(PlatformSDK::login_result, "");

    // With no callback and no stored result there is nothing to replay, so this time OpenLogin has
    // to ask the platform.
    sdk.mCallback = nullptr;
    sdk.OpenLogin(Fn("onLogin"));
    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "OpenLogin");
}

// Walks the same entry point through two phases. Before the main scripts are loaded a logout is
// handled natively; once they are loaded, messages are passed on to them.
TEST_F(PlatformTest, PlatformScriptCallsAndTheLogoutBeforeMainLua) {
    ASSERT_EQ(Run("PlatformInterface = { got = {} } "
                  "function PlatformInterface.CallScriptFunc(m) local g = PlatformInterface.got g[#g + 1] = m end"),
              "");
    PlatformSDK& sdk = PlatformSDK::GetInstance();
    bool mainLoaded = false;
    PlatformSDK::hooks.loginInLoading = [] { return true; };
    // The hook reads the variable by reference, so setting mainLoaded later changes its answer
    // without installing it again.
    PlatformSDK::hooks.mainLuaLoaded = [&] { return mainLoaded; };

    // A stale result is planted here. If the logout left it in place, the next OpenLogin would
    // replay the old account's token instead of asking the platform.
    PlatformSDK::login_result = "old";
    HostActivity::TakeCalls();
    sdk.DYJBHS(std::string("{\"type\":\"logout\"}"));
    EXPECT_EQ(PlatformSDK::login_result, "");
    auto calls = HostActivity::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "OpenLogin");
    EXPECT_TRUE(log_->Has("DYJBHS openlogin"));
    EXPECT_EQ(Run("n = #PlatformInterface.got"), "");
    EXPECT_EQ(Global("n"), "0") << "not passed to the scripts";

    mainLoaded = true;
    // The quote, the closing brackets and the comment mark would end a Lua string and start new
    // code if the message were pasted into script text. The word "logout" in it also shows that,
    // with the main scripts loaded, no native login is opened.
    const std::string tricky = "logout\"]] os.exit(1) --[[";
    sdk.DYJBHS(tricky);
    sdk.DYJBHS(std::string("pay_ok"));
    // An empty message and a null one reach neither the platform nor the scripts, which is why n
    // is 2 below.
    sdk.DYJBHS(std::string());
    sdk.DYJBHS(std::nullopt);
    EXPECT_TRUE(HostActivity::TakeCalls().empty());
    EXPECT_EQ(Run("n = #PlatformInterface.got a = PlatformInterface.got[1] b = PlatformInterface.got[2]"), "");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("a"), tricky) << "the message arrives as a string, never as script text";
    EXPECT_EQ(Global("b"), "pay_ok");
    // Five calls give three lines, one for each message that has text.
    EXPECT_EQ(log_->Count("DYJBHS message = "), 3u);
}

// Payloads going to the platform and messages coming from it carry the
// player's data: every line stays, each names the value without showing it.
TEST_F(PlatformTest, PayloadLinesNameTheirValues) {
    PlatformSDK& sdk = PlatformSDK::GetInstance();
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string line;    // part of the line the log must hold
        const char* secret;  // what it must not hold
    };
    // Plain data is replaced as a whole by its summary. An address keeps its host and path
    // readable and only the part after the question mark is summarised, so the log still tells
    // which address was asked. Messages coming in are treated like plain data.
    const Case cases[] = {
        {"call_data", [&] { sdk.CallPlatformFunc("CopyText", "SECRETTEXT", ""); },
         "KeyPath: CallPlatformFunc key=CopyText, data=" + wc::ValueSummary("SECRETTEXT"), "SECRETTEXT"},
        {"call_address", [&] { sdk.CallPlatformFunc("DoGetRequest", "https://h.example/p?token=SECRETTOKEN", ""); },
         "data=https://h.example/p?" + wc::ValueSummary("token=SECRETTOKEN"), "SECRETTOKEN"},
        {"inbound_message", [&] { sdk.DYJBHS(std::string("pay_ok uid=SECRETUID")); },
         "DYJBHS message = " + wc::ValueSummary("pay_ok uid=SECRETUID"), "SECRETUID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        // One line shows that hiding the value did not drop the line or write it twice.
        EXPECT_EQ(log_->Count(c.line), 1u) << log_->Text();
        EXPECT_EQ(log_->Count(c.secret), 0u) << log_->Text();
    }
    HostActivity::TakeCalls();
}

TEST_F(PlatformTest, TheLastIPv4AddressOfAllInterfaces) {
    using native::NetAddress;
    using native::NetInterface;
    const auto v4 = NetAddress::Family::IPv4;
    const auto v6 = NetAddress::Family::IPv6;
    struct Case {
        const char* what;
        std::vector<NetInterface> list;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"none", {}, ""},
        {"loopback only", {{"lo", true, true, true, {{v4, "127.0.0.1"}, {v6, "::1"}}}}, "127.0.0.1"},
        {"several, the last wins",
         {{"lo", true, true, true, {{v4, "127.0.0.1"}}},
          {"eth0", true, false, true, {{v4, "10.0.0.5"}, {v6, "fe80::1"}, {v4, "10.0.0.6"}}},
          {"wlan0", true, false, true, {{v4, "192.168.1.9"}}}},
         "192.168.1.9"},
        {"IPv6-only interfaces are skipped",
         {{"eth0", true, false, true, {{v4, "10.0.0.5"}}}, {"tun0", true, false, false, {{v6, "fd00::2"}}}},
         "10.0.0.5"},
        {"an interface with no addresses", {{"eth0", true, false, true, {{v4, "10.1.1.1"}}}, {"eth1", false, false, false, {}}},
         "10.1.1.1"},
    };
    for (const auto& c : cases) {
        // The hook stands in for the machine's real interfaces, so the result does not depend on
        // where the test runs.
        PlatformSDK::hooks.interfaces = [&] { return c.list; };
        EXPECT_EQ(PlatformSDK::GetInstance().GetUserIPAddress(), c.address) << c.what;
    }
}

TEST_F(PlatformTest, VersionCheckAndReloadGoThroughTheDriversHooks) {
    std::vector<std::string> steps;
    PlatformSDK::hooks.isUpdateAfterLogin = [] { return true; };
    // Read by reference, so the two calls below see 2 and then 0.
    int option = 2;
    PlatformSDK::hooks.updateOption = [&] { return option; };
    PlatformSDK::hooks.unshowViewBg = [&] { steps.push_back("unshow"); };
    PlatformSDK::hooks.checkClientNeedUpdate = [&] { steps.push_back("check"); return true; };
    // With option 2 the background is hidden before the check runs; with option 0 the check runs
    // alone. The recorded steps are therefore unshow, check and then a single check.
    EXPECT_TRUE(PlatformSDK::GetInstance().CheckClientUpdate());
    option = 0;
    EXPECT_TRUE(PlatformSDK::GetInstance().CheckClientUpdate());
    EXPECT_EQ(steps, (std::vector<std::string>{"unshow", "check", "check"}));
    PlatformSDK::hooks.isUpdateAfterLogin = [] { return false; };
    // The check hook would still answer true, so the false comes from the login setting.
    EXPECT_FALSE(PlatformSDK::GetInstance().CheckClientUpdate());

    steps.clear();
    ASSERT_EQ(Run("ticks = 0 function tick() ticks = ticks + 1 end"), "");
    wc::LuaScriptMgr::GetInstance().SetLuaUpdateFun("tick");
    PlatformSDK::hooks.setReconnect = [&] { steps.push_back("reconnect"); };
    PlatformSDK::hooks.openLoadingPanel = [&] { steps.push_back("panel"); };
    PlatformSDK::hooks.toShowPanel = [&] { steps.push_back("ToShowPanel"); };
    PlatformSDK::GetInstance().ReStartResourceUpdate();
    // The order matters: the reconnect state is set before the loading panel is opened and shown.
    EXPECT_EQ(steps, (std::vector<std::string>{"reconnect", "panel", "ToShowPanel"}));
    // tick was registered before the reload, so an Update that still reached the scripts would
    // raise ticks to 1.
    wc::LuaScriptMgr::GetInstance().Update();
    EXPECT_EQ(Global("ticks"), "0") << "no script update runs after the reload starts";
}

}  // namespace
}  // namespace platformtest

// `wclient --script` on a probe over the scripts' view of the core, driver,
// resource, network and platform classes: every class and every function
// the manifest lists is there, and every Util function answers a call with
// good arguments without a binding error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// The classes of the group, as the class list gives them.
const std::set<std::string> kGroup = {
    "ZLog",       "Util",          "CookieManager", "CommonConst",     "HardWareQuality", "QualityInfo",
    "SyncResLoader", "UpdateRes",  "UILoadPanel",   "AsyncResLoader",  "NetManager",      "HttpManager",
    "HeartbeatThread", "PlatformSDK", "StatHelper", "WDevice",         "UploadFile",      "ImagePicker",
    "NoticePush", "SoundRecorder", "CSSleepManager", "WXHelper"};

TEST(UtilScriptProbe, EveryClassOfTheGroupAndEveryUtilFunctionAnswers) {
    std::ifstream in(std::string(WC_SOURCE_DIR) + "/bindings/manifest/classes.json");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::ostringstream group;
    group << "group = {\n";
    int classes = 0, utilFunctions = 0;
    for (const auto& c : manifest["classes"]) {
        const std::string name = c["name"];
        if (!kGroup.count(name) || !c["bound"].get<bool>()) continue;
        ++classes;
        group << "  { module = '" << c["module"].get<std::string>() << "', name = '" << name << "', functions = {";
        std::set<std::string> pending(c["pending"].begin(), c["pending"].end());
        for (const auto& f : c["functions"]) {
            if (pending.count(f.get<std::string>())) continue;
            group << "'" << f.get<std::string>() << "', ";
            if (name == "Util") ++utilFunctions;
        }
        group << "} },\n";
    }
    group << "}\n";
    ASSERT_EQ(classes, 22);
    ASSERT_EQ(utilFunctions, 114);

    const fs::path dir = fs::path(testing::TempDir()) / ("wc_util_probe_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "writable");
    {
        std::ifstream probe(std::string(WC_SOURCE_DIR) + "/tests/apps/wclient/util_probe.lua");
        std::ofstream out(dir / "probe.lua");
        out << group.str() << probe.rdbuf();
    }
    auto [code, out] = wctest::RunCommand(std::string("'") + WCLIENT_PATH + "' --size 1920x1080 --script '" +
                                          (dir / "probe.lua").string() + "' --writable '" +
                                          (dir / "writable").string() + "'");
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"util probe: classes 22, missing 0 ", "util probe: called 114, failed 0 ",
                             "util probe: iflog 1", "util probe: matrix true"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Good arguments raise no argument error of the binding layer.
    for (const char* text : {"expected, got", "no overload for method", "invalid arguments to method"})
        EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
    fs::remove_all(dir);
}

}  // namespace

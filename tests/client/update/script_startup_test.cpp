// The reload and the script start on the real subsystems: a script package
// in the packaged folder, the script manager's Lua state, the shader
// registry loading its independent bundle through a load the test finishes
// by hand, and the manager slots' own notes on the driver's trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/managers/Managers.h"
#include "ui/manager/UIResourceManager.h"
#include "client/reload/ScriptStartup.h"
#include "core/pak/ScriptPakSeed.h"
#include "engine/assets/BundleFile.h"
#include "native/pak/PakWriter.h"
#include "scene/ShaderManager.h"
#include "core/util/Util.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "tests/resource/bundle/BundleFixture.h"
#include "tests/support/LogCapture.h"

extern "C" {
#include <lua.h>
}

namespace {

using wc::ManagerTrace;
using wc::ScriptStartup;
using wc::ShaderManager;

constexpr const char* kShaderEx = "shader/shaderEX.mirel3d";

// debugAtMain records the switch as it stands while main.lua runs. tostring is needed because
// lua_tostring, which Global uses, gives null for a boolean.
const char* const kMain =
    "order = (order or '') .. 'main;'\n"
    "debugAtMain = tostring(OPEN_DEBUG_MODULE)\n"
    "function start() order = order .. 'start;' end\n"
    "function OnCreateUiManager() order = order .. 'ui;' end\n"
    "function ReConnectSuccess() order = order .. 'reconnect;' end\n"
    "frames = 0\n"
    "function update(dt) frames = frames + 1 end\n"
    "function LateUpdate() end\n"
    "function FixedUpdate(dt) end\n";

// Fixture in which ManagerTrace writes each noted call into calls, and the tests compare that list
// with expected sequences. Reload makes the request, Step advances frames, and FinishShaderLoad
// decides when the shader bundle arrives, so a test can hold the start back for as long as it
// likes.
class ScriptStartupTest : public bundletest::BundleTest {
protected:
    void SetUp() override {
        BundleTest::SetUp();
        ShaderManager::ResetInstance();
        wc::AllShaderLoadManagerEx::ResetInstance();
        ShaderManager::hooks = {};
        // Cleared so that a test can see the script start turn it on.
        wc::UIResourceManager::mRealSynchronization = false;
        ManagerTrace::sink = [this](std::string_view call) { calls.emplace_back(call); };
        Pak({{"lua_source/core/global.lua", "function traceback() return '<trace>' end"},
             {"lua_source/main.lua", kMain},
             {"lua_source/reload.lua", "order = order .. 'reload;'"}});
        savedLoaderHooks_ = wc::LuaLoader::hooks;
        // The name returned here must match the file that Pak writes, or the loader is pointed at
        // a package that does not exist.
        wc::LuaLoader::hooks.getPakFiles = [](const std::string&) { return std::vector<std::string>{"game.pak"}; };
        // As the composition root installs it.
        wc::Util::hooks.luaFileExists = [](const std::string& path) {
            return wc::LuaLoader::GetInstance().IsFileExist(path);
        };
        // Init comes last, when the package is on disk and the hooks are in place.
        wc::LuaLoader::GetInstance().Init();
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first; whatever the resets below would note
        // is no longer recorded.
        ManagerTrace::sink = nullptr;
        ShaderManager::ResetInstance();
        wc::AllShaderLoadManagerEx::ResetInstance();
        wc::LuaLoader::DestroyInstance();
        wc::LuaScriptMgr::DestroyInstance();
        wc::LuaLoader::hooks = savedLoaderHooks_;
        wc::Util::hooks.luaFileExists = nullptr;
        BundleTest::TearDown();
    }

    // Packs the texts as raw bytes with the script package seed and writes them to one fixed path,
    // so another call replaces the package. ASSERT_TRUE needs a function that returns void.
    void Pak(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<native::pak::PakInput> inputs;
        for (const auto& [path, text] : files) inputs.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end())});
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(native::pak::BuildPackage(inputs, wc::kScriptPakSeed.Value(), bytes, error)) << error;
        ASSERT_TRUE(native::pak::WriteFileAtomically((packaged_ / "scriptspak/android/game.pak").string(), bytes, error))
            << error;
    }
    // The independent shader bundle exists: its load waits for the test.
    void ShaderBundleOnDisk() { Writable("/assetbundle/android/" + std::string(kShaderEx), "x"); }
    // Returns the pending load's url, which is also its key in loads.pending, or an empty string
    // when no shader load is waiting.
    std::string PendingShaderLoad() const {
        for (const auto& [url, load] : loads.pending)
            if (url.find("shaderEX") != std::string::npos) return url;
        return {};
    }
    // Completes the waiting load with a bundle built in memory; the "x" that ShaderBundleOnDisk
    // writes only makes the file exist. Fails when nothing is pending, so callers that are unsure
    // check PendingShaderLoad first.
    void FinishShaderLoad() {
        const std::string url = PendingShaderLoad();
        ASSERT_FALSE(url.empty()) << "the shader bundle is not loading";
        engine::BundleContents c;
        c.name = "shaderEX";
        // Both lists are empty, so this config names no shader.
        const std::string config = R"({"shaderNames": [], "shaderPaths": []})";
        c.entries.push_back({"ShaderEXConfig", engine::AssetType::Text, {config.begin(), config.end()}});
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(engine::WriteBundle(c, bytes, error)) << error;
        // The load is copied out of the map before its entry is erased, because it is filled in
        // afterwards.
        auto load = loads.pending[url];
        loads.pending.erase(url);
        // The bundle is set before isDone, so a load that reads as done already has its bundle.
        load->bundle = engine::AssetBundle::LoadFromMemory(bytes, url);
        load->isDone = true;
    }
    void Reload(bool isReConnect) {
        ScriptStartup::Request request;
        request.isReConnect = isReConnect;
        request.openDebugModule = true;
        // Both flags are changed by the call: loadMainLua becomes true once main.lua has been
        // tried, and hasUpdate is cleared on the reconnect path. As members they carry over to the
        // next Reload, as they would for a caller that keeps them.
        ScriptStartup::Reload(request, loadMainLua, hasUpdate);
    }
    // The frame as the driver runs it: the engine frame (tasks), the scripts'
    // update, the bundle loads' late step.
    void Step() {
        // The late step comes last, so a bundle finished by hand is taken up at the end of a step,
        // and the tasks can see it only in the next one.
        clock.Advance(0.016);
        loop.RunFrame();
        wc::LuaScriptMgr::GetInstance().Update();
        wc::BatchManager::instance().OnLateUpdate();
    }
    std::string Global(const char* name) {
        lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
        lua_getglobal(L, name);
        const char* s = lua_tostring(L, -1);
        // The text is copied before the pop, since Lua guarantees the pointer only while the value
        // is on the stack. Numbers become text too, so "frames" can go through std::stoi; a
        // missing global gives "<nil>".
        std::string out = s ? s : "<nil>";
        lua_pop(L, 1);
        return out;
    }
    // Gives the trace from the first start call to its end, or nothing while the scripts have not
    // started. Because the tail is included, a second start would make the result longer than
    // kStart, so comparing with kStart also proves that there was only one.
    std::vector<std::string> StartCalls() const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == "MiniGameHelper.DoLuaPerfRecord") return {calls.begin() + static_cast<long>(i), calls.end()};
        return {};
    }
    bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    const std::vector<std::string> kStart = {"MiniGameHelper.DoLuaPerfRecord",
                                             "LuaScriptMgr.CallLuaFunction(start)",
                                             "LuaScriptMgr.SetLuaUpdateFun(update)",
                                             "LuaScriptMgr.SetLuaLateUpdateFun(LateUpdate)",
                                             "LuaScriptMgr.SetLuaFixedUpdateFun(FixedUpdate)",
                                             "LuaScriptMgr.CallLuaFunction(OnCreateUiManager)",
                                             "ModelDataManager.ReadModelDataSkinQuality",
                                             "ProtocalAnalyze.RegisterRecvCallback",
                                             "UIResourceManager.mRealSynchronization"};
    // The part of the trace shared by the first start and the reconnect, before the two paths
    // part.
    const std::vector<std::string> kReloadHead = {"LuaLoader.ReloadPak", "ResService.ClearList",
                                                  "LuaScriptMgr.SetGlobalBool(OPEN_DEBUG_MODULE)", "LuaLoader.Start"};

    wc::LuaLoader::Hooks savedLoaderHooks_;
    wctest::LogCapture log;
    std::vector<std::string> calls;
    bool loadMainLua = false;
    bool hasUpdate = false;
};

TEST_F(ScriptStartupTest, FirstStartReloadsThenWaitsForShaders) {
    ShaderBundleOnDisk();
    Reload(false);
    std::vector<std::string> expect = kReloadHead;
    for (const char* c : {"LuaScriptMgr.DoFile(main.lua)", "UIResourceManager.Reload", "ShaderManager.LoadShaderBundle"})
        expect.push_back(c);
    // The whole trace is compared, so a start call made too early would fail here as well.
    EXPECT_EQ(calls, expect);
    EXPECT_TRUE(loadMainLua);
    EXPECT_EQ(Global("order"), "main;");
    EXPECT_EQ(Global("debugAtMain"), "true") << "the switch is set before main.lua runs";

    // Shaders still loading: nothing starts, frame after frame.
    for (int i = 0; i < 3; ++i) Step();
    ASSERT_FALSE(PendingShaderLoad().empty());
    EXPECT_TRUE(StartCalls().empty());

    // A completion while the registry still loads: the wait logs every frame.
    ShaderManager::ShaderLoadCompleteCallBack early = ShaderManager::GetInstance().OnAllShaderLoadCompleteForUpdate;
    ASSERT_TRUE(early);
    // Calling the copied completion by hand begins the wait while the bundle is still loading. The
    // first log line comes from this call itself, before any step.
    early();
    EXPECT_EQ(log.Count("Shader not load complete yet, can't start lua!!!"), 1u);
    Step();
    Step();
    // One line from the call plus one from each of the two steps makes three.
    EXPECT_EQ(log.Count("Shader not load complete yet, can't start lua!!!"), 3u);
    EXPECT_TRUE(StartCalls().empty());

    // The bundle lands (in the late step); its own completion starts no
    // second wait.
    FinishShaderLoad();
    Step();
    ASSERT_TRUE(ShaderManager::GetInstance().CheckAllShaderLoadComplete());
    Step();  // the check passes; one more frame follows
    EXPECT_TRUE(StartCalls().empty());
    // The first step after FinishShaderLoad takes up the bundle in its late part, the second sees
    // the check pass, and this third one starts the scripts.
    Step();
    EXPECT_EQ(StartCalls(), kStart);
    EXPECT_EQ(Global("order"), "main;start;ui;");
    EXPECT_TRUE(wc::UIResourceManager::mRealSynchronization);
    EXPECT_TRUE(log.Has("[timeLog] wClientProxy startLua. startTime = "));
    EXPECT_TRUE(log.Has("[timeLog] end to load shader!! 耗时 = "));
    EXPECT_FALSE(Has("LuaScriptMgr.ReloadFile(reload)"));
    EXPECT_FALSE(Has("LuaScriptMgr.CallLuaFunction(ReConnectSuccess)"));
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(StartCalls(), kStart) << "scripts start once";
}

TEST_F(ScriptStartupTest, ShadersAlreadyLoadedStartExactlyOneFrameLater) {
    // No shader bundle on disk: the built-in library completes the load at once.
    Reload(false);
    ASSERT_TRUE(ShaderManager::GetInstance().CheckAllShaderLoadComplete());
    // Even with nothing to wait for, the start is put off to the next frame, so Reload returns
    // before any start call is made.
    EXPECT_TRUE(StartCalls().empty()) << "not in the frame of the completion";
    EXPECT_FALSE(log.Has("Shader not load complete yet"));
    Step();
    EXPECT_EQ(StartCalls(), kStart);
    // The step that starts the scripts may already have run their update, so the count is read
    // here and only the difference is checked.
    const int frames = std::stoi(Global("frames"));
    Step();
    EXPECT_EQ(StartCalls(), kStart) << "scripts start once";
    EXPECT_EQ(std::stoi(Global("frames")), frames + 1) << "the script's update runs every frame";
}

TEST_F(ScriptStartupTest, ARestartedShaderLoadStartsTheScriptsOnce) {
    ShaderBundleOnDisk();
    Reload(false);
    // The update finishes again before the first bundle lands: the load
    // starts again, and the bundles of both loads land.
    Reload(false);
    FinishShaderLoad();
    Step();
    // The second request may or may not leave a load of its own waiting, so it is finished only if
    // there is one.
    if (!PendingShaderLoad().empty()) FinishShaderLoad();
    for (int i = 0; i < 4; ++i) Step();
    // Two completions must lead to one start. The single "main;" below also shows that the second
    // Reload found loadMainLua set and left main.lua alone.
    EXPECT_EQ(StartCalls(), kStart);
    EXPECT_EQ(Global("order"), "main;start;ui;");
}

// The name becomes the end of the test's name, and hasUpdate decides whether the effect dependency
// config is read again.
struct ReconnectCase {
    const char* name;
    bool hasUpdate;
};

class ReconnectTest : public ScriptStartupTest, public testing::WithParamInterface<ReconnectCase> {};

TEST_P(ReconnectTest, ReloadAndReConnectSuccessOnly) {
    Reload(false);  // the first start ran main.lua
    Step();
    ASSERT_EQ(Global("order"), "main;start;ui;");
    // Drops the trace of the first start, so the comparison below covers the reconnect alone.
    calls.clear();
    hasUpdate = GetParam().hasUpdate;
    Reload(true);
    std::vector<std::string> expect = kReloadHead;
    expect.push_back("UIResourceManager.Reload");
    if (GetParam().hasUpdate) expect.push_back("FxManager.ReadEffectDependencyConfig");
    for (const char* c : {"LuaScriptMgr.ReloadFile(reload)", "LuaScriptMgr.SetLuaUpdateFun(update)",
                          "LuaScriptMgr.CallLuaFunction(ReConnectSuccess)"})
        expect.push_back(c);
    // Checked before any Step, so the reconnect path finishes inside Reload and does not wait for
    // shaders. Only the update function is set again; the late and fixed ones are not in the
    // trace.
    EXPECT_EQ(calls, expect);
    EXPECT_FALSE(hasUpdate) << "cleared on the reconnect path";
    // Two more frames would bring out a start that had been put off.
    Step();
    Step();
    EXPECT_EQ(Global("order"), "main;start;ui;reload;reconnect;");
    EXPECT_FALSE(Has("LuaScriptMgr.CallLuaFunction(start)"));
    EXPECT_FALSE(Has("LuaScriptMgr.DoFile(main.lua)"));
}

// The generator uses the name field, giving tests such as
// Cases/ReconnectTest.ReloadAndReConnectSuccessOnly/withUpdate. GoogleTest requires these names to
// be unique.
INSTANTIATE_TEST_SUITE_P(Cases, ReconnectTest,
                         testing::Values(ReconnectCase{"withUpdate", true}, ReconnectCase{"noUpdate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptStartupTest, MainLuaRunsOncePerProcessEvenWhenItFails) {
    // No package at all: the reopen fails and main.lua cannot be found.
    wc::LuaLoader::hooks.getPakFiles = [](const std::string&) { return std::vector<std::string>{}; };
    std::filesystem::remove(packaged_ / "scriptspak/android/game.pak");
    wc::LuaLoader::GetInstance().Init();
    Reload(false);
    EXPECT_TRUE(log.Has("[keypath] LuaLoad reload pak error"));
    EXPECT_TRUE(Has("LuaLoader.Start")) << "a failed reopen goes on";
    EXPECT_TRUE(loadMainLua);
    calls.clear();
    // The flag is already true from the failed attempt, so the call leaves no trace: a failure
    // counts as the one run.
    ScriptStartup::LoadMainLua(loadMainLua);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScriptStartupTest, RegistryDroppedDuringTheWaitStartsNothing) {
    ShaderBundleOnDisk();
    Reload(false);
    ShaderManager::ResetInstance();  // the registry goes while its bundle loads
    // Dropping the registry may leave its load waiting. If so, it is completed, to show that a
    // late bundle does not start the scripts either.
    if (!PendingShaderLoad().empty()) FinishShaderLoad();
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_TRUE(StartCalls().empty());
    // main.lua ran inside Reload, before the registry was dropped, so its entry stays while
    // "start;" and "ui;" never come.
    EXPECT_EQ(Global("order"), "main;");
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/reload/ScriptStartup.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using wc::ReloadHooks;
using wc::ScriptStartup;

// Notes every call; the shaders complete when the test says so. Table()
// makes the reload's table of it.
class RecordingServices {
public:
    std::shared_ptr<ReloadHooks> Table() {
        auto h = std::make_shared<ReloadHooks>();
        h->ReloadPak = [this] { return ReloadPak(); };
        h->StartLoader = [this] { StartLoader(); };
        h->ClearResList = [this] { ClearResList(); };
        h->SetLuaBool = [this](const std::string& n, bool v) { SetLuaBool(n, v); };
        h->DoFile = [this](const std::string& f) { return DoFile(f); };
        h->ReloadFile = [this](const std::string& f) { ReloadFile(f); };
        h->CallLuaFunction = [this](const std::string& n) { CallLuaFunction(n); };
        h->SetLuaUpdateFun = [this](const std::string& n) { SetLuaUpdateFun(n); };
        h->SetLuaLateUpdateFun = [this](const std::string& n) { SetLuaLateUpdateFun(n); };
        h->SetLuaFixedUpdateFun = [this](const std::string& n) { SetLuaFixedUpdateFun(n); };
        h->ReloadUIResource = [this] { ReloadUIResource(); };
        h->SetRealSynchronization = [this](bool on) { SetRealSynchronization(on); };
        h->ReadEffectDependencyConfig = [this] { ReadEffectDependencyConfig(); };
        h->ReadModelDataSkinQuality = [this] { ReadModelDataSkinQuality(); };
        h->RegisterRecvCallback = [this] { RegisterRecvCallback(); };
        h->DoLuaPerfRecord = [this] { DoLuaPerfRecord(); };
        h->LoadShaderBundle = [this](std::function<void()> forUpdate) { LoadShaderBundle(std::move(forUpdate)); };
        h->AllShaderLoadComplete = [this] { return AllShaderLoadComplete(); };
        h->StartLoadShaderTime = [this] { return shaderStart; };
        h->SetStartLoadShaderTime = [this](float t) { shaderStart = t; };
        h->OpenDebugModule = [this] { return OpenDebugModule(); };
        h->PrintObfuscatorInfo = [this] { PrintObfuscatorInfo(); };
        h->Now = [this] { return Now(); };
        return h;
    }
    bool ReloadPak() { return Note("ReloadPak"), pakOk; }
    void StartLoader() { Note("LuaLoader.Start"); }
    void ClearResList() { Note("ResService.ClearList"); }
    void SetLuaBool(const std::string& n, bool v) { Note("SetLuaBool(" + n + "," + (v ? "true" : "false") + ")"); }
    bool DoFile(const std::string& f) { return Note("DoFile(" + f + ")"), mainOk; }
    void ReloadFile(const std::string& f) { Note("ReloadFile(" + f + ")"); }
    void CallLuaFunction(const std::string& n) { Note("Call(" + n + ")"); }
    void SetLuaUpdateFun(const std::string& n) { Note("SetLuaUpdateFun(" + n + ")"); }
    void SetLuaLateUpdateFun(const std::string& n) { Note("SetLuaLateUpdateFun(" + n + ")"); }
    void SetLuaFixedUpdateFun(const std::string& n) { Note("SetLuaFixedUpdateFun(" + n + ")"); }
    void ReloadUIResource() { Note("UIResourceManager.Reload"); }
    void SetRealSynchronization(bool on) { Note(on ? "RealSync(true)" : "RealSync(false)"); }
    void ReadEffectDependencyConfig() { Note("FxManager.ReadEffectDependencyConfig"); }
    void ReadModelDataSkinQuality() { Note("ModelDataManager.ReadModelDataSkinQuality"); }
    void RegisterRecvCallback() { Note("ProtocalAnalyze.RegisterRecvCallback"); }
    void DoLuaPerfRecord() { Note("MiniGameHelper.DoLuaPerfRecord"); }
    void LoadShaderBundle(std::function<void()> forUpdate) {
        Note("ShaderManager.LoadShaderBundle");
        pending = std::move(forUpdate);
        if (shadersAtOnce) CompleteShaders();
    }
    bool AllShaderLoadComplete() { return shadersLoaded; }
    bool OpenDebugModule() { return debugModule; }
    void PrintObfuscatorInfo() { Note("PrintObfuscatorInfo"); }
    float Now() { return static_cast<float>(engine::Time::timeAsDouble()); }

    void CompleteShaders() {
        shadersLoaded = true;
        if (auto cb = std::move(pending)) cb();
    }
    size_t Index(const std::string& call) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == call) return i;
        return std::string::npos;
    }
    bool Has(const std::string& call) const { return Index(call) != std::string::npos; }

    std::vector<std::string> calls;
    std::function<void()> pending;
    bool pakOk = true, mainOk = true, shadersAtOnce = false, shadersLoaded = false, debugModule = true;
    float shaderStart = 0;

private:
    void Note(std::string c) { calls.push_back(std::move(c)); }
};

class ScriptStartupTest : public enginetest::EngineTest {
protected:
    const std::vector<std::string> kStart = {"MiniGameHelper.DoLuaPerfRecord",
                                             "Call(start)",
                                             "SetLuaUpdateFun(update)",
                                             "SetLuaLateUpdateFun(LateUpdate)",
                                             "SetLuaFixedUpdateFun(FixedUpdate)",
                                             "Call(OnCreateUiManager)",
                                             "ModelDataManager.ReadModelDataSkinQuality",
                                             "ProtocalAnalyze.RegisterRecvCallback",
                                             "RealSync(true)"};
    std::vector<std::string> StartCalls() const {
        size_t i = s->Index("MiniGameHelper.DoLuaPerfRecord");
        if (i == std::string::npos) return {};
        return std::vector<std::string>(s->calls.begin() + static_cast<long>(i), s->calls.end());
    }

    wctest::LogCapture log;
    std::shared_ptr<RecordingServices> s = std::make_shared<RecordingServices>();
    std::shared_ptr<ReloadHooks> table = s->Table();
    bool loadMainLua = false;
    bool hasUpdate = false;
};

TEST_F(ScriptStartupTest, FirstStartReloadsThenWaitsForShaders) {
    ScriptStartup::Reload(table, false, loadMainLua, hasUpdate);
    EXPECT_EQ(s->calls, (std::vector<std::string>{"ReloadPak", "ResService.ClearList",
                                                  "SetLuaBool(OPEN_DEBUG_MODULE,true)", "LuaLoader.Start",
                                                  "DoFile(main.lua)", "UIResourceManager.Reload",
                                                  "ShaderManager.LoadShaderBundle", "PrintObfuscatorInfo"}));
    EXPECT_TRUE(loadMainLua);

    // Shaders still loading: nothing starts, frame after frame.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(StartCalls().empty());

    // Completion while not all are loaded yet: the wait logs every frame.
    s->shadersLoaded = false;
    auto cb = std::move(s->pending);
    cb();
    EXPECT_EQ(log.Count("Shader not load complete yet, can't start lua!!!"), 1u);
    Frame();
    Frame();
    EXPECT_EQ(log.Count("Shader not load complete yet, can't start lua!!!"), 3u);
    EXPECT_TRUE(StartCalls().empty());

    s->shadersLoaded = true;
    Frame();  // the check passes; one more frame follows
    EXPECT_TRUE(StartCalls().empty());
    Frame();
    EXPECT_EQ(StartCalls(), kStart);
    EXPECT_TRUE(log.Has("[timeLog] wClientProxy startLua. startTime = "));
    EXPECT_TRUE(log.Has("[timeLog] end to load shader!! 耗时 = "));
    EXPECT_FALSE(s->Has("ReloadFile(reload)"));
    EXPECT_FALSE(s->Has("Call(ReConnectSuccess)"));
}

TEST_F(ScriptStartupTest, ShadersAlreadyLoadedStartExactlyOneFrameLater) {
    s->shadersAtOnce = true;
    ScriptStartup::Reload(table, false, loadMainLua, hasUpdate);
    EXPECT_TRUE(StartCalls().empty()) << "not in the frame of the completion";
    EXPECT_FALSE(log.Has("Shader not load complete yet"));
    Frame();
    EXPECT_EQ(StartCalls(), kStart);
    Frame();
    EXPECT_EQ(StartCalls(), kStart) << "scripts start once";
}

struct ReconnectCase {
    const char* name;
    bool hasUpdate;
};

class ReconnectTest : public ScriptStartupTest, public testing::WithParamInterface<ReconnectCase> {};

TEST_P(ReconnectTest, ReloadAndReConnectSuccessOnly) {
    loadMainLua = true;  // the first start ran it
    hasUpdate = GetParam().hasUpdate;
    ScriptStartup::Reload(table, true, loadMainLua, hasUpdate);
    std::vector<std::string> expect = {"ReloadPak", "ResService.ClearList", "SetLuaBool(OPEN_DEBUG_MODULE,true)",
                                       "LuaLoader.Start", "UIResourceManager.Reload"};
    if (GetParam().hasUpdate) expect.push_back("FxManager.ReadEffectDependencyConfig");
    for (const char* c : {"ReloadFile(reload)", "SetLuaUpdateFun(update)", "Call(ReConnectSuccess)", "PrintObfuscatorInfo"})
        expect.push_back(c);
    EXPECT_EQ(s->calls, expect);
    EXPECT_FALSE(hasUpdate) << "cleared on the reconnect path";
    Frame();
    Frame();
    EXPECT_FALSE(s->Has("Call(start)"));
    EXPECT_FALSE(s->Has("DoFile(main.lua)"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReconnectTest,
                         testing::Values(ReconnectCase{"withUpdate", true}, ReconnectCase{"noUpdate", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptStartupTest, MainLuaRunsOncePerProcessEvenWhenItFails) {
    s->mainOk = false;
    s->pakOk = false;
    ScriptStartup::Reload(table, false, loadMainLua, hasUpdate);
    EXPECT_TRUE(log.Has("[keypath] LuaLoad reload pak error"));
    EXPECT_TRUE(s->Has("LuaLoader.Start")) << "a failed reopen goes on";
    EXPECT_TRUE(loadMainLua);
    s->calls.clear();
    ScriptStartup::LoadMainLua(*table, loadMainLua);
    EXPECT_TRUE(s->calls.empty());
}

TEST_F(ScriptStartupTest, ServicesDroppedDuringTheWaitStartNothing) {
    ScriptStartup::Reload(table, false, loadMainLua, hasUpdate);
    auto cb = s->pending;
    std::weak_ptr<ReloadHooks> weak = table;
    table.reset();
    s.reset();
    EXPECT_TRUE(weak.expired());
    cb();  // the completion of services that are gone
    Frame();
    Frame();
}

}  // namespace

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/reload/ScriptStartup.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using wc::IReloadServices;
using wc::ScriptStartup;

// Notes every call; the shaders complete when the test says so.
class RecordingServices : public IReloadServices {
public:
    bool ReloadPak() override { return Note("ReloadPak"), pakOk; }
    void StartLoader() override { Note("LuaLoader.Start"); }
    void ClearResList() override { Note("ResService.ClearList"); }
    void SetLuaBool(const std::string& n, bool v) override { Note("SetLuaBool(" + n + "," + (v ? "true" : "false") + ")"); }
    bool DoFile(const std::string& f) override { return Note("DoFile(" + f + ")"), mainOk; }
    void ReloadFile(const std::string& f) override { Note("ReloadFile(" + f + ")"); }
    void CallLuaFunction(const std::string& n) override { Note("Call(" + n + ")"); }
    void SetLuaUpdateFun(const std::string& n) override { Note("SetLuaUpdateFun(" + n + ")"); }
    void SetLuaLateUpdateFun(const std::string& n) override { Note("SetLuaLateUpdateFun(" + n + ")"); }
    void SetLuaFixedUpdateFun(const std::string& n) override { Note("SetLuaFixedUpdateFun(" + n + ")"); }
    void ReloadUIResource() override { Note("UIResourceManager.Reload"); }
    void SetRealSynchronization(bool on) override { Note(on ? "RealSync(true)" : "RealSync(false)"); }
    void ReadEffectDependencyConfig() override { Note("FxManager.ReadEffectDependencyConfig"); }
    void ReadModelDataSkinQuality() override { Note("ModelDataManager.ReadModelDataSkinQuality"); }
    void RegisterRecvCallback() override { Note("ProtocalAnalyze.RegisterRecvCallback"); }
    void DoLuaPerfRecord() override { Note("MiniGameHelper.DoLuaPerfRecord"); }
    void LoadShaderBundle(std::function<void()> forUpdate) override {
        Note("ShaderManager.LoadShaderBundle");
        pending = std::move(forUpdate);
        if (shadersAtOnce) CompleteShaders();
    }
    bool AllShaderLoadComplete() override { return shadersLoaded; }
    bool OpenDebugModule() override { return debugModule; }
    void PrintObfuscatorInfo() override { Note("PrintObfuscatorInfo"); }
    float Now() override { return static_cast<float>(engine::Time::timeAsDouble()); }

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
    bool loadMainLua = false;
    bool hasUpdate = false;
};

TEST_F(ScriptStartupTest, FirstStartReloadsThenWaitsForShaders) {
    ScriptStartup::Reload(s, false, loadMainLua, hasUpdate);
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
    ScriptStartup::Reload(s, false, loadMainLua, hasUpdate);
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
    ScriptStartup::Reload(s, true, loadMainLua, hasUpdate);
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
    ScriptStartup::Reload(s, false, loadMainLua, hasUpdate);
    EXPECT_TRUE(log.Has("[keypath] LuaLoad reload pak error"));
    EXPECT_TRUE(s->Has("LuaLoader.Start")) << "a failed reopen goes on";
    EXPECT_TRUE(loadMainLua);
    s->calls.clear();
    ScriptStartup::LoadMainLua(*s, loadMainLua);
    EXPECT_TRUE(s->calls.empty());
}

TEST_F(ScriptStartupTest, ServicesDroppedDuringTheWaitStartNothing) {
    ScriptStartup::Reload(s, false, loadMainLua, hasUpdate);
    auto cb = s->pending;
    std::weak_ptr<RecordingServices> weak = s;
    s.reset();
    EXPECT_TRUE(weak.expired());
    cb();  // the completion of services that are gone
    Frame();
    Frame();
}

}  // namespace

// The update walk and the script start against a real Lua state and a real
// script package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "client/reload/ScriptStartup.h"
#include "client/statemachine/GameStateMachine.h"
#include "client/update/UpdateControllerEx.h"
#include "engine/app/Application.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"
#include "resource/ResService.h"
#include "script/LuaScriptMgr.h"
#include "tests/client/update/RecordingView.h"
#include "tests/script/ScriptMgrFixture.h"

namespace {

using updatetest::RecordingView;

// Fixture that runs the update controller, the frame loop and the script manager together on one
// test clock. Tests call ToShowPanel, step with Frame(), and read what the Lua code wrote to its
// globals, so a wrong order of script calls shows up as a wrong string.
class ScriptedUpdate : public mgrtest::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        engine::Tasks::Clear();
        engine::Time::SetClock(&clock);
        // main.lua starts with (order or ''), so running it a second time in the same Lua state
        // would add a second "main;" instead of hiding the first. The callbacks table holds the
        // three state handlers under the keys StateEnter, StateUpdate and StateQuit.
        MakePak("game.pak",
                {
                    {"lua_source/core/global.lua", mgrtest::kGlobal},
                    {"lua_source/main.lua",
                     "order = (order or '') .. 'main;'\n"
                     "frames = 0\n"
                     "function start() order = order .. 'start;' end\n"
                     "function OnCreateUiManager() order = order .. 'ui;' end\n"
                     "function update(dt) frames = frames + 1 end\n"
                     "function LateUpdate() end\n"
                     "function FixedUpdate(dt) end\n"
                     "function ReConnectSuccess() order = order .. 'reconnect;' end\n"
                     "states = ''\n"
                     "function onEnter(name) states = states .. 'enter:' .. name .. ';' end\n"
                     "function onUpdate(name, dt) states = states .. 'update:' .. name .. ':' .. dt .. ';' end\n"
                     "function onExit(name) states = states .. 'exit:' .. name .. ';' end\n"
                     "callbacks = { StateEnter = onEnter, StateUpdate = onUpdate, StateQuit = onExit }\n"},
                    {"lua_source/reload.lua", "order = order .. 'reload;'"},
                });
        packagedNames_ = {"game.pak"};
        // The packaged version and level the first start records, read
        // through the host's packaged folder.
        oldPackaged_ = engine::Application::streamingAssetsPath;
        // This is a process-wide static, so the old value is saved first and TearDown puts it
        // back.
        engine::Application::streamingAssetsPath = packaged_;
        for (const auto& [name, text] : {std::pair<const char*, const char*>{"version/version.txt", " 120\n"},
                                         {"version/level.txt", "40"}}) {
            // The folder has to exist before the stream can create a file in it. The second pass
            // finds it there, which create_directories accepts.
            std::filesystem::create_directories(std::filesystem::path(packaged_) / "version");
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before c.Init() below.
            std::ofstream(std::filesystem::path(packaged_) / name) << text;
        }
        wc::LuaLoader::GetInstance().Init();
        view.Install(packaged_);
        // The update's records in a fresh update database of the test's
        // writable folder.
        native::HostActivity::ClearAnswers();
        wc::ResService::GetInstance().Reset();
        // A fatal failure here ends SetUp before c.Init() and skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(wc::ResService::GetInstance().InfoDbOpen());
        c.Init();
    }
    void TearDown() override {
        wc::ResService::GetInstance().CloseAllDB();
        native::HostActivity::ClearAnswers();
        engine::Application::streamingAssetsPath = oldPackaged_;
        view.Uninstall();
        engine::Scene::DestroyAll();
        engine::Tasks::Clear();
        // The clock is a member of the fixture, so the static pointer to it must be dropped before
        // the fixture is destroyed.
        engine::Time::SetClock(nullptr);
        ScriptHost::TearDown();
    }
    // One engine frame (it resumes the tasks), then the driver's order: the
    // script's update before the update controller.
    void Frame() {
        // The clock moves before the frame runs, by the same 0.1 seconds that the controller is
        // given.
        clock.Advance(0.1);
        loop.RunFrame();
        wc::LuaScriptMgr::GetInstance().Update();
        c.Update(0.1f);
    }

    // The host's copies of packaged files to this destination so far.
    int Exports(const std::string& destination) {
        // Newly taken calls are added to those of earlier checks, so the count covers the whole
        // test. That is why the check after the reconnect expects 1 again, not 0.
        for (const auto& call : native::HostActivity::TakeCalls())
            if (call.key == "ExportResourceFile2OtherPath") exports.push_back(call.data);
        // The destination is matched with its quotes, as a complete string value in the call data,
        // so a longer path that merely contains it does not count.
        return static_cast<int>(std::count_if(exports.begin(), exports.end(), [&](const std::string& data) {
            return data.find("\"" + destination + "\"") != std::string::npos;
        }));
    }

    std::vector<std::string> exports;
    std::string oldPackaged_;
    engine::TestClock clock;
    engine::FrameLoop loop;

    RecordingView view;
    wc::UpdateControllerEx c;
};

TEST_F(ScriptedUpdate, FirstStartThenReconnect) {
    c.ToShowPanel();
    // Four frames are enough for the walk to reach UpdateFinish with the scripts started.
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_EQ(c.CurrentStateName(), "UpdateFinish");
    EXPECT_EQ(Global("order"), "main;start;ui;");
    // The count depends on which of the four frames started the scripts, so the test keeps the
    // value and checks that one more frame adds exactly one.
    const int framesBefore = std::stoi(Global("frames"));
    EXPECT_GT(framesBefore, 0) << "the script's update runs every frame";
    Frame();
    EXPECT_EQ(std::stoi(Global("frames")), framesBefore + 1);
    // The first start asked the host to copy the packaged script package
    // aside.
    EXPECT_EQ(Exports("scriptspak_source/android/game.pak"), 1);

    // The update runs again while the game runs: the reconnect path.
    c.ToShowPanel();
    for (int i = 0; i < 4; ++i) Frame();
    // The Lua state is the one from the first start: the earlier entries are still there, and
    // neither "main;" nor "start;" is added again.
    EXPECT_EQ(Global("order"), "main;start;ui;reload;reconnect;");
    EXPECT_EQ(Exports("scriptspak_source/android/game.pak"), 1) << "no second first start";
}

TEST_F(ScriptedUpdate, ScriptCallbacksOfStates) {
    ASSERT_TRUE(Boot({"game.pak"}));
    wc::LuaScriptMgr& mgr = wc::LuaScriptMgr::GetInstance();
    // The handlers are globals that main.lua defines, so it must run before GetFunction and
    // GetTable can fetch them.
    mgr.DoFile("main.lua");
    namespace sm = wc::StateMachine;
    sm::GameStateMachine m;
    ASSERT_TRUE(m.CreateSink("s"));
    sm::StateMachineState* funcs = m.CreateNormalState("Funcs", "s");
    sm::StateMachineState* table = m.CreateNormalState("Table", "s");
    // One state holds three separate function handles, the other a single table whose handlers are
    // found by key. Both lead to the same Lua functions, so one journal string compares the two
    // ways of calling.
    funcs->m_callback_type = sm::StateCallbackType::CALLT_MULIT_FUNC_OBJ;
    funcs->m_enter_func = mgr.lua->GetFunction("onEnter");
    funcs->m_excute_func = mgr.lua->GetFunction("onUpdate");
    funcs->m_exit_func = mgr.lua->GetFunction("onExit");
    table->m_callback_type = sm::StateCallbackType::CALLT_FUNC_IN_TABLE;
    table->m_callback_table = mgr.lua->GetTable("callbacks");

    m.ChangeStateForce("Funcs");
    // 0.5 and 0.25 are exact in binary, so Lua prints them without rounding digits. A step such as
    // 0.1f would not print as 0.1.
    m.Update(0.5f);
    m.ChangeStateForce("Table");
    m.Update(0.25f);
    EXPECT_EQ(Global("states"), "enter:Funcs;update:Funcs:0.5;exit:Funcs;enter:Table;update:Table:0.25;");

    // Clearing gives the handles back; the state calls nothing afterwards.
    wc::LuaFunctionPtr enter = funcs->m_enter_func;
    // The local handle keeps the function alive after the state lets go, so its count can still be
    // read and must drop by exactly one.
    const int uses = enter->count;
    funcs->ClearCallbackInfo();
    EXPECT_EQ(enter->count, uses - 1);
    EXPECT_EQ(funcs->m_enter_func, nullptr);
    EXPECT_EQ(funcs->GetCallbackType(), sm::StateCallbackType::CALLT_NONE);
    m.ChangeStateForce("Funcs");
    // Table still has its callbacks, so leaving it adds "exit:Table;", while entering the cleared
    // Funcs adds nothing.
    EXPECT_EQ(Global("states"), "enter:Funcs;update:Funcs:0.5;exit:Funcs;enter:Table;update:Table:0.25;exit:Table;");
}

}  // namespace

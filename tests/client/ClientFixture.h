#pragma once
// A fresh process for each driver test: temporary folders, a hand-moved
// clock, an empty scene, every static back to its start value, and one event
// list that records, in order, the logger's lines and the calls the driver
// makes on its managers, each with the frame it happened in.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/CommonConst.h"
#include "client/HardWareQuality.h"
#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/UILoadPanel.h"
#include "client/managers/Managers.h"
#include "ui/ext/InputEventManager.h"
#include "model/ModelDataManager.h"
#include "model/ModelHooks.h"
#include "model/ModelData.h"
#include "model/ModelResourceManager.h"
#include "model/TemplateFactoryManager.h"
#include "ui/manager/UIResourceManager.h"
#include "client/update/UpdateControllerEx.h"
#include "client/updateres/UpdateRes.h"
#include "resource/bundle/ResCommon.h"
#include "world2d/PhysicWorld.h"
#include "client/wClientProxy.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/loop/FrameLoop.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"
#include "scene/ShaderManager.h"
#include "fx/FxHooks.h"
#include "fx/FxManager.h"
#include "fx/SceneFx.h"
#include "diagnostics/StatHelper.h"
#include "platform/CSSleepManager.h"
#include "platform/MiniGameHelper.h"
#include "platform/PlatformMsgHandler.h"
#include "platform/PlatformSDK.h"
#include "platform/PlayerPrefs.h"
#include "platform/WDevice.h"
#include "net/ProtocalAnalyze.h"
#include "resource/ResService.h"
#include "script/LuaLoader.h"
#include "script/LuaScriptMgr.h"
#include "ui/toolkit/UIHelper.h"
#include "engine/skeletal/SkeletonAnimation.h"
#include "model/KovelLoader.h"

extern "C" {
#include <lua.h>
}

namespace wc::test {

struct Event {
    std::int64_t frame;
    std::string text;  // a log line's text, or "@" + the manager call
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.frame << ", \"" << e.text << "\"}";
}

template <class I>
void ResetSlot() {
    I::Register(nullptr);
}

inline void ResetAllSlots() {
    ResetSlot<ILuaBinder>();
    PlatformMsgHandler::ResetStatics();
    PlatformMsgHandler::ResetHooks();
    UIHelper::GameRunning = false;
    engine::skeletal::SkeletonAnimation::GameRunning = false;
    UIResourceManager::ResetSettings();
    InputEventManager::ResetForTests();
    ShaderManager::ResetInstance();
    AllShaderLoadManagerEx::ResetInstance();
    ShaderManager::hooks = {};
    ModelDataManager::ResetInstance();
    TemplateFactoryManager::DestroyInstance();
    ModelResourceManager::DestroyInstance();
    ModelData::spawners = {};
    ModelHooks::ResetHooks();
    CSceneFxManager::DestroyInstance();
    FxManager::DestroyInstance();
    FxHooks::Reset();
    KovelLoader::Reset();
    GameClient::PhysicWorld::Instance = nullptr;
    CSSleepManager::DestroyInstance();
    StatHelper::ResetStatics();
    StatHelper::ResetHooks();
}

// A fixed device, so lines that show device facts are the same everywhere:
// the desktop host's answers, a saved game language and the engine's facts.
inline void FixDevice() {
    native::HostActivity::SetAnswer("GetPackageVersion", "com.example.game");
    native::HostActivity::SetAnswer("GetNativeHeapAllocateSize", std::to_string(321LL * 1024 * 1024));
    engine::SystemInfo::Reset();
    engine::SystemInfo::Get().engineVersion = [] { return std::string("9.9"); };
    WDevice::ResetStatics();
    PlayerPrefs::Unload();
    PlayerPrefs::SetString(WDevice::GetLanguagePrefsKey(), "fr");
    PlatformSDK::ResetHooks();
    WDevice::ResetHooks();
}

// The built subsystems the driver calls, back to a fresh process: no Lua
// state, no script packages, no update controller, the resource service's
// workers stopped and its databases closed, the configuration at its defaults.
inline void ResetBuiltSubsystems() {
    wClientProxy::Shutdown();
    ResService::GetInstance().OnDestroy();
    UpdateControllerEx::DestroyInstance();
    ProtocalAnalyze::onNetRecv = {};
    LuaLoader::DestroyInstance();
    LuaScriptMgr::DestroyInstance();
    ClientInfo::ResetToDefaults();
    ClientInfo::hooks = ConfigHooks::Defaults();
    FirstScreenCtrlProgress::ResetStatics();
    UILoadPanel::ResetStatics();
    UpdateRes::updateBundle.reset();
    Util::hooks = {};
}

// A member of a global script table as text; nothing when the table or a
// string member is missing.
inline std::optional<std::string> ScriptField(const char* table, const char* key) {
    lua_State* L = LuaScriptMgr::GetInstance().GetL();
    std::optional<std::string> out;
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, key);
        if (lua_type(L, -1) == LUA_TSTRING) out = lua_tostring(L, -1);
    }
    lua_settop(L, 0);
    return out;
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("wc_client_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "packaged");
        std::filesystem::create_directories(root_ / "writable");
        engine::Application::streamingAssetsPath = (root_ / "packaged").string();
        engine::Application::dataPath = engine::Application::streamingAssetsPath;
        engine::Application::persistentDataPath = (root_ / "writable").string();

        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::Debug::RemoveAllReceivers();
        engine::Debug::SetConsoleEcho(false);
        engine::LayerMask::ResetNames();
        engine::Time::SetClock(&clock_);
        engine::Time::Reset();
        engine::FrameLoop::ClearQuitRequest();
        loop_ = std::make_unique<engine::FrameLoop>();
        native::HostActivity::ClearAnswers();
        native::HostActivity::TakeCalls();

        events_.clear();
        ResetAllSlots();
        ResetBuiltSubsystems();
        FixDevice();
        CommonConst::ResetToDefaults();
        HardWareQuality::ResetToDefaults();
        wClientProxy::ResetStatics();
        WebGL_Confing::IsWebglRuntime = true;

        ZLog::ResetState();
        ZLog::m_out_to_console = true;
        // Only the main thread's lines: the resource service's download
        // workers log from their own threads.
        ZLog::consoleSink = [this, main = std::this_thread::get_id()](ZLog::ConsoleChannel, std::string_view line) {
            if (std::this_thread::get_id() != main) return;
            std::string text(line);
            if (auto p = text.find("): "); p != std::string::npos) text = text.substr(p + 3);
            events_.push_back({engine::Time::frameCount(), text});
        };
        ManagerTrace::sink = [this](std::string_view call) {
            events_.push_back({engine::Time::frameCount(), std::string("@").append(call)});
        };
    }

    void TearDown() override {
        engine::Tasks::Clear();
        engine::Scene::DestroyAll();
        engine::Debug::RemoveAllReceivers();
        engine::Debug::SetConsoleEcho(true);
        ManagerTrace::sink = nullptr;
        ZLog::consoleSink = nullptr;
        ZLog::alertWindow = nullptr;
        ZLog::getOpenLogDebug = nullptr;
        ZLog::ResetState();
        ResetAllSlots();
        ResetBuiltSubsystems();
        engine::Time::SetClock(nullptr);
        engine::Application::persistentDataPath.clear();
        engine::Application::streamingAssetsPath.clear();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The scene the client starts in: a tagged camera and "GameMain".
    engine::GameObject* MakeCamera() {
        engine::GameObject* camera = engine::GameObject::Create("Main Camera");
        camera->set_tag("MainCamera");
        return camera;
    }

    void RunFrames(int n, double step = 1.0 / 30) {
        for (int i = 0; i < n; ++i) {
            clock_.Advance(step);
            loop_->RunFrame();
        }
    }

    // The events whose text starts with one of the prefixes, in order.
    std::vector<Event> Only(std::initializer_list<std::string_view> prefixes) const {
        std::vector<Event> out;
        for (const Event& e : events_) {
            for (std::string_view p : prefixes) {
                if (e.text.compare(0, p.size(), p) == 0) {
                    out.push_back(e);
                    break;
                }
            }
        }
        return out;
    }
    std::vector<std::string> Texts(std::int64_t frame) const {
        std::vector<std::string> out;
        for (const Event& e : events_) {
            if (e.frame == frame) out.push_back(e.text);
        }
        return out;
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const Event& e : events_) {
            if (e.text.rfind("@", 0) == 0) out.push_back(e.text.substr(1));
        }
        return out;
    }
    int Count(std::string_view text) const {
        int n = 0;
        for (const Event& e : events_) n += e.text == text;
        return n;
    }

    std::filesystem::path root_;
    engine::TestClock clock_{0};
    std::unique_ptr<engine::FrameLoop> loop_;
    std::vector<Event> events_;
};

}  // namespace wc::test

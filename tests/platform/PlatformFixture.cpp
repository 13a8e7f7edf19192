/*
 * Gives each platform test its own small world and takes it down again: a temporary root with
 * packaged and writable folders, a Lua state over the bootstrap, and a log capture. Singletons,
 * hooks and path statics live as long as the process, so SetUp clears them before it starts the
 * scripts and does not rely on what an earlier test left. Tests drive the Lua state through Run
 * and read results back through Global. ResetWeb is not part of SetUp, so a test that needs clean
 * web loading state calls it itself.
 */
#include "tests/platform/PlatformFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" {
#include <lua.h>
}

#include "core/settings/Settings.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "platform/MiniGameHelper.h"
#include "platform/PlatformSDK.h"
#include "platform/PlayerPrefs.h"
#include "platform/WDevice.h"
#include "platform/web/MiniGameConfigRequest.h"
#include "platform/web/WebGLConfing.h"
#include "platform/web/WebHooks.h"
#include "platform/web/WebResLoader.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "script/CoreBootstrap.h"
#include "script/LuaScriptMgr.h"

namespace platformtest {

void PlatformTest::SetUp() {
    std::string pattern = testing::TempDir() + "platform_XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer with
    // its own terminator.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    root_ = ::mkdtemp(buf.data());
    packaged_ = root_ + "/packaged";
    writable_ = root_ + "/writable";
    std::filesystem::create_directories(packaged_);
    std::filesystem::create_directories(writable_);
    engine::Application::persistentDataPath = writable_;
    engine::Application::streamingAssetsPath = packaged_;
    wc::Util::m_persistent_data_path = writable_;
    wc::Util::m_streaming_assets_path = packaged_;
    wc::WebGL_Confing::IsWebglRuntime = false;
    wc::Settings::Reset();
    native::HostActivity::ClearAnswers();
    wc::PlatformSDK::ResetHooks();
    wc::PlatformSDK::DestroyInstance();
    wc::WDevice::ResetHooks();
    wc::WDevice::ResetStatics();
    wc::MiniGameHelperInst::SetInstance(nullptr);
    wc::PlayerPrefs::Unload();

    wc::LuaScriptMgr::DestroyInstance();
    wc::LuaScriptMgr::LuaPath([](const std::string& name) { return name; });
    wc::LuaScriptMgr::LuaGetBuf(
        [](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            // Just this one script exists for the state; a request for another name gets nullopt.
            if (name != "core/global.lua") return std::nullopt;
            std::string text = std::string(wc::kCoreBootstrap) + "function traceback(msg) return \"\" end\n";
            return std::vector<std::uint8_t>(text.begin(), text.end());
        });
    wc::LuaScriptMgr::GetInstance().Start();
    // The capture starts last, so lines logged during the setup do not disturb the exact counts in
    // the tests.
    log_ = std::make_unique<wctest::LogCapture>();
}

void PlatformTest::TearDown() {
    log_.reset();
    wc::PlatformSDK::DestroyInstance();
    wc::LuaScriptMgr::DestroyInstance();
    native::HostActivity::ClearAnswers();
    wc::MiniGameHelperInst::SetInstance(nullptr);
    wc::PlayerPrefs::Unload();
    engine::Application::persistentDataPath.clear();
    engine::Application::streamingAssetsPath.clear();
    std::error_code ec;
    // With an error code the removal does not throw when a file cannot be deleted.
    std::filesystem::remove_all(root_, ec);
}

std::string PlatformTest::Run(const std::string& code) {
    std::string err;
    wc::LuaScriptMgr::GetInstance().lua->LuaLoadBuffer(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(code.data()), code.size()), "test",
        err);
    return err;
}

std::string PlatformTest::Global(const char* name) {
    lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
    lua_getglobal(L, name);
    lua_getglobal(L, "tostring");
    // The value was pushed first, so tostring is moved beneath it to form the call. The call
    // replaces both with one string, and the pop leaves the stack as it was. A global that is not
    // set reads as "nil".
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return out;
}

void PlatformTest::ResetWeb() {
    engine::Tasks::Clear();
    engine::Time::Reset();
    wc::web::ResetHooks();
    wc::web::WebResLoader::ResetForTests();
    wc::web::MiniGameConfigRequest::ResetHooks();
    wc::web::MiniGameConfigRequest::ResetForTests();
    // The pak list belongs to the class in wc::web, while the runtime flag below belongs to the
    // class of the same name in wc.
    wc::web::WebGL_Confing::LuaPakList.clear();
    wc::Util::m_gotAssetsPath = false;
    wc::Util::m_nocdn_streaming_assets_path.clear();
    wc::WebGL_Confing::IsWebglRuntime = false;
}

void PlatformTest::Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace platformtest

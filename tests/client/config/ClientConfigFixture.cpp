/*
 * Gives each test a client of its own by pointing the engine at a random temporary folder and
 * resetting the process-wide state that a configuration read changes. SetUp sets the paths first,
 * then resets the statics, and last installs the clock and the frame loop that Frame drives
 * together. Packaged and Writable place files for a later read, so they belong between SetUp and
 * that read. Run and Global work on the one shared script state, which is why it is destroyed at
 * both ends. TearDown followed by SetUp must work within one test too, since table-driven tests
 * use the pair to renew the client for each row.
 */
#include "tests/client/config/ClientConfigFixture.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "client/config/ClientInfo.h"
#include "client/config/ClientInfo.h"
#include "client/firstscreen/FirstScreenCtrlProgress.h"
#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "engine/core/Scene.h"
#include "engine/render/Shader.h"
#include "engine/task/Task.h"
#include "native/activity/HostActivity.h"
#include "engine/render/Graphics.h"
#include "platform/PlatformSDK.h"
#include "platform/WDevice.h"
#include "platform/PlayerPrefs.h"
#include "scene/ShaderManager.h"
#include "resource/ResService.h"
#include "script/LuaScriptMgr.h"

namespace cctest {

namespace fs = std::filesystem;

namespace {
// Missing parent folders are made and an existing file is replaced. Binary mode keeps the bytes as
// given, so a checksum taken over the text also fits the file.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
}  // namespace

void ClientTest::SetUp() {
    std::random_device rd;
    // The random number keeps test processes that run side by side out of each other's folders.
    root_ = (fs::temp_directory_path() / ("wc_client_config_" + std::to_string(rd()))).string();
    packaged_ = root_ + "/packaged";
    writable_ = root_ + "/writable";
    fs::create_directories(packaged_);
    fs::create_directories(writable_);
    fs::create_directories(root_ + "/data");
    engine::Application::streamingAssetsPath = packaged_;
    engine::Application::dataPath = root_ + "/data";
    engine::Application::persistentDataPath = writable_;
    engine::Application::isEditor = false;
    wc::WebGL_Confing::IsWebglRuntime = false;
    wc::WebGL_Confing::ResEnableWebMode = false;
    wc::WebGL_Confing::IsTTRuntime = false;

    // Capturing starts before the resets below, so lines they log are held as well.
    log_ = std::make_unique<wctest::LogCapture>();
    wc::Util::Initpath();
    native::HostActivity::ClearAnswers();
    wc::LuaScriptMgr::DestroyInstance();
    wc::ClientInfo::ResetToDefaults();
    wc::ClientInfo::hooks = wc::ConfigHooks::Defaults();
    // The shader registry and the saved keys start empty (a fresh process
    // in a fresh writable folder).
    wc::ShaderManager::ResetInstance();
    wc::PlayerPrefs::Unload();
    wc::WDevice::ResetStatics();
    wc::PlatformSDK::DestroyInstance();
    wc::FirstScreenCtrlProgress::ResetStatics();
    wc::UILoadPanel::ResetStatics();
    wc::UpdateRes::updateBundle.reset();
    wc::UpdateRes::confirmCallback = nullptr;
    // The service outlives the tests, so the members a configuration read changes are put back by
    // hand. 120 seconds is also what the tests expect when no timeout is configured.
    wc::ResService& service = wc::ResService::GetInstance();
    service.BResReadOutSide = false;
    service.BCheckMd5 = false;
    service.ResDownloadTimeoutSecond = 120;

    engine::Scene::DestroyAll();
    engine::Tasks::Clear();
    // The engine keeps a pointer to this fixture's clock; TearDown has to take it back before the
    // fixture is gone.
    engine::Time::SetClock(&clock_);
    loop_ = std::make_unique<engine::FrameLoop>();
}

void ClientTest::TearDown() {
    engine::Scene::DestroyAll();
    engine::Graphics::Reset();
    wc::ShaderManager::ResetInstance();
    wc::PlayerPrefs::Unload();
    engine::Tasks::Clear();
    engine::Time::SetClock(nullptr);
    loop_.reset();
    wc::UILoadPanel::ResetStatics();
    wc::FirstScreenCtrlProgress::ResetStatics();
    wc::UpdateRes::updateBundle.reset();
    wc::UpdateRes::confirmCallback = nullptr;
    wc::LuaScriptMgr::DestroyInstance();
    wc::ClientInfo::hooks = wc::ConfigHooks::Defaults();
    engine::Shader::ClearRegistry();
    log_.reset();
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void ClientTest::Packaged(const std::string& relative, const std::string& text) {
    WriteText(packaged_ + "/" + relative, text);
}

void ClientTest::Writable(const std::string& relative, const std::string& text) {
    WriteText(writable_ + "/" + relative, text);
}

void ClientTest::Run(const std::string& chunk) { wc::LuaScriptMgr::GetInstance().DoString(chunk); }

// Lets the script itself turn the value into text, through the helper global __probe. Every table
// before the last dot must exist, because indexing nil raises in Lua and the assignment would not
// take place.
std::string ClientTest::Global(const std::string& dottedName) {
    wc::LuaScriptMgr::GetInstance().DoString("__probe = tostring(" + dottedName + ")");
    wc::LuaValue v = (*wc::LuaScriptMgr::GetInstance().lua)["__probe"];
    return v.String();
}

void ClientTest::Frame(double dt) {
    // The clock moves first, so the frame already sees the new time.
    clock_.Advance(dt);
    loop_->RunFrame();
}

}  // namespace cctest

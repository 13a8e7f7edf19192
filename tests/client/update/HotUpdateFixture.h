#pragma once
// The hot update over real neighbours: the resource service with its
// download queue against an in-process content server (from the download
// tests' fixture), a second content server answering the configuration
// request from reply files the test writes, a Lua state for the reply's
// script part, and the controller with the request, download and
// extraction work installed. Frames are driven by hand.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lua.hpp>
#include <zip.h>

#include "client/update/UpdateControllerEx.h"
#include "client/update/config_request/UpdateWork.h"
#include "engine/core/Scene.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "native/activity/HostActivity.h"
#include "net/HttpAccessor.h"
#include "script/LuaScriptMgr.h"
#include "tests/client/update/RecordingView.h"
#include "tests/client/update/UpdateFakes.h"
#include "tests/resource/download/DownloadFixture.h"

namespace hue2e {

namespace fs = std::filesystem;
using dltest::Content;
using dltest::Md5Of;
using restest::ReadBytes;
using LogCapture = wctest::LogCapture;
inline constexpr int kRemoteVersion = 5;

// A zip file of (entry name, content) pairs.
inline bool MakeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(file.parent_path());
    int err = 0;
    zip_t* z = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return false;
    for (const auto& [name, content] : entries) {
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        if (src == nullptr || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

class HotUpdateTest : public dltest::DownloadTest {
protected:
    static constexpr int kRemote = kRemoteVersion;  // the remote version of the download roots

    void SetUp() override {
        DownloadTest::SetUp();
        wc::ContentServer::Options o;
        o.root = srv_.string();
        o.configJsonFile = (base_ / "reply.json").string();
        o.configLuaFile = (base_ / "reply.lua").string();
        cfgServer_ = std::make_unique<wc::ContentServer>(o);
        ASSERT_TRUE(cfgServer_->Start());
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        // The real loading panel over the recording view, in a script state
        // of its own.
        wc::LuaScriptMgr::DestroyInstance();
        view_.Install(packaged_);
        // The host reports the content reachable (the no-network case says
        // otherwise).
        native::HostActivity::ClearAnswers();
        native::HostActivity::SetAnswer(native::HostActivity::kNetworkReachableKey, "true");
        // The update over the fixture's resource service, as the client's
        // over the process-wide one.
        ctl_ = std::make_unique<wc::UpdateControllerEx>(svc_);
        ctl_->hooks.Reload = updatetest::HooksOf(std::make_shared<updatetest::FakeReloader>(&journal_));
        ctl_->Init();
        wc::HttpAccessor::GetInstance().ResetForTests();
        work_ = std::make_unique<wc::UpdateWork>(*ctl_, svc_, [this] { return L_; }, [this] { return now_; });
        cfg_ = &work_->Request();
        cfg_->env.ConfigUrl = cfgServer_->BaseUrl() + "/config";
        cfg_->env.ConfigUrl2 = cfgServer_->BaseUrl() + "/config";
        cfg_->env.query.os_type = "android";
        ctl_->Config().IsFullPackage = true;
        ctl_->Config().localResVersion = 1;
        WriteLua(DefaultLua());
    }
    void TearDown() override {
        wc::HttpAccessor::GetInstance().ResetForTests();
        work_.reset();
        ctl_.reset();
        cfgServer_->Stop();
        lua_close(L_);
        native::HostActivity::ClearAnswers();
        view_.Uninstall();
        engine::Scene::DestroyAll();
        wc::LuaScriptMgr::DestroyInstance();
        DownloadTest::TearDown();
    }

    std::string DefaultLua(int forceUpdate = 0) const {
        return "MobileTable = { remote_version = " + std::to_string(kRemote) + ", res_root = '" + server_->BaseUrl() +
               "/main', res_root_bak = '" + server_->BaseUrl() + "/bak', force_update = " +
               std::to_string(forceUpdate) + " }";
    }
    void WriteJson(const std::string& json) { restest::WriteBytes(base_ / "reply.json", json); }
    void WriteLua(const std::string& lua) { restest::WriteBytes(base_ / "reply.lua", lua); }

    // The reply's difference list over files (path -> content), each at the
    // remote version, and served on both content roots.
    nlohmann::json ServeList(const std::vector<std::pair<std::string, std::string>>& files, bool serve = true) {
        nlohmann::json list = nlohmann::json::object();
        std::int64_t total = 0;
        for (const auto& [path, content] : files) {
            if (serve) Serve(Rel(path), content);
            list[path] = {{"priority", 3},
                          {"md5", Md5Of(content)},
                          {"version", kRemote},
                          {"size", static_cast<std::int64_t>(content.size())}};
            total += static_cast<std::int64_t>(content.size());
        }
        return {{"list", list}, {"size", total}, {"file_type", 0}};
    }
    void WriteReply(int status, int zipMode, const nlohmann::json& diff) {
        nlohmann::json j = {{"status", status}, {"zip_mode", zipMode}, {"diff_file_list", diff},
                            {"remote_file_md5", ""}, {"remote_file_size", 0},
                            {"remain_file_md5", ""}, {"remain_file_size", 0}};
        WriteJson(j.dump());
    }

    // One frame: the HTTP layer's tasks (the configuration request's
    // answers), then the controller and the resource service.
    void Frame() {
        now_ += 0.05;
        engine::Time::BeginFrame();
        engine::Tasks::ResumeFrame();
        ctl_->Update(0.05f);
        progressValues_.push_back(view_.Progress());
        svc_.Update(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Frames until the state named is current (or about 20 s have passed).
    bool RunUntilState(const std::string& name, int maxFrames = 12000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (ctl_->CurrentStateName() == name) return true;
            Frame();
        }
        return ctl_->CurrentStateName() == name;
    }
    // The file requests the content roots saw, doubled slashes merged.
    std::vector<std::string> Fetched() {
        std::vector<std::string> out;
        for (auto p : Paths()) {
            for (std::size_t i; (i = p.find("//")) != std::string::npos;) p.erase(i, 1);
            out.push_back(p);
        }
        return out;
    }
    int ErrorCode() { return static_cast<int>(ctl_->m_update_error->CurrentError()); }

    std::unique_ptr<wc::ContentServer> cfgServer_;
    lua_State* L_ = nullptr;
    updatetest::Journal journal_;
    updatetest::RecordingView view_;
    // The progress the update had set at the end of each frame.
    std::vector<float> progressValues_;
    std::unique_ptr<wc::UpdateControllerEx> ctl_;
    std::unique_ptr<wc::UpdateWork> work_;
    wc::ConfigRequestWork* cfg_ = nullptr;
    double now_ = 0;
};

}  // namespace hue2e

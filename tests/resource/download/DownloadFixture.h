#pragma once
// A resource service with the download queue installed, over fresh folders,
// and an in-process content server on a free loopback port serving the
// folder "srv" (main root "srv/main", backup root "srv/bak").
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/wcontent/ContentServer.h"
#include "core/util/Util.h"
#include "engine/task/Task.h"
#include "engine/time/Time.h"
#include "resource/ResService.h"
#include "resource/download/ResDownloadManager.h"
#include "tests/resource/TestSupport.h"

namespace dltest {

namespace fs = std::filesystem;
using restest::ReadBytes;
using restest::WriteBytes;

// Deterministic content of n bytes, different per seed.
inline std::string Content(std::size_t n, unsigned seed = 1) {
    std::string s(n, '\0');
    std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return s;
}

inline std::string Md5Of(const std::string& s) {
    return wc::Util::MD5Buffer(std::vector<std::uint8_t>(s.begin(), s.end()));
}

class DownloadTest : public restest::RootsTest {
protected:
    void SetUp() override {
        RootsTest::SetUp();
        srv_ = base_ / "srv";
        fs::create_directories(srv_ / "main");
        fs::create_directories(srv_ / "bak");
        wc::ContentServer::Options o;
        o.root = srv_.string();
        server_ = std::make_unique<wc::ContentServer>(o);
        ASSERT_TRUE(server_->Start());
        UseRoots(server_->BaseUrl() + "/main", server_->BaseUrl() + "/bak");
        svc_.Reset();
        q_ = &svc_.DownloadQueue();
    }
    void TearDown() override {
        svc_.OnDestroy();
        server_->Stop();
        wc::Util::hooks.resRoots = nullptr;
        RootsTest::TearDown();
    }
    void UseRoots(std::string main, std::string bak) {
        wc::Util::hooks.resRoots = [main, bak] {
            wc::Util::ResRoots r;
            r.resRoot = main;
            r.resRootBak = bak;
            r.remoteResVersion = 5;
            return r;
        };
    }
    // A file on both content roots.
    void Serve(const std::string& rel, const std::string& content) {
        WriteBytes(srv_ / "main" / rel, content);
        WriteBytes(srv_ / "bak" / rel, content);
    }
    // One frame: the engine's frame count moves and its tasks (the silent
    // download) resume, then the service's frame step.
    void Frame() {
        engine::Time::BeginFrame();
        engine::Tasks::ResumeFrame();
        svc_.Update(0.016f);
    }
    // Runs frames until done() or about 20 s of frames have passed.
    template <class F> bool RunUntil(F done, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs n more frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A request for rel with a result recorder.
    struct Outcome {
        int calls = 0;
        wc::DownResInfoEx last;
        const wc::DownResInfo* object = nullptr;
    };
    wc::DownloadFileCompleteCallback Recorder(std::shared_ptr<Outcome> out) {
        return wc::MakeDownloadCallback([out](const wc::DownResInfo& info) {
            ++out->calls;
            static_cast<wc::DownResInfo&>(out->last) = info;
            if (auto* ex = dynamic_cast<const wc::DownResInfoEx*>(&info)) out->last = *ex;
            out->last.Callback = nullptr;  // it holds this recorder
            out->object = &info;
        });
    }
    wc::DownResInfo Request(const std::string& path, const std::string& md5, std::int64_t size = 0,
                            int priority = 3) {
        wc::DownResInfo d;
        d.Path = path;
        d.md5 = md5;
        d.version = 7;
        d.size = size;
        d.priority = priority;
        d.OutputPath = wc::Util::GetWritablePath(path);
        return d;
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (const auto& r : server_->Requests()) out.push_back(r.path);
        return out;
    }

    fs::path srv_;
    std::unique_ptr<wc::ContentServer> server_;
    wc::ResService svc_;
    wc::ResDownloadManager* q_ = nullptr;
};

}  // namespace dltest

/*
 * Points the engine's writable and packaged paths at a directory tree of the test's own, so
 * resource code runs against real files on disk. SetUp creates the folders, sets both paths and
 * then installs the reader; a test fills the folders through Writable and Packaged and can see in
 * packagedReads_ which names were asked for. TearDown takes the reader out before it deletes the
 * tree.
 */
#pragma once
// Fresh writable and packaged folders per test, a packaged-file reader over
// the packaged folder, and capture of the log lines a call writes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "resource/FileHelperEx.h"
#include "tests/support/LogCapture.h"

namespace restest {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string AsText(const std::optional<wc::Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<null>");
}

inline wc::Bytes AsBytes(const std::string& s) { return wc::Bytes(s.begin(), s.end()); }

using LogCapture = wctest::LogCapture;

class RootsTest : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // The process id separates test processes running side by side and the counter separates
        // tests within one, e.g. wc_res_4711_0 and then wc_res_4711_1.
        base_ = fs::temp_directory_path() /
                ("wc_res_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        fs::remove_all(base_);
        writable_ = base_ / "w";
        packaged_ = base_ / "p";
        fs::create_directories(writable_);
        fs::create_directories(packaged_);
        engine::Application::persistentDataPath = writable_.string();
        engine::Application::streamingAssetsPath = packaged_.string();
        wc::WebGL_Confing::IsWebglRuntime = false;  // the Android build
        wc::Util::Initpath();
        fs::path root = packaged_;
        // The reader captures this, so it must not outlive the fixture. A name is recorded before
        // its file is opened, so lookups that fail are listed too.
        wc::FileHelperEx::SetPackagedReader([root, this](const std::string& asset) -> std::optional<wc::Bytes> {
            packagedReads_.push_back(asset);
            std::ifstream in(root / asset, std::ios::binary);
            if (!in) return std::nullopt;
            return wc::Bytes(std::istreambuf_iterator<char>(in), {});
        });
    }
    void TearDown() override {
        wc::FileHelperEx::SetPackagedReader({});
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    // Joining an absolute path with / drops the left side, so "/a/b" would land outside the test
    // folder; cut to "a/b" it stays inside.
    static std::string Rel(const std::string& p) { return p.empty() || p[0] != '/' ? p : p.substr(1); }
    void Writable(const std::string& rel, const std::string& content) { WriteBytes(writable_ / Rel(rel), content); }
    void Packaged(const std::string& rel, const std::string& content) { WriteBytes(packaged_ / Rel(rel), content); }

    fs::path base_, writable_, packaged_;
    std::vector<std::string> packagedReads_;
};

}  // namespace restest

// The update database survives a killed process: a child process writes a
// burst of files with their records (new files and files replaced by other
// bytes) and is killed at some moment of it; afterwards the database opens
// whole and each record is either absent (the file is fetched again) or names
// the bytes of its file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/Md5.h"
#include "resource/ResService.h"
#include "resource/SQLTools.h"
#include "tests/resource/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kWriterEnv = "WC_UPDATE_DB_WRITER_ROOT";
constexpr int kPaths = 40;

std::string Digest(const std::vector<std::uint8_t>& bytes) {
    wc::Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.Final();
}

void UseWritableRoot(const fs::path& root) {
    engine::Application::persistentDataPath = (root / "w").string();
    engine::Application::streamingAssetsPath = (root / "p").string();
    wc::WebGL_Confing::IsWebglRuntime = false;
    wc::Util::Initpath();
}

// The child's side: runs only when started by the test below. Writes until
// killed (or for at most 20 s, so it ends by itself), saying once that the
// burst has begun.
TEST(UpdateDbCrash, WriterChild) {
    const char* root = std::getenv(kWriterEnv);
    if (root == nullptr) GTEST_SKIP() << "started by KilledWriterLeavesEveryRecordAbsentOrMatching";
    UseWritableRoot(root);
    wc::ResService svc;
    svc.Reset();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::uint8_t> bytes(8192 + 4096);
    for (std::uint32_t round = 1; std::chrono::steady_clock::now() < end; ++round) {
        for (int i = 0; i < kPaths; ++i) {
            // Every round gives every path other bytes (and another length).
            std::uint32_t x = round * 2654435761u ^ static_cast<std::uint32_t>(i + 1) * 40503u;
            bytes.resize(4096 + (x % 8192));
            for (auto& b : bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<std::uint8_t>(x);
            }
            const std::string path = "crash/f" + std::to_string(i) + ".bin";
            if (!svc.UpdateResData(path, static_cast<int>(round), Digest(bytes), bytes)) std::_Exit(3);
        }
        if (round == 1) restest::WriteBytes(fs::path(root) / "begun", "1");
    }
    std::_Exit(0);
}

class UpdateDbCrashTest : public restest::RootsTest {};

TEST_F(UpdateDbCrashTest, KilledWriterLeavesEveryRecordAbsentOrMatching) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Kills at different moments of the burst: early, mid-round, later.
    const int delaysMs[] = {0, 3, 7, 15, 40};
    int records = 0;
    for (int delay : delaysMs) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms into the burst");
        fs::remove(base_ / "begun");
        const std::string env = std::string(kWriterEnv) + "=" + base_.string();
        std::vector<std::string> args = {self, "--gtest_filter=UpdateDbCrash.WriterChild"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        std::string envCopy = env;
        envp.push_back(envCopy.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ASSERT_EQ(spawned, 0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!fs::exists(base_ / "begun") && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool begun = fs::exists(base_ / "begun");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(begun) << "the writer never began";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << status;

        wc::DbHandle h = nullptr;
        ASSERT_TRUE(wc::SQLTools::OpenOrCreateDB(h, wc::ResService::kInfoDbName, false)) << "the database is damaged";
        auto table = wc::SQLTools::ExecuteQuery(h, "SELECT path, md5 FROM update_file_info");
        wc::SQLTools::CloseDB(h);
        ASSERT_TRUE(table);
        for (const wc::DataRow& row : table->Rows) {
            const auto* path = std::get_if<std::string>(&row["path"]);
            const auto* md5 = std::get_if<std::string>(&row["md5"]);
            ASSERT_TRUE(path && md5);
            SCOPED_TRACE(*path);
            const fs::path file = writable_ / Rel(*path);
            ASSERT_TRUE(fs::exists(file)) << "a record names a missing file";
            std::string content = restest::ReadBytes(file);
            EXPECT_EQ(Digest(std::vector<std::uint8_t>(content.begin(), content.end())), *md5)
                << "a record names other bytes than its file holds";
        }
        records += static_cast<int>(table->Rows.size());
    }
    EXPECT_GT(records, 0) << "no kill left any record: the test saw nothing";
}

}  // namespace

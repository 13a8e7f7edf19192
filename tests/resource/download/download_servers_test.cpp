// The same downloads against the content server program and against nginx
// serving the same folder, both started here on free loopback ports.
#include <gtest/gtest.h>


#include <cstdio>
#include <fstream>

#include "tests/resource/download/DownloadFixture.h"
#include "tests/support/Servers.h"

namespace dltest {
namespace {

using wctest::Child;
using wctest::StartNginx;

class ServersTest : public DownloadTest {
protected:
    // One plain file, one script file with its checksum checked and one
    // large file resumed from a partial copy, all from base.
    void DownloadAllFrom(const std::string& base) {
        UseRoots(base + "/main", base + "/bak");
        const std::string small = Content(300000, 11), script = "return { answer = 42 }\n";
        const std::string big = Content(11 * 1024 * 1024, 12);
        Serve("s/small.ab", small);
        Serve("lua/conf.lua", script);
        Serve("pack/big.zip", big);
        const fs::path bigTarget = writable_ / "pack/rawpack/big.zip";
        WriteBytes(bigTarget, big.substr(0, 4000000));
        WriteBytes(bigTarget.string() + ".version", "7");

        auto a = std::make_shared<Outcome>(), b = std::make_shared<Outcome>(), c = std::make_shared<Outcome>();
        auto r = Request("s/small.ab", "");
        r.Callback = Recorder(a);
        q_->CreateNewLoadQuest(r);
        r = Request("lua/conf.lua", Md5Of(script));
        r.Callback = Recorder(b);
        q_->CreateNewLoadQuest(r);
        r = Request("pack/big.zip", Md5Of(big), static_cast<std::int64_t>(big.size()));
        r.FileType = wc::FileType::ZipFile;
        r.OutputPath = bigTarget.string();
        r.Callback = Recorder(c);
        q_->CreateNewLoadQuest(r);
        const std::int64_t speed0 = q_->GetDownloadSizeForSpeed();
        svc_.Start();
        ASSERT_TRUE(RunUntil([&] { return a->calls + b->calls + c->calls == 3; }));
        EXPECT_EQ(a->last.Result, wc::DownloadResult::SUCCESS);
        EXPECT_EQ(b->last.Result, wc::DownloadResult::SUCCESS);
        EXPECT_EQ(c->last.Result, wc::DownloadResult::SUCCESS);
        EXPECT_TRUE(ReadBytes(writable_ / "s/small.ab") == small);
        EXPECT_EQ(ReadBytes(writable_ / "lua/conf.lua"), script);
        EXPECT_TRUE(ReadBytes(bigTarget) == big);
        // Only the missing part of the large file crossed the wire.
        EXPECT_EQ(q_->GetDownloadSizeForSpeed() - speed0,
                  static_cast<std::int64_t>(small.size() + script.size() + big.size() - 4000000));
        // Workers close their connections before the server goes.
        svc_.OnDestroy();
    }
};

TEST_F(ServersTest, ContentServerProgramServesDownloads) {
    const std::string exe = std::string(WC_BINARY_DIR) + "/apps/wcontent/wcontent";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    Child child;
    ASSERT_TRUE(child.Spawn({exe, "--root", srv_.string(), "--port", "0"}, true));
    std::string line = child.Line();
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const int port = std::atoi(line.c_str() + 5);
    ASSERT_GT(port, 0);
    DownloadAllFrom("http://127.0.0.1:" + std::to_string(port));
}

TEST_F(ServersTest, NginxServingTheSameFolder) {
    if (!wctest::HaveNginx()) GTEST_SKIP() << "nginx is not installed";
    wctest::NginxServer nginx;
    ASSERT_TRUE(StartNginx(srv_, base_ / "nginx", nginx)) << nginx.error;
    DownloadAllFrom("http://127.0.0.1:" + std::to_string(nginx.port));
}

}  // namespace
}  // namespace dltest

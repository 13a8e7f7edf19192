// The same downloads against the content server program and against nginx
// serving the same folder, both started here on free loopback ports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/resource/download/DownloadFixture.h"

namespace dltest {
namespace {

// A child process stopped and reaped at the end of the test.
class Child {
public:
    // Starts argv; with captureStdout the child's stdout is readable by Line().
    bool Spawn(const std::vector<std::string>& argv, bool captureStdout) {
        int fds[2] = {-1, -1};
        if (captureStdout && ::pipe(fds) != 0) return false;
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (captureStdout) {
                ::dup2(fds[1], 1);
                ::close(fds[0]);
                ::close(fds[1]);
            }
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (captureStdout) {
            ::close(fds[1]);
            out_ = ::fdopen(fds[0], "r");
        }
        return true;
    }
    std::string Line() {
        char buf[256] = {0};
        if (!out_ || !std::fgets(buf, sizeof buf, out_)) return {};
        return buf;
    }
    bool Exited() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_) std::fclose(out_);
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

int FreeLoopbackPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool CanConnect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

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
    const std::string nginx = "/usr/sbin/nginx";
    if (!fs::exists(nginx)) GTEST_SKIP() << "nginx is not installed";
    const fs::path dir = base_ / "nginx";
    fs::create_directories(dir / "logs");
    std::unique_ptr<Child> child;
    int port = 0;
    for (int attempt = 0; attempt < 5 && !child; ++attempt) {
        port = FreeLoopbackPort();
        ASSERT_GT(port, 0);
        std::ofstream conf(dir / "nginx.conf", std::ios::trunc);
        const std::string d = dir.string();
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\n"
             << "error_log " << d << "/logs/error.log warn;\nevents { worker_connections 64; }\n"
             << "http {\n  access_log off;\n  client_body_temp_path " << d << "/tmp_body;\n"
             << "  proxy_temp_path " << d << "/tmp_proxy;\n  fastcgi_temp_path " << d << "/tmp_fcgi;\n"
             << "  uwsgi_temp_path " << d << "/tmp_uwsgi;\n  scgi_temp_path " << d << "/tmp_scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << srv_.string() << ";\n"
             << "    rewrite ^(.*)/_res_md5_[0-9]+_/(.*)$ $1/$2 break;\n  }\n}\n";
        conf.close();
        auto c = std::make_unique<Child>();
        ASSERT_TRUE(c->Spawn({nginx, "-p", d, "-c", (dir / "nginx.conf").string(), "-e", d + "/logs/error.log"},
                             false));
        bool up = false;
        for (int i = 0; i < 200 && !up && !c->Exited(); ++i) {
            up = CanConnect(port);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (up) child = std::move(c);
    }
    ASSERT_TRUE(child) << "nginx did not start: " << ReadBytes(dir / "logs/error.log");
    DownloadAllFrom("http://127.0.0.1:" + std::to_string(port));
}

}  // namespace
}  // namespace dltest

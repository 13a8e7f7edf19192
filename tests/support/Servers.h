#pragma once
// Servers that tests start as programs of their own on free loopback ports:
// a child process that is stopped and reaped with the test, and nginx
// serving a folder from a configuration written for the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace wctest {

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
    pid_t Pid() const { return pid_; }
    // Sends sig and waits for the exit.
    void Kill(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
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

inline int FreeLoopbackPort() {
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

inline bool CanConnect(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

inline const char* kNginx = "/usr/sbin/nginx";

inline bool HaveNginx() { return std::filesystem::exists(kNginx); }

struct NginxServer {
    std::unique_ptr<Child> child;
    int port = 0;
    std::string error;  // nginx's error log when it did not start
};

// Starts nginx serving `root` on a free loopback port, with its
// configuration, logs and temporary folders below `dir`. Download addresses
// of the rewrite form ("/_res_md5_N_/") are served as the plain path.
inline bool StartNginx(const std::filesystem::path& root, const std::filesystem::path& dir, NginxServer& out) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "logs");
    const std::string d = dir.string();
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        if (port <= 0) continue;
        std::ofstream conf(dir / "nginx.conf", std::ios::trunc);
        conf << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << d << "/nginx.pid;\n"
             << "error_log " << d << "/logs/error.log warn;\nevents { worker_connections 64; }\n"
             << "http {\n  access_log off;\n  client_body_temp_path " << d << "/tmp_body;\n"
             << "  proxy_temp_path " << d << "/tmp_proxy;\n  fastcgi_temp_path " << d << "/tmp_fcgi;\n"
             << "  uwsgi_temp_path " << d << "/tmp_uwsgi;\n  scgi_temp_path " << d << "/tmp_scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root.string() << ";\n"
             << "    rewrite ^(.*)/_res_md5_[0-9]+_/(.*)$ $1/$2 break;\n  }\n}\n";
        conf.close();
        auto c = std::make_unique<Child>();
        if (!c->Spawn({kNginx, "-p", d, "-c", (dir / "nginx.conf").string(), "-e", d + "/logs/error.log"}, false))
            continue;
        bool up = false;
        for (int i = 0; i < 200 && !up && !c->Exited(); ++i) {
            up = CanConnect(port);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (up) {
            out.child = std::move(c);
            out.port = port;
            return true;
        }
    }
    std::ifstream log(dir / "logs/error.log");
    out.error = std::string(std::istreambuf_iterator<char>(log), {});
    return false;
}

}  // namespace wctest

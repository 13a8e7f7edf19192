#pragma once
// Runs the wgameserver program as a child process with its control channel
// (stdin) and its replies (stdout) connected to the test.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace wc::test {

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        args.insert(args.begin(), WC_GAMESERVER_PATH);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        control_ = fdopen(in[1], "w");
        replies_ = fdopen(out[0], "r");
    }
    ~ServerProcess() {
        if (control_) {
            std::fputs("quit\n", control_);
            std::fclose(control_);
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (replies_) std::fclose(replies_);
    }
    bool Running() const { return pid_ > 0 && control_ && replies_; }

    // The next reply line, without its line feed; empty at the end.
    std::string ReadLine() {
        std::string line;
        int c;
        while ((c = std::fgetc(replies_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
        return line;
    }
    std::string Command(const std::string& line) {
        std::fputs((line + "\n").c_str(), control_);
        std::fflush(control_);
        return ReadLine();
    }
    // Reads the "port N" line the server prints once it listens.
    int Port() {
        const std::string line = ReadLine();
        if (line.rfind("port ", 0) != 0) return -1;
        return std::stoi(line.substr(5));
    }

private:
    pid_t pid_ = -1;
    FILE* control_ = nullptr;
    FILE* replies_ = nullptr;
};

}  // namespace wc::test

#include "core/util/FolderLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace wc {

namespace {

// Whether process pid is running and has the lock file open: an id left in
// the file by an ended holder (or one whose id a new process got since) is
// no holder. Without /proc a running process is taken at its word.
bool HoldsFile(long pid, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    std::error_code ec;
    const fs::path fds = fs::path("/proc") / std::to_string(pid) / "fd";
    if (!fs::is_directory("/proc/self/fd", ec)) return true;
    const fs::path target = fs::weakly_canonical(file, ec);
    for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        if (fs::read_symlink(it->path(), linkError) == target && !linkError) return true;
    }
    return false;
}

// The holder writes its id just after taking the lock; a reader that comes in
// between waits a moment for it. 0 when no running holder can be named.
long ReadHolder(int fd, const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char buf[32] = {0};
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        if (n > 0) {
            char* end = nullptr;
            const long pid = std::strtol(buf, &end, 10);
            if (end != buf && pid > 0 && HoldsFile(pid, file)) return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

}  // namespace

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::Acquire(const std::string& folder, long& holderPid, std::string& error) {
    holderPid = 0;
    const std::string file = (std::filesystem::path(folder) / kFileName).string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = file + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EWOULDBLOCK) {
            holderPid = ReadHolder(fd, file);
            ::close(fd);
            return Result::Held;
        }
        ::close(fd);
        error = file + ": " + std::strerror(e);
        return Result::Failed;
    }
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    // The lock holds without the id as well; only a refusal's message lacks it.
    const bool written =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)written;
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Taken;
}

}  // namespace wc

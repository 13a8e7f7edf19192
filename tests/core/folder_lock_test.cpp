// The folder lock's refusal names the process that holds the lock, or
// nobody: an id the file holds is checked against the running processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/util/FolderLock.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (and been reaped).
long EndedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FolderLockTest, TheRefusalNamesOnlyARunningHolder) {
    const fs::path dir = fs::path(testing::TempDir()) / ("folder_lock_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    wc::FolderLock holder;
    long pid = -1;
    std::string error;
    ASSERT_EQ(holder.Acquire(dir.string(), pid, error), wc::FolderLock::Result::Taken) << error;

    struct Case {
        const char* name;
        std::string content;  // the lock file's text while it is held
        long expected;
    };
    const Case cases[] = {
        {"the holder", std::to_string(::getpid()) + "\n", static_cast<long>(::getpid())},
        {"an ended process", std::to_string(EndedPid()) + "\n", 0},
        {"a running process that holds nothing", "1\n", 0},
        {"no id", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / wc::FolderLock::kFileName, std::ios::trunc) << c.content;
        wc::FolderLock second;
        EXPECT_EQ(second.Acquire(dir.string(), pid, error), wc::FolderLock::Result::Held);
        EXPECT_EQ(pid, c.expected);
        EXPECT_FALSE(second.Holding());
    }
    fs::remove_all(dir);
}

}  // namespace

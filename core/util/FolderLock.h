#pragma once
// An exclusive advisory lock on a folder, held through the file "client.lock"
// in it for as long as the object lives. The system drops it with the
// process, so a killed holder never leaves a stale lock. The file holds the
// holder's process id, for the message of the one refused.
#include <string>

namespace wc {

class FolderLock {
public:
    static constexpr const char* kFileName = "client.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result { Taken, Held, Failed };
    // Takes the lock on folder. Held: another process has it (holderPid the
    // id of the running process that holds the file open, 0 when that cannot
    // be told: never the id of an ended holder). Failed: the lock file cannot be
    // opened (error says why).
    Result Acquire(const std::string& folder, long& holderPid, std::string& error);
    bool Holding() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace wc

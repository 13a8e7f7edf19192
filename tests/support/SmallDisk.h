#pragma once
// A small filesystem of its own (tmpfs) that a test can fill to the last
// byte, to see what real code does on a full disk. Mounting needs root;
// where the machine does not allow it, Reason() says why and the test skips.
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wctest {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes) {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("wc_disk_" + std::to_string(::getpid()) + "_" + std::to_string(n.fetch_add(1)));
        std::error_code ec;
        std::filesystem::create_directories(path_, ec);
        if (::geteuid() != 0) {
            reason_ = "not root: a tmpfs cannot be mounted";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    const std::filesystem::path& Path() const { return path_; }

    // Takes every free byte with a filler file (removed by Free).
    void Fill() {
        std::FILE* f = std::fopen((path_ / ".filler").c_str(), "ab");
        if (f == nullptr) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::vector<char> chunk(4096, 'x');
        for (std::size_t size = chunk.size(); size > 0; size /= 2) {
            while (std::fwrite(chunk.data(), 1, size, f) == size) {
            }
            std::clearerr(f);
        }
        std::fclose(f);
    }
    void Free() {
        std::error_code ec;
        std::filesystem::remove(path_ / ".filler", ec);
    }

private:
    std::filesystem::path path_;
    std::string reason_;
    bool mounted_ = false;
};

}  // namespace wctest

// Skips the test with the reason when no small filesystem can be made.
#define WC_REQUIRE_SMALL_DISK(disk) \
    if (!(disk).Mounted()) GTEST_SKIP() << "full-disk case skipped: " << (disk).Reason()

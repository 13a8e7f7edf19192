#pragma once
// The MD5 (or SHA-256) of a large download computed on a thread of its own while the
// bytes arrive, so that the digest is ready about when the last byte is and
// the file is never read back. Bytes are copied into blocks handed to the
// hashing thread; at most a few blocks wait, after which Update waits for
// the hash to catch up (the memory stays bounded whatever the rates).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/Md5.h"

namespace wc {

class StreamMd5 {
public:
    static constexpr std::size_t kBlockSize = 1u << 20;
    static constexpr std::size_t kMaxWaiting = 8;

    // sha256: the digest is SHA-256 instead (a signed update's check, on a
    // thread of its own beside the MD5's).
    explicit StreamMd5(bool sha256 = false);
    ~StreamMd5();
    StreamMd5(const StreamMd5&) = delete;
    StreamMd5& operator=(const StreamMd5&) = delete;

    void Update(const std::uint8_t* data, std::size_t len);
    // Drops every byte taken so far (the answer starts the file over).
    void Reset();
    // The digest of every byte taken since the start or the last Reset, or
    // empty when the digest failed (error() says why).
    std::string Final();
    const std::string& error() const { return error_; }

private:
    void Run();
    void HandOver();  // the current block to the thread (lock_ not held)

    std::mutex lock_;
    std::condition_variable wake_;  // the thread: a block or the stop
    std::condition_variable done_;  // the caller: room or all hashed
    std::deque<std::vector<std::uint8_t>> waiting_;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::vector<std::uint8_t> current_;
    bool busy_ = false;
    bool stop_ = false;
    std::unique_ptr<Digest> digest_;
    std::string error_;
    std::thread thread_;
};

}  // namespace wc

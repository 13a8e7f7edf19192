#pragma once
// The MD5 of a large download computed on a thread of its own while the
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

    // withSha256: the same bytes also go through SHA-256 on the same thread.
    explicit StreamMd5(bool withSha256 = false);
    ~StreamMd5();
    StreamMd5(const StreamMd5&) = delete;
    StreamMd5& operator=(const StreamMd5&) = delete;

    void Update(const std::uint8_t* data, std::size_t len);
    // Drops every byte taken so far (the answer starts the file over).
    void Reset();
    // The digest of every byte taken since the start or the last Reset, or
    // empty when the digest failed (error() says why).
    std::string Final();
    // The SHA-256 of the same bytes, after Final (empty without it).
    std::string FinalSha256();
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
    Md5 md5_;
    std::unique_ptr<Sha256> sha256_;
    std::string error_;
    std::thread thread_;
};

}  // namespace wc

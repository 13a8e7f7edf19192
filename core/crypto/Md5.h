#pragma once
// An incremental MD5 digest: bytes go in as they arrive, the lower-case
// hexadecimal text comes out at the end.
#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace wc {

class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, std::size_t len);
    // Starts over with no bytes taken.
    void Reset();
    // The hexadecimal digest, or empty with error() set. The digest is done
    // afterwards: Reset before taking bytes again.
    std::string Final();
    const std::string& error() const { return error_; }

private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
    std::string error_;
};

}  // namespace wc

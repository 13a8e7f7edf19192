#pragma once
// Incremental digests over OpenSSL (MD5 for the lists' checksums, SHA-256
// for the signed ones): bytes go in as they arrive, the lower-case
// hexadecimal text comes out at the end.
#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;
struct evp_md_st;

namespace wc {

class Digest {
public:
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(const void* data, std::size_t len);
    // Starts over with no bytes taken.
    void Reset();
    // The hexadecimal digest, or empty with error() set. The digest is done
    // afterwards: Reset before taking bytes again.
    std::string Final();
    const std::string& error() const { return error_; }

protected:
    explicit Digest(const evp_md_st* algorithm);

private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    const evp_md_st* algorithm_;
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
    std::string error_;
};

class Md5 : public Digest {
public:
    Md5();
};

class Sha256 : public Digest {
public:
    Sha256();
    // The digest of one buffer.
    static std::string Of(const void* data, std::size_t len);
};

}  // namespace wc

/*
 * Wraps an OpenSSL digest context so that bytes can be added piecemeal and read out as hexadecimal
 * text, with the first failure kept until Reset.
 */
#include "core/crypto/Md5.h"

#include <openssl/evp.h>

namespace wc {

void Digest::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Digest::Digest(const evp_md_st* algorithm) : algorithm_(algorithm), ctx_(EVP_MD_CTX_new()) { Reset(); }

Digest::~Digest() = default;

void Digest::Reset() {
    // The constructor also relies on this call, so a failed context allocation shows up as an
    // error text here.
    error_.clear();
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), algorithm_, nullptr) != 1) error_ = "digest set-up failed";
}

void Digest::Update(const void* data, std::size_t len) {
    if (error_.empty() && len > 0 && EVP_DigestUpdate(ctx_.get(), data, len) != 1) error_ = "digest update failed";
}

std::string Digest::Final() {
    // After any earlier failure the result is empty, so a digest over partial input is not passed
    // off as complete.
    if (!error_.empty()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest, &len) != 1) {
        error_ = "digest final failed";
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

Md5::Md5() : Digest(EVP_md5()) {}

Sha256::Sha256() : Digest(EVP_sha256()) {}

std::string Sha256::Of(const void* data, std::size_t len) {
    // An OpenSSL failure reaches the caller only as an empty string, since the object holding the
    // error text is local.
    Sha256 d;
    d.Update(data, len);
    return d.Final();
}

}  // namespace wc

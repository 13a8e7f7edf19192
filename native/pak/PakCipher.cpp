/*
 * Derives a package key from seed and salt, and runs ChaCha20-Poly1305 over one part at a time
 * through OpenSSL. Seal and Open are thin fronts for Crypt, which does both directions in place
 * and differs only in when the tag is handled. The context is shared by all calls on a thread,
 * while key and nonce are set anew for each part.
 */
#include "native/pak/PakCipher.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace native::pak {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One context per thread, reset for each part: creating a context per entry
// costs more than sealing a small script.
EVP_CIPHER_CTX* ThreadContext() {
    thread_local CtxPtr ctx(EVP_CIPHER_CTX_new());
    return ctx.get();
}

// Part number in little-endian order, then eight zero bytes: part 258 gives 02 01 00 00 and zeros.
// A nonce must not repeat under one key, so each part of a package needs its own number.
std::array<std::uint8_t, 12> Nonce(std::uint32_t part) {
    std::array<std::uint8_t, 12> n{};
    for (int i = 0; i < 4; ++i) n[i] = static_cast<std::uint8_t>(part >> (8 * i));
    return n;
}

bool Crypt(bool encrypt, const Key& key, std::uint32_t part, std::span<const std::uint8_t> aad,
           std::span<std::uint8_t> bytes, std::uint8_t* tag) {
    // EVP lengths are int; a larger size would be cut by the casts below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) || aad.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    EVP_CIPHER_CTX* ctx = ThreadContext();
    if (!ctx) return false;
    auto nonce = Nonce(part);
    const int enc = encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key.data(), nonce.data(), enc) != 1) return false;
    int outLen = 0;
    // A null output pointer tells OpenSSL that this is additional data, which has to be fed before
    // the text.
    if (!aad.empty() &&
        EVP_CipherUpdate(ctx, nullptr, &outLen, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (!bytes.empty() &&
        EVP_CipherUpdate(ctx, bytes.data(), &outLen, bytes.data(), static_cast<int>(bytes.size())) != 1)
        return false;
    // When opening, the expected tag is set before the final call, which compares it. By then
    // `bytes` is already overwritten, so a failure leaves unusable data in place.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize), tag) != 1)
        return false;
    std::uint8_t tail[16];
    if (EVP_CipherFinal_ex(ctx, tail, &outLen) != 1) return false;
    if (encrypt && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize), tag) != 1)
        return false;
    return true;
}

}  // namespace

Key DeriveKey(std::string_view seed, std::span<const std::uint8_t, kSaltSize> salt) {
    // HKDF (RFC 5869) with one output block.
    std::uint8_t prk[EVP_MAX_MD_SIZE];
    unsigned int prkLen = 0;
    static const unsigned char kNone = 0;
    // An empty string_view may hold a null pointer, so a real address is passed with length 0.
    const unsigned char* seedBytes = seed.empty() ? &kNone : reinterpret_cast<const unsigned char*>(seed.data());
    HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()), seedBytes, seed.size(), prk, &prkLen);
    static constexpr char kInfo[] = "script package key v1";
    std::uint8_t info[sizeof(kInfo)];
    std::copy(kInfo, kInfo + sizeof(kInfo) - 1, info);
    // The block counter that HKDF appends takes the slot of the string's terminating zero, so info
    // is the 21 characters plus one byte.
    info[sizeof(kInfo) - 1] = 0x01;
    std::uint8_t okm[EVP_MAX_MD_SIZE];
    unsigned int okmLen = 0;
    HMAC(EVP_sha256(), prk, static_cast<int>(prkLen), info, sizeof(info), okm, &okmLen);
    Key key{};
    std::copy(okm, okm + key.size(), key.begin());
    return key;
}

bool Seal(const Key& key, std::uint32_t part, std::span<const std::uint8_t> aad, std::span<std::uint8_t> bytes,
          std::span<std::uint8_t, kTagSize> tag) {
    return Crypt(true, key, part, aad, bytes, tag.data());
}

bool Open(const Key& key, std::uint32_t part, std::span<const std::uint8_t> aad, std::span<std::uint8_t> bytes,
          std::span<const std::uint8_t, kTagSize> tag) {
    // The OpenSSL control call takes a non-const pointer, so the tag is copied first.
    std::array<std::uint8_t, kTagSize> copy;
    std::copy(tag.begin(), tag.end(), copy.begin());
    return Crypt(false, key, part, aad, bytes, copy.data());
}

}  // namespace native::pak

#pragma once
// The fuzz target's fixed Ed25519 key (a fixture of the fuzzer only), so
// that seeds signed at seed-generation time verify in the target.
// Input layout: u32 little-endian length D, D bytes of signature document,
// then the list's bytes.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>

namespace fuzzkey {

inline std::string PrivatePem() {
    unsigned char raw[32];
    for (int i = 0; i < 32; ++i) raw[i] = static_cast<unsigned char>(i * 7 + 1);
    EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, raw, sizeof raw);
    std::string out;
    BIO* bio = BIO_new(BIO_s_mem());
    if (k != nullptr && bio != nullptr && PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        out.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
    EVP_PKEY_free(k);
    return out;
}

}  // namespace fuzzkey

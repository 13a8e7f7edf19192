// The signed update list as a client reads it from the network: the
// signature document alone, then with the list against the key. Whatever
// the bytes, the reader answers or refuses; a document that verifies names
// only paths inside the content root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/crypto/SignedList.h"
#include "core/util/Util.h"
#include "fuzz/signed_list/FuzzKey.h"

namespace {
const wc::UpdateKey& Key() {
    static const wc::UpdateKey key = [] {
        std::string error;
        auto priv = wc::UpdateKey::ReadPrivate(fuzzkey::PrivatePem(), error);
        if (!priv) std::abort();
        auto pub = wc::UpdateKey::ReadPublic(priv->PublicPem(), error);
        if (!pub) std::abort();
        return *pub;
    }();
    return key;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t docLen = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                               static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::string_view doc = rest.substr(0, docLen), list = rest.substr(std::min(docLen, rest.size()));
    std::string error;
    if (auto parsed = wc::ParseSignedList(doc, error)) {
        if (parsed->signature.size() != 64 || parsed->signedLength > doc.size()) std::abort();
        if (!wc::Util::IsSafeRelativePath(parsed->listPath)) std::abort();
        for (const auto& [path, file] : parsed->files)
            if (!wc::Util::IsSafeRelativePath(path) || file.size < 0 || file.sha256.size() != 64) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    error.clear();
    if (auto verified = wc::VerifySignedList(doc, list, Key(), error)) {
        if (verified->Count() == 0) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}

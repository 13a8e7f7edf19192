/*
 * Produces and checks the signature document that ties an update's files to their SHA-256 values.
 * On the publishing side MakeSignedList writes the text line by line, signs it through UpdateKey
 * and appends the signature as the last line. On the receiving side VerifySignedList parses the
 * document, verifies the signature over the text before that line, compares the list's bytes with
 * the signed size and hash, and only then reads the list's JSON. The resulting VerifiedList
 * answers lookups by normalised path. Failures return nothing and leave a reason in the error
 * argument.
 */
#include "core/crypto/SignedList.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/crypto/Md5.h"
#include "core/util/Util.h"

namespace wc {

void UpdateKey::Free::operator()(evp_pkey_st* k) const { EVP_PKEY_free(k); }

namespace {

std::shared_ptr<evp_pkey_st> ReadPem(std::string_view pem, bool isPrivate, std::string& error) {
    // The BIO reads straight from the caller's text without copying it, so pem has to outlive the
    // BIO, which is freed as soon as the key is parsed.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    EVP_PKEY* k = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    const char* kind = isPrivate ? "private" : "public";
    if (k == nullptr) {
        error = std::string("not a ") + kind + " key in PEM form";
        return nullptr;
    }
    // PEM can hold other key types. Sign and Verify rely on 64-byte signatures and pass no digest,
    // which fits Ed25519, so any other type is turned away here.
    if (EVP_PKEY_id(k) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(k);
        error = std::string("the ") + kind + " key is not an Ed25519 key";
        return nullptr;
    }
    // From here the shared pointer owns the key and frees it with the last copy; copies of an
    // UpdateKey share the one key object.
    return std::shared_ptr<evp_pkey_st>(k, EVP_PKEY_free);
}

std::string WritePem(EVP_PKEY* k, bool isPrivate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio == nullptr) return {};
    // No cipher or passphrase is passed, so the private key is written unencrypted.
    const int ok = isPrivate ? PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr)
                             : PEM_write_bio_PUBKEY(bio, k);
    std::string out;
    if (ok == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        // The data pointer belongs to the BIO, so the text must be copied out before BIO_free.
        if (n > 0) out.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
    return out;
}

// Upper-case digits are refused because hashes are later compared as plain strings with the
// lower-case text that Sha256 produces.
bool IsSha256Hex(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A path of the document: relative to the content root, starting with "/",
// printable, without blanks, and staying inside the root.
bool IsListedPath(std::string_view p) {
    if (p.size() < 2 || p.front() != '/') return false;
    // Blanks separate the fields of an entry and newlines end it, so neither may occur in a path.
    // Reading the bytes as unsigned lets values from 0x80 up, as in UTF-8 names, pass the
    // comparison.
    for (unsigned char c : p)
        if (c <= ' ' || c == 0x7F) return false;
    return Util::IsSafeRelativePath(p);
}

// Takes one line off the front of rest. For "a\nb" it gives "a" with complete true, then "b" with
// complete false and rest empty. A "\r" stays part of the line, so a document with CRLF line ends
// already fails at the first line.
std::string_view NextLine(std::string_view& rest, bool& complete) {
    const std::size_t nl = rest.find('\n');
    complete = nl != std::string_view::npos;
    std::string_view line = complete ? rest.substr(0, nl) : rest;
    rest.remove_prefix(complete ? nl + 1 : rest.size());
    return line;
}

// "<path> <size> <sha256>"
bool ParseEntry(std::string_view fields, std::string& path, SignedFile& file) {
    const std::size_t a = fields.find(' ');
    if (a == std::string_view::npos) return false;
    const std::size_t b = fields.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    path = std::string(fields.substr(0, a));
    const std::string_view size = fields.substr(a + 1, b - a - 1);
    // Everything after the second blank counts as the hash, so an extra field fails the 64-digit
    // test.
    const std::string_view sha = fields.substr(b + 1);
    if (!IsListedPath(path) || size.empty() || !IsSha256Hex(sha)) return false;
    const auto r = std::from_chars(size.data(), size.data() + size.size(), file.size);
    // The whole field must be consumed, so "12x" fails. The sign is tested separately because
    // from_chars accepts a minus for signed types.
    if (r.ec != std::errc() || r.ptr != size.data() + size.size() || file.size < 0) return false;
    file.sha256 = std::string(sha);
    return true;
}

}  // namespace

std::optional<UpdateKey> UpdateKey::ReadPublic(std::string_view pem, std::string& error) {
    UpdateKey k;
    k.key_ = ReadPem(pem, false, error);
    if (!k.key_) return std::nullopt;
    return k;
}

std::optional<UpdateKey> UpdateKey::ReadPrivate(std::string_view pem, std::string& error) {
    UpdateKey k;
    k.key_ = ReadPem(pem, true, error);
    if (!k.key_) return std::nullopt;
    k.private_ = true;
    return k;
}

bool UpdateKey::Generate(std::string& privatePem, std::string& publicPem, std::string& error) {
    EVP_PKEY* k = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool ok = ctx != nullptr && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &k) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) {
        error = "the key pair could not be made";
        return false;
    }
    // Both outputs are assigned before they are checked, so callers should use them only when the
    // result is true.
    privatePem = WritePem(k, true);
    publicPem = WritePem(k, false);
    EVP_PKEY_free(k);
    if (privatePem.empty() || publicPem.empty()) {
        error = "the key pair could not be written";
        return false;
    }
    return true;
}

std::string UpdateKey::Sign(std::string_view message) const {
    if (!private_ || !key_) return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string sig(64, '\0');
    std::size_t len = sig.size();
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL offers it only
    // through the one-shot EVP_DigestSign, not through incremental updates.
    const bool ok = ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()) == 1 &&
                    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                   reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok || len != 64) return {};
    return sig;
}

bool UpdateKey::Verify(std::string_view message, std::string_view signature) const {
    if (!key_ || signature.size() != 64) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other errors,
    // so only exactly 1 counts as verified.
    const bool ok = ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key_.get()) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

std::string UpdateKey::PublicPem() const { return key_ ? WritePem(key_.get(), false) : std::string(); }

std::string SignedListPath(const std::string& platform) {
    return "/version/remote/" + platform + "_remote_file.json";
}

std::string SignatureDocumentPath(const std::string& listPath) { return listPath + ".sig"; }

std::string ToHex(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type matters: a byte from 0x80 up held in a signed char would give a negative
    // index into kHex.
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
    return out;
}

// Accepts lower-case digits only, the form ToHex writes, so "4a" gives the byte 0x4A and "4A"
// gives nothing. Empty text gives an empty string, which is why the parser checks the length as
// well.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

std::optional<SignedListDoc> ParseSignedList(std::string_view text, std::string& error) {
    SignedListDoc doc;
    std::string_view rest = text;
    bool complete = false;
    if (NextLine(rest, complete) != kSignedListMagic || !complete) {
        error = "the signature document does not begin with \"" + std::string(kSignedListMagic) + "\"";
        return std::nullopt;
    }
    bool haveList = false;
    for (int line = 2;; ++line) {
        // rest is always a tail of text, so the difference is the offset at which this line
        // begins. The first line takes 17 bytes with its newline; if a list line of 100 bytes
        // follows, the next line starts at 117.
        const std::size_t start = text.size() - rest.size();
        std::string_view l = NextLine(rest, complete);
        if (!complete) {
            error = "the signature document ends without its signature (line " + std::to_string(line) + ")";
            return std::nullopt;
        }
        auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(line) + " of the signature document: " + why;
            return std::nullopt;
        };
        const std::size_t sp = l.find(' ');
        const std::string_view word = l.substr(0, sp);
        const std::string_view fields = sp == std::string_view::npos ? std::string_view() : l.substr(sp + 1);
        if (word == "signature") {
            auto raw = FromHex(fields);
            if (!raw || raw->size() != 64) return bad("the signature is not 128 hexadecimal digits");
            // Nothing may follow the signature line, since such text would lie outside the signed
            // range.
            if (!rest.empty()) return bad("text follows the signature");
            if (!haveList) return bad("no list line before the signature");
            doc.signature = std::move(*raw);
            // The signed range ends just before the signature line and includes the newline of the
            // line above, matching the text that MakeSignedList passes to Sign.
            doc.signedLength = start;
            return doc;
        }
        std::string path;
        SignedFile file;
        if (word != "list" && word != "file") return bad("unknown line \"" + std::string(word.substr(0, 32)) + "\"");
        if (!ParseEntry(fields, path, file)) return bad("expected \"" + std::string(word) + " <path> <size> <sha256>\"");
        if (word == "list") {
            if (haveList) return bad("a second list line");
            haveList = true;
            doc.listPath = std::move(path);
            doc.list = std::move(file);
        } else if (!doc.files.emplace(std::move(path), std::move(file)).second) {
            return bad("a file named twice");
        }
    }
}

std::optional<std::string> MakeSignedList(const std::string& listPath, const SignedFile& list,
                                          const std::map<std::string, SignedFile>& files, const UpdateKey& key,
                                          std::string& error) {
    // Applies the same path, hash and size rules as ParseEntry, so a document that could not be
    // read back is not signed.
    auto line = [&](const char* word, const std::string& path, const SignedFile& f, std::string& out) {
        if (!IsListedPath(path) || !IsSha256Hex(f.sha256) || f.size < 0) {
            error = "cannot sign the path \"" + path + "\"";
            return false;
        }
        out += std::string(word) + " " + path + " " + std::to_string(f.size) + " " + f.sha256 + "\n";
        return true;
    };
    std::string text = std::string(kSignedListMagic) + "\n";
    if (!line("list", listPath, list, text)) return std::nullopt;
    // The list already has its own line, so an entry for it among the files is skipped. The map's
    // order makes the text the same for the same input.
    for (const auto& [path, f] : files)
        if (path != listPath && !line("file", path, f, text)) return std::nullopt;
    const std::string sig = key.Sign(text);
    if (sig.empty()) {
        error = key.IsPrivate() ? "signing failed" : "signing needs the private key";
        return std::nullopt;
    }
    return text + "signature " + ToHex(sig) + "\n";
}

std::optional<std::string> VerifiedList::Find(std::string_view path) const {
    // The keys were stored in normalised form, so the query has to be normalised in the same way
    // to match.
    const auto it = sha256_.find(Util::NormalizePath(path));
    if (it == sha256_.end()) return std::nullopt;
    return it->second;
}

std::optional<VerifiedList> VerifySignedList(std::string_view document, std::string_view listBytes,
                                             const UpdateKey& key, std::string& error) {
    auto doc = ParseSignedList(document, error);
    if (!doc) return std::nullopt;
    // The check runs over the received bytes themselves, not over text rebuilt from the parsed
    // fields, and it comes before any parsed value is relied on.
    if (!key.Verify(document.substr(0, doc->signedLength), doc->signature)) {
        error = "the signature does not verify with the publisher's key";
        return std::nullopt;
    }
    // The size test avoids hashing a list of the wrong length. If hashing fails, Sha256::Of
    // returns an empty string, which cannot equal the 64 digits ParseEntry demanded, so the list
    // is refused.
    if (static_cast<std::int64_t>(listBytes.size()) != doc->list.size ||
        Sha256::Of(listBytes.data(), listBytes.size()) != doc->list.sha256) {
        error = "the list " + doc->listPath + " is not the one signed";
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test catches.
    const auto json = nlohmann::json::parse(listBytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "the list " + doc->listPath + " is not a JSON object";
        return std::nullopt;
    }
    VerifiedList out;
    for (const auto& [path, entry] : json.items()) {
        // An entry that is not an object yields end(), so it takes the same path as one without
        // "sha256". A single bad entry rejects the whole list.
        const auto sha = entry.is_object() ? entry.find("sha256") : entry.end();
        if (!IsListedPath(Util::NormalizePath(path)) || sha == entry.end() || !sha->is_string() ||
            !IsSha256Hex(sha->get_ref<const std::string&>())) {
            error = "the list entry \"" + path.substr(0, 200) + "\" has no valid sha256";
            return std::nullopt;
        }
        out.sha256_[Util::NormalizePath(path)] = sha->get<std::string>();
    }
    // These are written after the JSON entries, so when a path occurs in both, the document's hash
    // replaces the list's. The list's own hash goes in last and takes precedence over both.
    for (const auto& [path, f] : doc->files) out.sha256_[Util::NormalizePath(path)] = f.sha256;
    out.sha256_[Util::NormalizePath(doc->listPath)] = doc->list.sha256;
    return out;
}

}  // namespace wc

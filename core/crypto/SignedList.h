#pragma once
// Signed updates. The publisher signs the update's remote file list with an
// Ed25519 key: a small signature document beside the list names the list's
// SHA-256 and size, the SHA-256 and size of every other file the update
// serves outside the list (its packs, the remain file), and ends with the
// signature over everything before it. The list itself carries a "sha256"
// beside each entry's "md5". The client holds only the public key; a list
// that verifies says which bytes every file of the update must have.
// Formats: docs/formats/signed-list.md.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace wc {

// An Ed25519 key in PEM form: public (SubjectPublicKeyInfo) or private
// (PKCS #8, unencrypted).
class UpdateKey {
public:
    // Nothing, with a reason in error, when the text is not such a key.
    static std::optional<UpdateKey> ReadPublic(std::string_view pem, std::string& error);
    static std::optional<UpdateKey> ReadPrivate(std::string_view pem, std::string& error);
    // A new pair as PEM texts; false with error when the library fails.
    static bool Generate(std::string& privatePem, std::string& publicPem, std::string& error);

    bool IsPrivate() const { return private_; }
    // The 64-byte signature of message (a private key only); empty on failure.
    std::string Sign(std::string_view message) const;
    bool Verify(std::string_view message, std::string_view signature) const;
    // The public half in PEM form.
    std::string PublicPem() const;

private:
    struct Free {
        void operator()(evp_pkey_st* k) const;
    };
    std::shared_ptr<evp_pkey_st> key_;
    bool private_ = false;
};

struct SignedFile {
    std::int64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// The signature document, as read (nothing checked but its form).
struct SignedListDoc {
    std::string listPath;
    SignedFile list;
    std::map<std::string, SignedFile> files;
    std::string signature;        // 64 raw bytes
    std::size_t signedLength = 0;  // bytes of the text the signature covers
};

inline constexpr std::string_view kSignedListMagic = "wc-signed-list 1";

// "/version/remote/{platform}_remote_file.json": the list an update signs.
std::string SignedListPath(const std::string& platform);
// The signature document beside a list: the list's path followed by ".sig".
std::string SignatureDocumentPath(const std::string& listPath);

// Reads a signature document; nothing with a reason when it is damaged.
std::optional<SignedListDoc> ParseSignedList(std::string_view text, std::string& error);

// The document for a list and the files served beside it, signed with key.
// Nothing with a reason when a path cannot be written or signing fails.
std::optional<std::string> MakeSignedList(const std::string& listPath, const SignedFile& list,
                                          const std::map<std::string, SignedFile>& files, const UpdateKey& key,
                                          std::string& error);

// What a verified update may write: normalised path -> SHA-256. The list
// itself, its entries and the document's other files.
class VerifiedList {
public:
    // The SHA-256 a file of path must have; nothing when the update does
    // not name it.
    std::optional<std::string> Find(std::string_view path) const;
    std::size_t Count() const { return sha256_.size(); }

private:
    friend std::optional<VerifiedList> VerifySignedList(std::string_view, std::string_view, const UpdateKey&,
                                                        std::string&);
    std::map<std::string, std::string, std::less<>> sha256_;
};

// Checks the document's signature with the public key, then the list's bytes
// against it, and reads the list's per-entry SHA-256. Nothing with a reason
// on any fault.
std::optional<VerifiedList> VerifySignedList(std::string_view document, std::string_view listBytes,
                                             const UpdateKey& key, std::string& error);

// The lower-case hexadecimal text of bytes, and back (nothing when the text
// is not hexadecimal of an even length).
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace wc

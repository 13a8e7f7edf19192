// The signed update list: keys read back, a document that verifies, and the
// faults a damaged or forged document, list or key must be refused for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/crypto/Md5.h"
#include "core/crypto/SignedList.h"

namespace {

using wc::SignedFile;
using wc::UpdateKey;

struct Pair {
    UpdateKey priv, pub;
};

// Each call generates fresh keys, so the keys of two calls do not verify each other's documents.
// The pair passes through PEM text on the way, which tests writing and reading as well.
Pair MakePair() {
    std::string privatePem, publicPem, error;
    EXPECT_TRUE(UpdateKey::Generate(privatePem, publicPem, error)) << error;
    auto priv = UpdateKey::ReadPrivate(privatePem, error);
    auto pub = UpdateKey::ReadPublic(publicPem, error);
    EXPECT_TRUE(priv && pub) << error;
    return {*priv, *pub};
}

// Size and SHA-256 of the content, the two facts a signed document records about a file.
SignedFile Hashed(const std::string& bytes) {
    return {static_cast<std::int64_t>(bytes.size()), wc::Sha256::Of(bytes.data(), bytes.size())};
}

const std::string kListPath = "/version/remote/android_remote_file.json";

// A list with one entry whose size and sha256 are computed from the given bytes. The document is
// bound to the exact list text, so the string hashed for MakeSignedList has to be the one passed
// to VerifySignedList.
std::string ListText(const std::string& pakBytes) {
    return "{\"/scriptspak/android/game.pak\":{\"version\":2,\"md5\":\"x\",\"size\":" +
           std::to_string(pakBytes.size()) + ",\"sha256\":\"" + wc::Sha256::Of(pakBytes.data(), pakBytes.size()) +
           "\"}}";
}

TEST(SignedList, KeysReadBackAndDamagedKeyFilesAreRefused) {
    std::string privatePem, publicPem, error;
    ASSERT_TRUE(UpdateKey::Generate(privatePem, publicPem, error));
    auto priv = UpdateKey::ReadPrivate(privatePem, error);
    ASSERT_TRUE(priv);
    EXPECT_TRUE(priv->IsPrivate());
    EXPECT_EQ(priv->PublicPem(), publicPem);

    std::string cut = publicPem;
    // A becomes B and any other character becomes A, so the text is sure to differ while its
    // length stays the same.
    cut[cut.size() / 2] = cut[cut.size() / 2] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string text;
        bool asPrivate;
    };
    for (const Case& c : std::vector<Case>{{"empty", "", false},
                                           {"not PEM", "hello", false},
                                           {"a changed base64 digit", cut, false},
                                           {"a public key read as private", publicPem, true},
                                           {"half a key", publicPem.substr(0, publicPem.size() / 2), false}}) {
        SCOPED_TRACE(c.name);
        error.clear();
        auto k = c.asPrivate ? UpdateKey::ReadPrivate(c.text, error) : UpdateKey::ReadPublic(c.text, error);
        if (k) {
            // A flipped digit may still decode to some valid point: it must
            // then be another key.
            EXPECT_NE(k->PublicPem(), publicPem);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(SignedList, SignedDocumentVerifiesAndNamesEveryFile) {
    const Pair keys = MakePair();
    const std::string pak = "PAK-bytes", zip = "ZIP-bytes", list = ListText(pak);
    std::string error;
    auto doc = wc::MakeSignedList(kListPath, Hashed(list), {{"/pack/p1.zip", Hashed(zip)}}, keys.priv, error);
    ASSERT_TRUE(doc) << error;
    auto verified = wc::VerifySignedList(*doc, list, keys.pub, error);
    ASSERT_TRUE(verified) << error;
    // The hash of game.pak comes from the list text, that of p1.zip from the document itself, and
    // the list's own path is known too; hence the count of 3 below.
    EXPECT_EQ(verified->Find("/scriptspak/android/game.pak"), wc::Sha256::Of(pak.data(), pak.size()));
    // Find evens out the path: a missing first slash and a doubled one lead to the same entry.
    EXPECT_EQ(verified->Find("scriptspak//android/game.pak"), wc::Sha256::Of(pak.data(), pak.size()));
    EXPECT_EQ(verified->Find("/pack/p1.zip"), wc::Sha256::Of(zip.data(), zip.size()));
    EXPECT_EQ(verified->Find(kListPath), wc::Sha256::Of(list.data(), list.size()));
    EXPECT_FALSE(verified->Find("/scriptspak/engineconfig.lua"));
    EXPECT_EQ(verified->Count(), 3u);
    // Signing needs the private half.
    EXPECT_FALSE(wc::MakeSignedList(kListPath, Hashed(list), {}, keys.pub, error));
}

TEST(SignedList, FaultsAreRefused) {
    const Pair keys = MakePair(), other = MakePair();
    const std::string list = ListText("PAK");
    std::string error;
    const std::string good = *wc::MakeSignedList(kListPath, Hashed(list), {{"/pack/p1.zip", Hashed("Z")}}, keys.priv, error);
    // Toggling the lowest bit always changes the byte and keeps the length, so nothing else in the
    // text moves.
    auto flip = [](std::string s, std::size_t at) {
        s[at] ^= 0x01;
        return s;
    };
    const std::size_t sigAt = good.find("signature ");
    // This list is signed with the right key and hash, so its case is left to fail on the entry
    // that has no sha256.
    const std::string withoutSha =
        "{\"/a.lua\":{\"version\":2,\"md5\":\"x\",\"size\":1}}";
    struct Case {
        const char* name;
        std::string doc;
        std::string list;
        const UpdateKey* key;
    };
    // The offsets aim at one field each. /pack/p1.zip has 12 characters and is followed by a
    // space, the size 1 and a space, so the hash starts at +15 and +20 is its sixth digit. The
    // document ends with a line feed, so size() - 3 is the second-last digit of the signature.
    const std::vector<Case> cases = {
        {"missing document", "", list, &keys.pub},
        {"no signature line", good.substr(0, sigAt), list, &keys.pub},
        {"wrong key", good, list, &other.pub},
        {"one byte changed in the list", good, flip(list, list.size() / 2), &keys.pub},
        {"list cut short", good, list.substr(0, list.size() - 1), &keys.pub},
        {"one byte changed in a file's hash", flip(good, good.find("/pack/p1.zip") + 20), list, &keys.pub},
        {"one byte changed in the signature", flip(good, good.size() - 3), list, &keys.pub},
        {"text after the signature", good + "file /x 1 " + std::string(64, 'a') + "\n", list, &keys.pub},
        {"unknown line", std::string(wc::kSignedListMagic) + "\nextra\n" + good.substr(good.find('\n') + 1), list,
         &keys.pub},
        {"other magic", "wc-signed-list 2" + good.substr(good.find('\n')), list, &keys.pub},
        {"an entry without sha256",
         *wc::MakeSignedList(kListPath, Hashed(withoutSha), {}, keys.priv, error), withoutSha, &keys.pub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // error is shared by all cases, so an old message must not pass for a new one.
        error.clear();
        EXPECT_FALSE(wc::VerifySignedList(c.doc, c.list, *c.key, error));
        EXPECT_FALSE(error.empty());
    }
}

// ParseSignedList checks the form only: it takes no key, and a signature of 128 zeros is well
// formed.
TEST(SignedList, ReaderRefusesMalformedLines) {
    const std::string sha(64, 'a'), sig = "signature " + std::string(128, '0') + "\n";
    const std::string head = std::string(wc::kSignedListMagic) + "\n";
    const std::string list = "list /l.json 5 " + sha + "\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    // The first row shows that the shared pieces are accepted, so each later row is refused for
    // its own change. A file may be named once, a path must start with a slash and not climb out
    // with .., and the last line needs its line end too.
    for (const Case& c : std::vector<Case>{
             {"well formed", head + list + "file /p.zip 7 " + sha + "\n" + sig, true},
             {"no list line", head + sig, false},
             {"two list lines", head + list + list + sig, false},
             {"a file twice", head + list + "file /p 1 " + sha + "\nfile /p 1 " + sha + "\n" + sig, false},
             {"a path leaving the root", head + "list /../x 5 " + sha + "\n" + sig, false},
             {"a relative path", head + "list x 5 " + sha + "\n" + sig, false},
             {"a negative size", head + "list /l -5 " + sha + "\n" + sig, false},
             {"upper-case hash", head + "list /l 5 " + std::string(64, 'A') + "\n" + sig, false},
             {"short signature", head + list + "signature 00\n", false},
             {"no final line end", head + list + sig.substr(0, sig.size() - 1), false},
         }) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(wc::ParseSignedList(c.text, error).has_value(), c.ok) << error;
    }
}

}  // namespace

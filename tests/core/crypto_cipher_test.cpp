/*
 * Pins down the word cipher, the parsing of its seeds, the text key and the letter scrambler.
 * Fixed vectors tie the cipher to exact bytes, while round trips cover lengths that are not a
 * multiple of four. The key, the on/off switch and the settings are global state, so the tests
 * that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/ROTEncrypt.h"
#include "core/crypto/TextEncrypt.h"
#include "core/settings/Settings.h"
#include "native/activity/HostActivity.h"
#include "core/util/Util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using wc::DataEncrypt;

// Reads two digits per byte, so "0102" gives the bytes 1 and 2. An odd last digit is dropped, and
// a pair that does not start with a hex digit makes stoul throw.
Bytes Hex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Counts up from 0 and wraps after 255, so Seq(1023) repeats the same 256 values.
Bytes Seq(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(i));
    return out;
}

// One vector, used in both directions: plain must encrypt to cipher under seed, and cipher must
// decrypt back to plain.
struct CipherCase {
    const char* what;
    Bytes plain;
    std::uint32_t seed;
    Bytes cipher;
};

// Vectors worked out by hand from the table, key schedule and feedback
// (independently of this implementation).
std::vector<CipherCase> Cases() {
    // Input is taken in words of four bytes, lowest byte first, and a shorter rest is copied.
    // Seven bytes therefore change only in the first four, and 04 05 06 stays. Against seed 0,
    // seed 0x100 turns the second output byte from 95 to 96, and 0x10000 turns the third from 29
    // to 2a. Twelve zero bytes give three different words, so equal input words do not repeat in
    // the output.
    return {
        {"empty", {}, 0, {}},
        {"one byte stays", Hex("01"), 0, Hex("01")},
        {"two bytes stay", Hex("0102"), 0x1234, Hex("0102")},
        {"three bytes stay", Hex("616263"), 0xFFFFFFFF, Hex("616263")},
        {"zero word, seed 0", Hex("00000000"), 0, Hex("86952908")},
        {"zero word, seed 1", Hex("00000000"), 1, Hex("c4e68543")},
        {"seed differs above low byte (0x100)", Hex("00000000"), 0x100, Hex("86962908")},
        {"seed differs above low byte (0x10000)", Hex("00000000"), 0x10000, Hex("86952a08")},
        {"seven bytes: only the first word", Seq(7), 0x12345678, Hex("12c11628040506")},
        {"four words", Seq(16), 0x12345678, Hex("12c11628778af486fb029badd5140a1d")},
        {"four words, seed +0x100", Seq(16), 0x12345778, Hex("12c01628778af466fb0287ada3261f36")},
        {"text with a 1-byte tail", Hex("68656c6c6f2c20776f726c6421"), 0xDEADBEEF, Hex("d073bc31efb35710004574b721")},
        {"twelve zero bytes", Bytes(12, 0), 0x6D2B79F5, Hex("782bbce01db297478dff16e2")},
    };
}

TEST(CryptoCipher, CryptTableKnownEntries) {
    const auto& t = DataEncrypt::CryptTable();
    EXPECT_TRUE(DataEncrypt::IsInit());
    EXPECT_EQ(t[0], 0x55C636E2u);
    EXPECT_EQ(t[1], 0x02BE0170u);
    EXPECT_EQ(t[0x400], 0x193AA698u);
    EXPECT_EQ(t[1279], 0x7303286Cu);
}

// Runs each vector through the static and the member forms. The shared instance and a fresh
// temporary must give the same bytes, so a result may depend on the data and the seed but not on
// the object.
TEST(CryptoCipher, VectorsEveryForm) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        Bytes a = c.plain;
        DataEncrypt::EncryptDataAsWow(a, 0, c.seed);
        EXPECT_EQ(a, c.cipher);
        Bytes b = c.plain;
        DataEncrypt::dataEncrypt.EncryptHashTableData(b, c.seed);
        EXPECT_EQ(b, c.cipher);

        Bytes d = c.cipher;
        DataEncrypt::DecryptDataAsWow(d, 12345 /* not used */, c.seed);
        EXPECT_EQ(d, c.plain);
        Bytes e = c.cipher;
        DataEncrypt().DecryptHashTableData(e, c.seed);
        EXPECT_EQ(e, c.plain);
    }
}

TEST(CryptoCipher, SeedsDifferingAboveLowByteDiffer) {
    const Bytes plain = Seq(64);
    // The seeds compared share the low byte 0x55, for example 0x55 and 0x155. A key schedule that
    // looked at the low byte alone would make both outputs equal.
    for (std::uint32_t high : {0x100u, 0x10000u, 0x1000000u, 0x80000000u}) {
        Bytes a = plain, b = plain;
        DataEncrypt::Encrypt(a, 0x55);
        DataEncrypt::Encrypt(b, 0x55 | high);
        EXPECT_NE(a, b) << std::hex << high;
    }
}

TEST(CryptoCipher, RoundTripOddLengthsKeepsTail) {
    // The lengths leave tails of 1, 2, 3, 3 and 1 bytes after the last whole word.
    for (int n : {5, 6, 7, 1023, 4097}) {
        Bytes plain = Seq(n);
        Bytes data = plain;
        DataEncrypt::Encrypt(data, 0xCAFEBABE);
        // The tail starts at n - n % 4: for 7 bytes that is index 4, so bytes 4, 5 and 6 must come
        // through unchanged.
        for (int i = n - n % 4; i < n; ++i) EXPECT_EQ(data[i], plain[i]) << "tail byte " << i;
        // Without this check a cipher that did nothing would pass both the tail test and the round
        // trip.
        EXPECT_NE(Bytes(data.begin(), data.begin() + 4), Bytes(plain.begin(), plain.begin() + 4));
        DataEncrypt::Decrypt(data, 0xCAFEBABE);
        EXPECT_EQ(data, plain) << n;
    }
}

TEST(CryptoCipher, ToUInt32AndGetBytes) {
    const Bytes v = Hex("78563412ff");
    // Four bytes must be available from start. Start 1 reads 56 34 12 ff and gives 0xFF123456,
    // while start 2 has just three bytes left and gives 0, as do a negative start and a null
    // array.
    struct Case {
        const Bytes* value;
        int start;
        std::uint32_t expect;
    } cases[] = {
        {&v, 0, 0x12345678u}, {&v, 1, 0xFF123456u}, {&v, 2, 0}, {&v, 5, 0}, {&v, -1, 0}, {nullptr, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DataEncrypt::ToUInt32(c.value, c.start), c.expect) << c.start;
    EXPECT_EQ(DataEncrypt::GetBytes(0x12345678u), (std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
}

TEST(CryptoCipher, SeedSettingsParse) {
    wc::Settings::Reset();
    EXPECT_EQ(DataEncrypt::SeedValue(wc::kCfgFileSeed), 0x6D2B79F5u);
    wc::Settings::Set(wc::kCfgFileSeed.Key(), "12345");
    EXPECT_EQ(DataEncrypt::SeedValue(wc::kCfgFileSeed), 12345u);
    wc::Settings::Set(wc::kCfgFileSeed.Key(), "0xFFFFFFFF");
    EXPECT_EQ(DataEncrypt::SeedValue(wc::kCfgFileSeed), 0xFFFFFFFFu);
    // Text that is not a whole decimal or 0x number of at most 32 bits falls back to the built-in
    // seed. 0x100000000 needs 33 bits and must not be cut down to 0.
    for (const char* bad : {"", "0x", "12z", "0x100000000", "-1"}) {
        wc::Settings::Set(wc::kCfgFileSeed.Key(), bad);
        EXPECT_EQ(DataEncrypt::SeedValue(wc::kCfgFileSeed), 0x6D2B79F5u) << bad;
    }
    wc::Settings::Reset();
}

TEST(CryptoTextKey, DerivedFromPackageText) {
    wc::Settings::Reset();
    // Read after the reset, so the expected keys use the default offset and not one left behind by
    // another test.
    const std::uint32_t offset = static_cast<std::uint32_t>(wc::TextEncrypt::offset());
    // The key is the sum of the character codes plus the offset: "abc" gives 97 + 98 + 99 = 294
    // before the offset is added.
    struct Case {
        std::string text;
        std::uint32_t sum;
    } cases[] = {
        {"", 0},
        {"abc", 97 + 98 + 99},
        {"a\xC3\xA9z", 97 + '?' + 122},          // one two-byte character counts once as '?'
        {"\xF0\x9F\x98\x80", '?'},                // one four-byte character
    };
    for (const auto& c : cases) EXPECT_EQ(wc::TextEncrypt::DeriveKey(c.text), c.sum + offset) << c.text;

    wc::Settings::Set(wc::kTextKeyOffset.Key(), "0xFFFFFFFF");
    // 98 + 0xFFFFFFFF is 2^32 + 97, which leaves 97 in 32 bits.
    EXPECT_EQ(wc::TextEncrypt::DeriveKey("b"), 97u) << "the sum wraps around at 32 bits";
    wc::Settings::Reset();

    // The answer must be in place before InitEncryptKey, which derives the key from the text the
    // host activity returns.
    native::HostActivity::SetAnswer("GetPackageVersion", "com.example.game");
    wc::Util::InitEncryptKey();
    EXPECT_EQ(wc::TextEncrypt::Key(), wc::TextEncrypt::DeriveKey("com.example.game"));
    wc::TextEncrypt::ResetKey();
    native::HostActivity::ClearAnswers();
    EXPECT_EQ(wc::TextEncrypt::Key(), DataEncrypt::SeedValue(wc::kTextKeyPlaceholder));
}

TEST(CryptoLetterScrambler, LettersOnlyAndReversible) {
    const std::string text = "Ab-7 data_db.sqlite Zz";
    for (std::int32_t key : {0, 1, -5, 123456789}) {
        // The last argument is the direction: 1 scrambles, and -1 with the same key undoes it.
        const std::string s = wc::ROTEncrypt::Do(text, key, 1);
        ASSERT_EQ(s.size(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter) {
                EXPECT_EQ(s[i], c) << "non-letter copied at " << i;
            } else {
                EXPECT_NE(s[i], c) << "draws are 1..25, so a letter always moves";
                // The cast to unsigned char is needed because isupper is undefined for a negative
                // char.
                EXPECT_EQ(std::isupper(static_cast<unsigned char>(s[i])) != 0,
                          std::isupper(static_cast<unsigned char>(c)) != 0);
            }
        }
        EXPECT_EQ(wc::ROTEncrypt::Do(s, key, -1), text) << key;
    }
    // The draws depend on the letters seen only, so the hyphen and digit do
    // not shift the scramble of what follows.
    EXPECT_EQ(wc::ROTEncrypt::Do("Ab", 42, 1), wc::ROTEncrypt::Do("A-7b", 42, 1).erase(1, 2));
}

TEST(CryptoLetterScrambler, EncodeFollowsTheSwitch) {
    // The switch is static and shared by the whole program, so both states are set explicitly and
    // it is left off.
    wc::TextEncrypt::Enabled = false;
    EXPECT_EQ(wc::ROTEncrypt::Encode("data.db"), "data.db");
    wc::TextEncrypt::Enabled = true;
    EXPECT_EQ(wc::ROTEncrypt::Encode("data.db"),
              wc::ROTEncrypt::Do("data.db", static_cast<std::int32_t>(wc::TextEncrypt::Key()), 1));
    wc::TextEncrypt::Enabled = false;
}

}  // namespace

/*
 * Checks the two gates a package passes before its content is looked at: the rule for entry paths
 * and the decoding of the fixed-size header. The header test encodes a good header, reads it back,
 * then spoils one field at a time and expects a refusal with a reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "native/pak/PakFormat.h"

namespace {

using namespace native::pak;

TEST(PakEntryPath, OnlyRelativeSegmentsInsideThePackageRoot) {
    struct Case {
        std::string path;
        bool safe;
    };
    // Dots are refused only as a whole segment, so d..e passes while a/./b does not. The explicit
    // length 3 keeps the zero byte in the string, and the length limit itself is still allowed.
    const Case cases[] = {
        {"lua_source/main.lua", true},
        {"a", true},
        {"a/b.c/d..e", true},
        {std::string("lua_source/\xe4\xb8\xad.lua"), true},
        {"", false},
        {"/etc/passwd", false},
        {"../evil.lua", false},
        {"a/../../evil.lua", false},
        {"a/./b", false},
        {"a//b", false},
        {"a/", false},
        {"..", false},
        {"a\\..\\b", false},
        {"C:/x", false},
        {std::string("a\0b", 3), false},
        {"a\nb", false},
        {std::string(kMaxPathLength, 'x'), true},
        {std::string(kMaxPathLength + 1, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeEntryPath(c.path), c.safe) << c.path;
}

TEST(PakHeader, RoundTripsAndRefusesBadFields) {
    Header h;
    h.entryCount = 2;
    h.indexSize = 2 * (kIndexRecordFixed + 5);
    h.dataSize = 100;
    h.salt[0] = 7;
    h.salt[15] = 9;
    auto bytes = EncodeHeader(h);
    Header back;
    std::string error;
    ASSERT_TRUE(DecodeHeader(bytes, back, error)) << error;
    EXPECT_EQ(back.entryCount, 2u);
    EXPECT_EQ(back.indexSize, h.indexSize);
    EXPECT_EQ(back.dataSize, 100u);
    EXPECT_EQ(back.salt, h.salt);
    EXPECT_EQ(DeclaredFileSize(back), kHeaderSize + h.indexSize + kTagSize + 100);

    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"magic", 0, 'X'},
        {"version", 4, 2},
        {"entry count past the bound", 10, 0x7F},
        {"index too small for the count", 12, 1},
        {"index too large for the count", 14, 0x70},
        {"entry area past the bound", 21, 0x01},
        {"reserved byte", 44, 1},
    };
    for (const auto& c : cases) {
        auto bad = bytes;
        bad[c.at] = c.value;
        // The index size is stored lowest byte first from byte 12, so its second byte is cleared
        // too. That leaves a size of 1, far too small for two records.
        if (c.at == 12) bad[13] = 0;
        std::string why;
        EXPECT_FALSE(DecodeHeader(bad, back, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    std::string why;
    EXPECT_FALSE(DecodeHeader(std::span<const std::uint8_t>(bytes.data(), kHeaderSize - 1), back, why));
}

}  // namespace

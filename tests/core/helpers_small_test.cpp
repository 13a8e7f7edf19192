/*
 * Checks small helpers that share no state: a running hash, string tests and parsing, angles and
 * lengths, reading a struct from bytes, and plain records. Many cases sit at the edges, such as
 * null objects, overflow, input one byte short and values whose squares do not fit a float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/helpers/HashUtil.h"
#include "core/helpers/PrefabTransformInfoProto.h"
#include "core/helpers/RenderUtil.h"
#include "core/helpers/StringUtil.h"
#include "core/helpers/StructOperateHelper.h"
#include "core/helpers/Tuple.h"
#include "core/json/JsonHelper.h"

namespace {

using wc::HashUtil;

// Builds the expected hash one byte at a time, so the wider overloads can be checked against the
// byte overload and the order of bytes is explicit.
int Fold(std::initializer_list<std::uint8_t> bytes) {
    int h = HashUtil::InitHashValue();
    for (auto b : bytes) HashUtil::HashCode(h, b);
    return h;
}

TEST(HelpersHash, FoldsBytesLowestFirst) {
    EXPECT_EQ(HashUtil::InitHashValue(), 5381);
    int h = 5381;
    HashUtil::HashCode(h, std::uint8_t{7});
    // Each fold multiplies by 33 and adds the byte: 5381 * 33 + 7 = 177580.
    EXPECT_EQ(h, 5381 * 33 + 7);

    int byInt = HashUtil::InitHashValue();
    HashUtil::HashCode(byInt, 0x01020304);
    EXPECT_EQ(byInt, Fold({4, 3, 2, 1}));
    EXPECT_NE(byInt, Fold({1, 2, 3, 4}));

    int negative = HashUtil::InitHashValue();
    HashUtil::HashCode(negative, -1);
    EXPECT_EQ(negative, Fold({0xFF, 0xFF, 0xFF, 0xFF}));

    // Wrap-around stays defined: many folds never trap or saturate.
    int big = std::numeric_limits<int>::max();
    HashUtil::HashCode(big, std::uint8_t{255});
    // The expected value is computed in unsigned arithmetic, where wrapping is defined: it comes
    // to 0x800000DE, which is negative as an int.
    EXPECT_EQ(static_cast<std::uint32_t>(big), 0x7FFFFFFFu * 33u + 255u);
}

TEST(HelpersHash, ObjectsAndNull) {
    const std::string* none = nullptr;
    int h = HashUtil::InitHashValue();
    HashUtil::HashCode(h, none);
    // A null object adds nothing, so the hash keeps its start value.
    EXPECT_EQ(h, 5381);

    const std::string a = "mesh_a", b = "mesh_b";
    int ha = 5381, ha2 = 5381, hb = 5381;
    HashUtil::HashCode(ha, &a);
    HashUtil::HashCode(ha2, &a);
    HashUtil::HashCode(hb, &b);
    EXPECT_EQ(ha, ha2);
    EXPECT_NE(ha, hb);

    // A type with its own GetHashCode has that int folded in like any other int, lowest byte
    // first.
    struct Keyed {
        int GetHashCode() const { return 0x01020304; }
    } k;
    int hk = 5381;
    HashUtil::HashCode(hk, &k);
    EXPECT_EQ(hk, Fold({4, 3, 2, 1}));
}

// The comparison is by exact bytes, so case matters. An empty part matches any value, even an
// empty one, and a part longer than the value never matches.
TEST(HelpersString, OrdinalTests) {
    struct Case {
        const char* value;
        const char* part;
        bool starts, ends;
    } cases[] = {
        {"abc", "", true, true},      {"", "", true, true},        {"", "a", false, false},
        {"abc", "ab", true, false},   {"abc", "bc", false, true},  {"abc", "ABC", false, false},
        {"ab", "abc", false, false},  {"name_gj", "_gj", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wc::StringUtil::CustomStartsWith(c.value, c.part), c.starts) << c.value << "|" << c.part;
        EXPECT_EQ(wc::StringUtil::CustomEndsWith(c.value, c.part), c.ends) << c.value << "|" << c.part;
    }
}

TEST(HelpersString, TrimLowerAndDecimal) {
    EXPECT_EQ(wc::StringUtil::Trim(" \t\r\n\v\fa b\n"), "a b");
    EXPECT_EQ(wc::StringUtil::Trim(" \t "), "");
    // Only A to Z are lowered; the two bytes of the UTF-8 letter at the end pass through
    // unchanged.
    EXPECT_EQ(wc::StringUtil::ToLowerAscii("Metal API \xC3\x84"), "metal api \xC3\x84");
    // Blanks around the number and a single sign are accepted. Anything else, including a number
    // too large for int, gives no value instead of a partial or clamped one.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"1", 1},         {" 1\n", 1},       {"+7", 7},          {"-12", -12},      {"2147483647", 2147483647},
        {"", std::nullopt}, {" ", std::nullopt}, {"+", std::nullopt}, {"1x", std::nullopt}, {"1 2", std::nullopt},
        {"++1", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wc::StringUtil::ParseInt(c.text), c.value) << c.text;
}

TEST(HelpersRender, AnglesAndLengths) {
    // The angle is measured from the positive y axis towards positive x, from 0 up to but not
    // including 360, so (1, 0) is 90 and (-1, 0) is 270. The zero vector gives 0, not NaN. The
    // last two rows have squares that vanish or overflow in float.
    struct Case {
        float x, y, angle;
    } cases[] = {
        {0, 0, 0}, {0, 1, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, 270}, {1, 1, 45}, {-1, 1, 315},
        {1e-30f, 1.0f, 0}, {3e38f, 3e38f, 45},
    };
    for (const auto& c : cases) {
        const float a = wc::RenderUtil::VectorToAngle(c.x, c.y);
        EXPECT_FALSE(std::isnan(a)) << c.x << "," << c.y;
        EXPECT_NEAR(a, c.angle, 1e-3) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(wc::RenderUtil::Magnitude(3, 4), 5);
    EXPECT_FLOAT_EQ(wc::RenderUtil::Magnitude(0, 0), 0);
    // 1e20 squared is 1e40, beyond the float maximum of about 3.4e38, although the length itself
    // fits easily.
    EXPECT_FALSE(std::isinf(wc::RenderUtil::Magnitude(1e20f, 1e20f))) << "squares must not overflow";
}

// Three 4-byte fields without padding, so the struct takes exactly 12 bytes.
struct MapHeader {
    std::int32_t magic;
    std::int32_t width;
    std::int32_t height;
};

TEST(HelpersStruct, ByteToStruct) {
    // Twelve bytes fill the struct, lowest byte first, and the trailing 99 must be ignored. Cut to
    // 11 bytes further down, the input must give no value.
    std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 99};
    auto h = wc::StructOperateHelper::ByteToStruct<MapHeader>(bytes);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->magic, 1);
    EXPECT_EQ(h->width, 2);
    EXPECT_EQ(h->height, 3);
    bytes.resize(11);
    EXPECT_FALSE(wc::StructOperateHelper::ByteToStruct<MapHeader>(bytes).has_value()) << "one byte short";
}

TEST(HelpersRecords, TupleAndPlacement) {
    wc::Tuple<int, std::string, bool> t(60, "network", true);
    t.Item1 = 61;
    EXPECT_EQ(t.Item1, 61);
    EXPECT_EQ(t.Item2, "network");
    EXPECT_TRUE(t.Item3);

    // Members are matched by name, and whole numbers such as 2 and -3 must be accepted for float
    // fields.
    auto p = wc::JsonHelper::ToObject<wc::PrefabTransformInfoProto>(
        R"({"name":"tree","px":1.5,"py":2,"pz":-3,"rw":1,"rx":0,"ry":0,"rz":0,"sx":2,"sy":2,"sz":2})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, "tree");
    EXPECT_FLOAT_EQ(p->px, 1.5f);
    EXPECT_FLOAT_EQ(p->pz, -3.0f);
    EXPECT_FLOAT_EQ(p->sz, 2.0f);
}

}  // namespace

/*
 * Runs JSON text through JsonHelper in both directions and checks what comes back: a filled
 * record, an empty optional with an error text, or an integer held to the range of its type.
 * VersionFile and kText serve the mapping tests and the decipher test alike, while the key and
 * integer tests work on values parsed from tables. TextEncrypt::Enabled is state shared by the
 * whole process: the decipher test checks the off case first, then turns the flag on, and sets it
 * back to false at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/crypto/DataEncrypt.h"
#include "core/crypto/TextEncrypt.h"
#include "core/json/JsonHelper.h"

namespace {

struct VersionFile {
    int version = 0;
    std::string md5;
    std::map<std::string, std::string> files;
    std::map<std::string, std::vector<std::string>> groups;
};
// The WITH_DEFAULT form fills absent keys from a default-constructed VersionFile. The plain form
// of the macro throws on a missing key, so the partial record below would be refused.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VersionFile, version, md5, files, groups)

const char* kText = R"({"version": 12, "md5": "ab", "files": {"a.ab": "1"}, "groups": {"g": ["x", "y"]}})";

TEST(JsonHelper, ToObjectMapsFieldsByName) {
    auto v = wc::JsonHelper::ToObject<VersionFile>(kText);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, 12);
    EXPECT_EQ(v->md5, "ab");
    EXPECT_EQ(v->files.at("a.ab"), "1");
    EXPECT_EQ(v->groups.at("g"), (std::vector<std::string>{"x", "y"}));

    // The key "unknown" has no member and is ignored, and version stays at 0 from its initializer.
    auto partial = wc::JsonHelper::ToObject<VersionFile>(R"({"md5": "z", "unknown": 5})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->version, 0) << "absent members keep their defaults";
}

TEST(JsonHelper, MalformedTextGivesNoRecordAndTheReason) {
    // The first two texts fail in the parser. The other three are valid JSON but fail in the
    // conversion: a string for an int, an array for an object, a number for a string value in the
    // map.
    for (const char* bad : {"", "{", "{\"version\": \"twelve\"}", "[1,2]", "{\"files\": {\"a\": 1}}"}) {
        std::string error;
        EXPECT_FALSE(wc::JsonHelper::ToObject<VersionFile>(bad, &error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(JsonHelper, ToJsonIsIndentedAndReadsBack) {
    VersionFile v;
    v.version = 3;
    v.files["p"] = "q";
    const std::string text = wc::JsonHelper::ToJson(v);
    EXPECT_NE(text.find("\n    \"version\": 3"), std::string::npos) << text;
    auto back = wc::JsonHelper::ToObject<VersionFile>(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->files, v.files);
    // The byte 0xFF occurs nowhere in valid UTF-8, so the library's strict dump refuses it, and
    // ToJson answers with an empty string.
    EXPECT_EQ(wc::JsonHelper::ToJson(std::string("\xFF")), "") << "bytes that are not UTF-8 cannot be written";
}

TEST(JsonHelper, ContainsKeyOnlyForObjects) {
    struct Case {
        const char* json;
        bool expect;
    } cases[] = {
        {R"({"key": 1})", true},  {R"({"key": null})", true}, {R"({"other": "key"})", false},
        {R"(["key"])", false},    {R"("key")", false},         {"null", false},
        {R"({"Key": 1})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wc::JsonHelper::JsonDataContainsKey(nlohmann::json::parse(c.json), "key"), c.expect) << c.json;
    }
    EXPECT_FALSE(wc::JsonHelper::JsonDataContainsKey(nullptr, "key"));
}

TEST(JsonHelper, DeciphersContainersOnlyWhenTheCiphersAreOn) {
    const std::string plain = kText;
    const auto c = wc::DataEncrypt::BuildContainer(
        std::vector<std::uint8_t>(plain.begin(), plain.end()), wc::TextEncrypt::Key());
    // The container is binary, so the string is built from an iterator range; a C string would end
    // at the first zero byte.
    const std::string container(c.begin(), c.end());

    EXPECT_FALSE(wc::JsonHelper::ToObject<VersionFile>(container).has_value()) << "ciphers off: parsed as it is";
    wc::TextEncrypt::Enabled = true;
    auto v = wc::JsonHelper::ToObject<VersionFile>(container);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, 12);
    EXPECT_TRUE(wc::JsonHelper::ToObject<VersionFile>(plain).has_value()) << "plain text still reads";
    wc::TextEncrypt::Enabled = false;
}

// Integers from outside JSON: saturated past the range, refused when they
// are fractions, infinities or another kind; text only where asked for.
TEST(JsonHelper, IntegersAreSaturatedOrRefusedNeverCastBlindly) {
    struct Case {
        const char* json;
        bool textToo;
        bool ok;
        std::int64_t as64;
        int as32;
    };
    // 4294967296 is 2^32: it fits 64 bits but clamps to INT32_MAX. 18446744073709551615 is 2^64-1
    // and parses as unsigned, past kMax. 9223372036854775807.0 rounds as a double to 2^63, one
    // past kMax, where a plain cast would be undefined.
    constexpr std::int64_t kMax = INT64_MAX, kMin = INT64_MIN;
    const Case cases[] = {
        {"7", false, true, 7, 7},
        {"-7", false, true, -7, -7},
        {"3.0", false, true, 3, 3},
        {"4294967296", false, true, 4294967296LL, INT32_MAX},
        {"-4294967296", false, true, -4294967296LL, INT32_MIN},
        {"18446744073709551615", false, true, kMax, INT32_MAX},
        {"1e300", false, true, kMax, INT32_MAX},
        {"-1e300", false, true, kMin, INT32_MIN},
        {"9223372036854775807.0", false, true, kMax, INT32_MAX},
        {"2.5", false, false, 0, 0},
        {"\"12\"", false, false, 0, 0},
        {"\"12\"", true, true, 12, 12},
        {"\" 99999999999999999999 \"", true, true, kMax, INT32_MAX},
        {"\"1.5\"", true, false, 0, 0},
        {"\"\"", true, false, 0, 0},
        {"true", true, false, 0, 0},
        {"null", true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto j = nlohmann::json::parse(c.json);
        // Refused rows expect 0, which is also the start value; the loop over doubles below starts
        // at 5 to show that a refusal leaves the output alone.
        std::int64_t v64 = 0;
        int v32 = 0;
        EXPECT_EQ(wc::JsonHelper::Integer(j, v64, c.textToo), c.ok);
        EXPECT_EQ(wc::JsonHelper::Integer(j, v32, c.textToo), c.ok);
        EXPECT_EQ(v64, c.as64);
        EXPECT_EQ(v32, c.as32);
    }
    // NaN and infinities reach a JSON value built in the program, not parsed.
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        std::int64_t v = 5;
        EXPECT_FALSE(wc::JsonHelper::Integer(nlohmann::json(d), v));
        EXPECT_EQ(v, 5);
    }
}

}  // namespace

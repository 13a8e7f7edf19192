#include <gtest/gtest.h>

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
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VersionFile, version, md5, files, groups)

const char* kText = R"({"version": 12, "md5": "ab", "files": {"a.ab": "1"}, "groups": {"g": ["x", "y"]}})";

TEST(JsonHelper, ToObjectMapsFieldsByName) {
    auto v = wc::JsonHelper::ToObject<VersionFile>(kText);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, 12);
    EXPECT_EQ(v->md5, "ab");
    EXPECT_EQ(v->files.at("a.ab"), "1");
    EXPECT_EQ(v->groups.at("g"), (std::vector<std::string>{"x", "y"}));

    auto partial = wc::JsonHelper::ToObject<VersionFile>(R"({"md5": "z", "unknown": 5})");
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->version, 0) << "absent members keep their defaults";
}

TEST(JsonHelper, MalformedTextGivesNoRecordAndTheReason) {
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
    const std::string container(c.begin(), c.end());

    EXPECT_FALSE(wc::JsonHelper::ToObject<VersionFile>(container).has_value()) << "ciphers off: parsed as it is";
    wc::TextEncrypt::Enabled = true;
    auto v = wc::JsonHelper::ToObject<VersionFile>(container);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->version, 12);
    EXPECT_TRUE(wc::JsonHelper::ToObject<VersionFile>(plain).has_value()) << "plain text still reads";
    wc::TextEncrypt::Enabled = false;
}

}  // namespace

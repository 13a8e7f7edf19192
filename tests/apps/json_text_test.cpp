// A JSON fault names its file, line and column (characters, from 1), so an
// editor can go straight to it.
#include <gtest/gtest.h>

#include <string>

#include "apps/common/JsonText.h"

namespace {

TEST(JsonText, FaultsNameTheirLineAndColumn) {
    struct Case {
        const char* label;
        std::string text;
        const char* place;  // "file:LINE:COLUMN"
    };
    const Case cases[] = {
        {"first line", "{bundles: 1}", "m.json:1:2"},
        // The place is the character the reader stopped at: here the end of "tru".
        {"third line", "{\n  \"a\": 1,\n  \"b\": tru\n}", "m.json:3:11"},
        // Columns count characters: "é" is two bytes, one column.
        {"after a two-byte character", "{\"\xC3\xA9\": x}", "m.json:1:7"},
        {"windows line ends", "{\r\n\"a\": 1,\r\n\"b\" 2}", "m.json:3:5"},
        {"text stops early", "{\"a\": [1, 2", "m.json:1:12"},
        {"empty", "", "m.json:1:1"},
        {"something after the value", "{}\n{}", "m.json:2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        nlohmann::json j;
        std::string error;
        ASSERT_FALSE(wc::ParseJsonText(c.text, "m.json", j, error));
        EXPECT_EQ(error.rfind(std::string(c.place) + ": not valid JSON: ", 0), 0u) << error;
        EXPECT_EQ(error.find("[json.exception"), std::string::npos) << "the library's code is left out: " << error;
    }
    nlohmann::json j;
    std::string error;
    ASSERT_TRUE(wc::ParseJsonText("{\"a\": [1]}", "m.json", j, error)) << error;
    EXPECT_EQ(j["a"][0], 1);
}

TEST(JsonText, PlaceOfAByte) {
    const std::string text = "ab\ncd\xC3\xA9" "e\n";
    struct Case {
        std::size_t offset, line, column;
    } const cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 3}, {7, 2, 4}, {9, 3, 1}, {100, 3, 1}};
    for (const Case& c : cases) {
        const wc::TextPlace p = wc::PlaceOfByte(text, c.offset);
        EXPECT_EQ(p.line, c.line) << c.offset;
        EXPECT_EQ(p.column, c.column) << c.offset;
    }
}

}  // namespace

// Font and label templates keep what the editor set: a bitmap font's
// emoticon symbols (sequence and sprite) and a label's text, style and
// effect settings come back from a bundle; symbol lists the tool refuses
// are refused naming the record, and a damaged symbol field refuses the
// whole bundle instead of reading past its end.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/TemplateCodec.h"
#include "tests/ui/toolkit/ToolkitFixture.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILoader.h"

namespace uitest {
namespace {

using nlohmann::json;

// Helpers for one round trip. OneComponent builds the template's JSON, PayloadOf encodes it, Wrap
// puts the bytes in a bundle and BundleOf joins the last two. The damage test calls PayloadOf and
// Wrap separately so that it can alter the bytes in between.
class FontTemplateTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // Both registrations run again for every test in the process, so they have to tolerate
        // being repeated.
        engine::RegisterEngineComponents();
        wc::RegisterWidgetToolkit();
    }
    static json OneComponent(const std::string& type, const json& fields) {
        // The brace depth decides the JSON shape: a list of string-first pairs becomes an object,
        // and the extra pair of braces around type and fields makes "components" an array with one
        // object in it. With one level fewer it would be an object instead.
        return {{"root", {{"name", "T"}, {"components", {{{"type", type}, {"fields", fields}}}}}}};
    }
    // The template's bytes; empty on a refusal.
    static std::vector<std::uint8_t> PayloadOf(const json& tpl, std::string& error) {
        std::vector<std::uint8_t> payload;
        std::string field;
        // The callback accepts every asset reference, so a refusal here comes from the template's
        // fields and not from an asset that does not exist.
        if (!engine::EncodeTemplateJson(tpl, [](engine::AssetType, const std::string&) { return true; }, payload,
                                        field, error)) {
            // Place and reason are joined into one string, for example "mSymbols[1].name: ...", so
            // a test can search it for both.
            error = field + ": " + error;
            return {};
        }
        return payload;
    }
    // A bundle holding the template bytes as its only entry.
    static std::vector<std::uint8_t> Wrap(const std::vector<std::uint8_t>& payload) {
        engine::BundleContents c;
        c.name = "t";
        // The payload goes in as given, without a look at its content, which is how damaged
        // templates reach the decoder. "T" is the name LoadAsset asks for later.
        c.entries.push_back({"T", engine::AssetType::GameObject, payload});
        std::vector<std::uint8_t> bytes;
        std::string error;
        engine::WriteBundle(c, bytes, error);
        return bytes;
    }
    static std::vector<std::uint8_t> BundleOf(const json& tpl, std::string& error) {
        auto payload = PayloadOf(tpl, error);
        // A refused template is returned empty and unwrapped. A bundle around an empty payload
        // would have bytes of its own, and the callers take empty() as the sign of a refusal.
        return payload.empty() ? payload : Wrap(payload);
    }
    static json Symbols() {
        // The second sequence is one character outside ASCII, three bytes in UTF-8, so the tests
        // also cover the conversion to UTF-16.
        return json::array({{{"name", ":)"}, {"spriteName", "smile"}},
                            {{"name", "\xE2\x99\xA5"}, {"spriteName", "heart"}},
                            {{"name", ":("}, {"spriteName", "frown"}}});
    }
};

TEST_F(FontTemplateTest, SymbolsAndLabelValuesComeBackFromABundle) {
    // The glyph record's index of 18 is what the loaded font reports as mSize, checked at the end
    // of the font part.
    json font = OneComponent("UIFont", {{"mSymbols", Symbols()}, {"mFont", json::array({{{"name", "font"}, {"index", 18}}})}});
    std::string error;
    auto bytes = BundleOf(font, error);
    // The assertions stop the test at the first failed step, since each later step uses the result
    // of the one before.
    ASSERT_FALSE(bytes.empty()) << error;
    auto bundle = engine::AssetBundle::Decode(bytes, error);
    ASSERT_TRUE(bundle) << error;
    auto tpl = bundle->LoadAsset<engine::GameObject>("T");
    ASSERT_TRUE(tpl);
    auto* f = tpl->GetComponent<wc::UIFont>();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->mSymbols.size(), 3u);
    EXPECT_EQ(f->mSymbols[0]->sequence, u":)");
    EXPECT_EQ(f->mSymbols[0]->spriteName, "smile");
    // The three UTF-8 bytes written in Symbols have become a single UTF-16 unit.
    EXPECT_EQ(f->mSymbols[1]->sequence, u"\u2665");
    EXPECT_EQ(f->mSymbols[1]->spriteName, "heart");
    EXPECT_EQ(f->mSymbols[2]->sequence, u":(");
    EXPECT_EQ(f->mFont.mSize, 18);  // the glyph records beside them are untouched

    // The fields cover the different ways a value is written: enums by name, vectors and colours
    // as arrays, whole numbers for float fields, and text outside ASCII. Here mSymbols is a style
    // name, unlike the font's field of the same name, which is a list of records.
    json label = OneComponent("UILabel", {{"mText", "Gold: [ffd040]120[-] \xCE\xB1"},
                                          {"mFontName", "semibold"},
                                          {"mFontStyle", "BoldAndItalic"},
                                          {"mSymbols", "Colored"},
                                          {"mEffectStyle", "OutlineAndShadow"},
                                          {"mEffectDistance", {2, 3}},
                                          {"mEffectOutlineDilate", 1.5},
                                          {"mEffectUnderlayDilate", 2},
                                          {"mApplyGradient", true},
                                          {"mGradientTop", {1, 0.9, 0.5, 1}},
                                          {"mGradientBottom", {0.2, 0.1, 0, 1}},
                                          {"mUseFloatSpacing", true},
                                          {"mFloatSpacingX", 1.5},
                                          {"mFloatSpacingY", -2},
                                          {"mMultiline", false},
                                          {"mMaxLineWidth", 300},
                                          {"keepCrispWhenShrunk", "Always"},
                                          {"mUseShaderBold", true}});
    // The variables of the font part are reused from here on, so its pointer f should not be used
    // below.
    bytes = BundleOf(label, error);
    ASSERT_FALSE(bytes.empty()) << error;
    bundle = engine::AssetBundle::Decode(bytes, error);
    ASSERT_TRUE(bundle) << error;
    tpl = bundle->LoadAsset<engine::GameObject>("T");
    ASSERT_TRUE(tpl);
    auto* l = tpl->GetComponent<wc::UILabel>();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->mText, u"Gold: [ffd040]120[-] \u03B1");
    EXPECT_EQ(l->mFontStyle, engine::FontStyle::BoldAndItalic);
    EXPECT_EQ(l->mSymbols, wc::BrimText::SymbolStyle::Colored);
    EXPECT_EQ(l->mEffectStyle, wc::UILabel::Effect::OutlineAndShadow);
    EXPECT_EQ(l->mEffectDistance.x, 2);
    EXPECT_EQ(l->mEffectDistance.y, 3);
    EXPECT_FLOAT_EQ(l->mEffectOutlineDilate, 1.5f);
    EXPECT_FLOAT_EQ(l->mEffectUnderlayDilate, 2);
    EXPECT_TRUE(l->mApplyGradient);
    // Compared with a tolerance because 0.9 has no exact binary form and the value passes from a
    // JSON double to a float.
    EXPECT_FLOAT_EQ(l->mGradientTop.g, 0.9f);
    EXPECT_FLOAT_EQ(l->mGradientBottom.r, 0.2f);
    EXPECT_TRUE(l->mUseFloatSpacing);
    EXPECT_FLOAT_EQ(l->mFloatSpacingX, 1.5f);
    EXPECT_FLOAT_EQ(l->mFloatSpacingY, -2);
    EXPECT_FALSE(l->mMultiline);
    EXPECT_EQ(l->mMaxLineWidth, 300);
    EXPECT_EQ(l->keepCrispWhenShrunk, wc::UILabel::Crispness::Always);
    EXPECT_TRUE(l->mUseShaderBold);
}

TEST_F(FontTemplateTest, BadSymbolListsAreRefusedNamingTheRecord) {
    // Returns the valid list with one key changed, so each case has a single fault. Indexing a
    // JSON object with an absent key adds it, which is how the "width" column gets in.
    auto with = [](int index, const char* key, json value) {
        json s = Symbols();
        s[index][key] = std::move(value);
        return s;
    };
    struct Case {
        const char* label;
        json symbols;
        const char* where;
        const char* why;
    };
    // Where two records clash the later one is named: record 2 is given the ":)" of record 0, and
    // the error points at mSymbols[2].name. The index is that of the faulty record, starting at 0.
    const Case cases[] = {
        {"no sequence", with(1, "name", ""), "mSymbols[1].name", "character sequence"},
        {"no sprite", with(2, "spriteName", ""), "mSymbols[2].spriteName", "needs a sprite"},
        {"sprite left out", json::array({{{"name", "x"}}}), "mSymbols[0].spriteName", "needs a sprite"},
        {"sequence twice", with(2, "name", ":)"), "mSymbols[2].name", "twice"},
        {"sprite not a text", with(0, "spriteName", 3), "mSymbols[0].spriteName", "must be a text"},
        {"unknown column", with(0, "width", 3), "mSymbols[0].width", "unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        auto bytes = BundleOf(OneComponent("UIFont", {{"mSymbols", c.symbols}}), error);
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST_F(FontTemplateTest, ADamagedSymbolFieldRefusesTheBundle) {
    std::string error;
    auto good = PayloadOf(OneComponent("UIFont", {{"mSymbols", Symbols()}}), error);
    ASSERT_FALSE(good.empty()) << error;
    // The untouched payload must decode first. Otherwise the refusals below could have another
    // cause than the damage.
    ASSERT_TRUE(engine::AssetBundle::Decode(Wrap(good), error)) << error;
    // Gives the position of the first match. The damaged copies start out with the same layout, so
    // an offset found in the good payload fits them too.
    auto offsetOf = [&](const std::string& text) {
        auto at = std::search(good.begin(), good.end(), text.begin(), text.end());
        EXPECT_NE(at, good.end()) << text;
        return static_cast<std::size_t>(at - good.begin());
    };
    // The stored text column's name, renamed to one the reader does not know.
    auto renamed = good;
    // One letter is replaced by another, so lengths and offsets stay right and the name itself is
    // the sole thing the reader can object to.
    renamed[offsetOf("spriteName")] = 'X';
    // The last sprite name claiming more bytes than are left (its 16-bit
    // length sits just before it).
    auto overlong = good;
    // Two back from the text is the first of its two length bytes. In either byte order the length
    // turns from 5 into at least 255.
    overlong[offsetOf("frown") - 2] = 0xFF;
    // The text column count claiming a second column.
    auto extraColumn = good;
    // The count changes but no second name is added, so the reader takes the bytes that follow for
    // another column.
    extraColumn[offsetOf("spriteName") - 4] = 2;
    struct Case {
        const char* label;
        std::vector<std::uint8_t> payload;
        const char* why;
    };
    const Case cases[] = {
        {"unknown text column", renamed, "unknown record column 'XpriteName'"},
        {"overlong sprite name", overlong, "past the end"},
        {"column count past the names", extraColumn, "mSymbols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string why;
        // Each damaged payload sits in a properly written bundle, so the refusal has to come from
        // reading the template and not from the container around it.
        EXPECT_FALSE(engine::AssetBundle::Decode(Wrap(c.payload), why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // Every cut through the template is refused, never read past.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string why;
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(engine::AssetBundle::Decode(Wrap(cut), why)) << n;
    }
}

}  // namespace
}  // namespace uitest

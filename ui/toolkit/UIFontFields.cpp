// Template fields of labels and of bitmap-font objects: a font template of a bundle holds
// `UIFont` with its material (or an atlas whose sprite holds the glyphs),
// the glyph list, its symbols and the font's measurements.
#include "engine/assets/ComponentRegistry.h"
#include "ui/toolkit/ToolkitFields.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UILabel.h"

namespace wc {

namespace {

using engine::NamedRecord;
using engine::RecordList;

// The glyph records: one header record "font" (size, base line, texture
// width and height) and one record per glyph named after its code.
const std::vector<std::string> kGlyphColumns = {"index", "x",       "y",       "width",   "height",
                                                "offsetX", "offsetY", "advance", "channel", "fontChannel"};

// Writes the header first and then the glyphs in the order of mSaved. The values carry no names,
// so their order has to follow kGlyphColumns and the positions FromRecords reads with at(0) to
// at(9); moving one means moving it in all three places.
RecordList ToRecords(const BMFont& f) {
    RecordList out;
    // The header has no columns of its own and borrows the first four of the glyphs: size lands in
    // "index", base line in "x", texture width in "y" and texture height in "width". That is why
    // CheckGlyphs reports a bad size under ".index".
    out.push_back({"font", {f.mSize, f.mBase, f.mWidth, f.mHeight}});
    for (const BMGlyph& g : f.mSaved) {
        // Appended rather than "g" + text: GCC 12 at -O3 misreads the
        // literal-plus-temporary form as an overlapping copy.
        std::string key = "g";
        // The code is written in decimal, so glyph 65 becomes "g65". FromRecords takes the code
        // from the first value and not from this name, which just has to differ from "font".
        key += std::to_string(g.index);
        out.push_back({std::move(key),
                       {g.index, g.x, g.y, g.width, g.height, g.offsetX, g.offsetY, g.advance, g.channel, g.fontChannel}});
    }
    return out;
}

// Rebuilds the font from its records. The header is recognised by name, so it may stand anywhere
// in the list, and a later header overwrites an earlier one. Without a header the font keeps the
// measurements a new BMFont starts with.
BMFont FromRecords(const RecordList& list) {
    BMFont f;
    for (const NamedRecord& r : list) {
        // Short records are allowed: a missing value reads as 0, so {65, 10, 20} gives glyph 65 at
        // x 10, y 20 with zero width, height, offsets and advance.
        auto at = [&](std::size_t i) { return i < r.values.size() ? r.values[i] : 0; };
        if (r.name == "font") {
            // A missing, zero or negative size falls back to 16, so the loaded font has a positive
            // size even when the records did not pass through CheckGlyphs.
            f.mSize = at(0) > 0 ? at(0) : 16;
            f.mBase = at(1);
            f.mWidth = at(2);
            f.mHeight = at(3);
            continue;
        }
        // A record without values has code 0 here and so competes with a real glyph 0.
        if (f.GetGlyph(at(0))) continue;  // the first record of a code wins
        BMGlyph g;
        g.index = at(0);
        g.x = at(1);
        g.y = at(2);
        g.width = at(3);
        g.height = at(4);
        g.offsetX = at(5);
        g.offsetY = at(6);
        g.advance = at(7);
        g.channel = at(8);
        g.fontChannel = at(9);
        f.mSaved.push_back(g);
        // The glyph went straight into mSaved, past the font's own methods, so the font is told at
        // once. The GetGlyph test of the next record depends on the font knowing the glyphs added
        // so far.
        f.MarkAsChanged();
    }
    return f;
}

// Tests the records before they become a font and stops at the first fault. `where` gets the path
// of the value, such as "[3].width", and `why` the reason; both stay untouched when the list is
// accepted. Values left out are not faults, since FromRecords fills them in.
bool CheckGlyphs(const RecordList& list, std::string& where, std::string& why) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NamedRecord& r = list[i];
        if (r.name == "font") {
            // A header without values passes and later gets size 16. A size of 0 that is written
            // out is refused here, although FromRecords alone would also turn it into 16.
            if (!r.values.empty() && (r.values[0] < 1 || r.values[0] > 4096)) {
                where = "[" + std::to_string(i) + "].index";
                why = "the glyph size must be 1..4096";
                return false;
            }
            continue;
        }
        // Columns 0 to 4 are the code and the glyph rectangle. The offsets, advance and channels
        // behind them are not bounded, so a glyph may have a negative offset.
        for (std::size_t c = 0; c < r.values.size() && c < 5; ++c) {
            // A code may go up to 0x10FFFF, the last Unicode code point, and the rectangle values
            // up to 16384 inclusive. For {65, 0, 0, 20000} as record 2, c = 3 fails and the path
            // is "[2].width".
            bool bad = c == 0 ? (r.values[c] < 0 || r.values[c] > 0x10FFFF) : (r.values[c] < 0 || r.values[c] > 16384);
            if (bad) {
                where = "[" + std::to_string(i) + "]." + kGlyphColumns[c];
                why = "out of range";
                return false;
            }
        }
    }
    return true;
}

// Emoticons: one record per symbol, named after its character sequence,
// with the sprite of the font's atlas that draws it.
const std::vector<std::string> kSymbolTexts = {"spriteName"};

using Symbols = std::vector<std::shared_ptr<BMSymbol>>;

// Symbols have no numbers, so the middle list is empty and the sprite name is the single text,
// matching kSymbolTexts. Null entries are dropped, which moves the records after them up by one.
RecordList SymbolRecords(const Symbols& symbols) {
    RecordList out;
    for (const auto& sym : symbols)
        if (sym) out.push_back({BrimText::ToUtf8(sym->sequence), {}, {sym->spriteName}});
    return out;
}

// Keeps the order of the records, because MatchSymbol takes the first fitting symbol: with ":)"
// listed before ":))", the text ":))" yields ":)". A longer sequence has to stand before its own
// beginning.
Symbols SymbolsFrom(const RecordList& list) {
    Symbols out;
    for (const NamedRecord& r : list) {
        auto sym = std::make_shared<BMSymbol>();
        sym->sequence = BrimText::FromUtf8(r.name);
        // A record without texts gives an empty sprite name instead of reading past the end;
        // CheckSymbols refuses such a record when it is run first.
        sym->spriteName = r.texts.empty() ? std::string() : r.texts[0];
        out.push_back(std::move(sym));
    }
    return out;
}

// `where` is set to the record's index before the tests, so each fault just appends its field. It
// therefore has to be cleared again once the whole list has passed.
bool CheckSymbols(const RecordList& list, std::string& where, std::string& why) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NamedRecord& r = list[i];
        where = "[" + std::to_string(i) + "]";
        if (r.name.empty()) {
            where += ".name";
            why = "a symbol needs a character sequence";
            return false;
        }
        if (r.texts.empty() || r.texts[0].empty()) {
            where += ".spriteName";
            why = "a symbol needs a sprite";
            return false;
        }
        // Compares with the earlier records only, so the later of two equal ones is reported:
        // ":)", ":(", ":)" gives "[2].name". The work grows with the square of the list length.
        for (std::size_t j = 0; j < i; ++j)
            if (list[j].name == r.name) {
                where += ".name";
                why = "sequence '" + r.name + "' twice";
                return false;
            }
    }
    where.clear();
    return true;
}

}  // namespace

void RegisterFontComponents() {
    using engine::ComponentRegistry;
    using engine::Describe;
    // A Range or Check in the chain belongs to the field just before it, so new fields must not be
    // put between the two. Members without an entry, such as mReplacement, mUVRect and
    // sdfFontAsset, are not set through this description.
    ComponentRegistry::Register(
        Describe<UIFont>("UIFont")
            .AssetField("mMat", &UIFont::mMat)
            .TemplateComponent("mAtlas", &UIFont::mAtlas)
            .Records("mFont", &UIFont::mFont, kGlyphColumns, std::function<RecordList(const BMFont&)>(ToRecords),
                     std::function<BMFont(const RecordList&)>(FromRecords))
            .Check([](const engine::FieldValue& v, std::string& where, std::string& why) {
                // The check gets the field in its record form, before FromRecords runs. std::get
                // throws if the value holds another type, so this lambda fits a Records field and
                // no other kind.
                return CheckGlyphs(std::get<RecordList>(v), where, why);
            })
            .Records("mSymbols", &UIFont::mSymbols, {}, std::function<RecordList(const Symbols&)>(SymbolRecords),
                     std::function<Symbols(const RecordList&)>(SymbolsFrom), kSymbolTexts)
            .Check([](const engine::FieldValue& v, std::string& where, std::string& why) {
                return CheckSymbols(std::get<RecordList>(v), where, why);
            })
            .Field("mDynamicFontSize", &UIFont::mDynamicFontSize, 16)
            .Range(1, 256)
            .Field("enableKerning", &UIFont::enableKerning, true));

    // Labels as a component kind (scripts add them by name; templates set
    // their text, font, layout and effect).
    using O = UILabel::Overflow;
    using E = UILabel::Effect;
    using A = BrimText::Alignment;
    // Kept in a named variable because WidgetFields adds the shared widget fields to it first and
    // hands it on for the label's own. mFontSize may be 0 here, while the font's mDynamicFontSize
    // starts at 1.
    Describe<UILabel> label("UILabel");
    WidgetFields(label)
        .Field("mFontName", &UILabel::mFontName, std::string())
        .Field("mFontSize", &UILabel::mFontSize, 16)
        .Range(0, 256)
        .Enum("mOverflow", &UILabel::mOverflow, O::ShrinkContent,
              {{"ShrinkContent", O::ShrinkContent}, {"ClampContent", O::ClampContent},
               {"ResizeFreely", O::ResizeFreely}, {"ResizeHeight", O::ResizeHeight}})
        .Enum("mAlignment", &UILabel::mAlignment, A::Automatic,
              {{"Automatic", A::Automatic}, {"Left", A::Left}, {"Center", A::Center}, {"Right", A::Right},
               {"Justified", A::Justified}})
        .Enum("mEffectStyle", &UILabel::mEffectStyle, E::None,
              {{"None", E::None}, {"Shadow", E::Shadow}, {"Outline", E::Outline}, {"Outline8", E::Outline8},
               {"Outline16", E::Outline16}, {"Outline32", E::Outline32}, {"OutlineAndShadow", E::OutlineAndShadow}})
        .Field("mEffectColor", &UILabel::mEffectColor, engine::Color::black())
        .Range(0, 1)
        .Field("mEncoding", &UILabel::mEncoding, true)
        .Field("mMaxLineCount", &UILabel::mMaxLineCount, 0)
        .Range(0, 100000)
        .Field("mSpacingX", &UILabel::mSpacingX, 0)
        .Range(-1000, 1000)
        .Field("mSpacingY", &UILabel::mSpacingY, 0)
        .Range(-1000, 1000)
        .Field("useArtFont", &UILabel::useArtFont, false)
        .Field("keepCharactorLine", &UILabel::keepCharactorLine, true)
        .Converted("mText", &UILabel::mText, std::string(),
                   std::function<std::string(const std::u16string&)>(BrimText::ToUtf8),
                   std::function<std::u16string(const std::string&)>(
                       [](const std::string& s) { return BrimText::FromUtf8(s); }))
        .Enum("mFontStyle", &UILabel::mFontStyle, engine::FontStyle::Normal,
              {{"Normal", engine::FontStyle::Normal}, {"Bold", engine::FontStyle::Bold},
               {"Italic", engine::FontStyle::Italic}, {"BoldAndItalic", engine::FontStyle::BoldAndItalic}})
        .Enum("mSymbols", &UILabel::mSymbols, BrimText::SymbolStyle::Normal,
              {{"None", BrimText::SymbolStyle::None}, {"Normal", BrimText::SymbolStyle::Normal},
               {"Colored", BrimText::SymbolStyle::Colored}})
        .Field("mEffectDistance", &UILabel::mEffectDistance, engine::Vector2{1, 1})
        .Field("mEffectOutlineDilate", &UILabel::mEffectOutlineDilate, 0.5f)
        .Range(0, 1000)
        .Field("mEffectUnderlayDilate", &UILabel::mEffectUnderlayDilate, 1.0f)
        .Range(0, 1000)
        .Field("mApplyGradient", &UILabel::mApplyGradient, false)
        .Field("mGradientTop", &UILabel::mGradientTop, engine::Color::white())
        .Range(0, 1)
        .Field("mGradientBottom", &UILabel::mGradientBottom, engine::Color{0.7f, 0.7f, 0.7f, 1})
        .Range(0, 1)
        .Field("mUseFloatSpacing", &UILabel::mUseFloatSpacing, false)
        .Field("mFloatSpacingX", &UILabel::mFloatSpacingX, 0.0f)
        .Range(-1000, 1000)
        .Field("mFloatSpacingY", &UILabel::mFloatSpacingY, 0.0f)
        .Range(-1000, 1000)
        .Field("mShrinkToFit", &UILabel::mShrinkToFit, false)
        .Field("mMaxLineWidth", &UILabel::mMaxLineWidth, 0)
        .Range(0, 100000)
        .Field("mMaxLineHeight", &UILabel::mMaxLineHeight, 0)
        .Range(0, 100000)
        .Field("mLineWidth", &UILabel::mLineWidth, 0.0f)
        .Range(0, 100000)
        .Field("mMultiline", &UILabel::mMultiline, true)
        .Enum("keepCrispWhenShrunk", &UILabel::keepCrispWhenShrunk, UILabel::Crispness::OnDesktop,
              {{"Never", UILabel::Crispness::Never}, {"OnDesktop", UILabel::Crispness::OnDesktop},
               {"Always", UILabel::Crispness::Always}})
        .Field("blink", &UILabel::blink, false)
        .Field("mUseShaderBold", &UILabel::mUseShaderBold, false);
    // The result of the chain above is not kept; its calls fill `label` itself. Registering has to
    // come after the last field.
    ComponentRegistry::Register(label);
}

}  // namespace wc

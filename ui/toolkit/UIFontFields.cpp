// Template fields of labels and of bitmap-font objects: a font template of a bundle holds
// `UIFont` with its material (or an atlas whose sprite holds the glyphs),
// the glyph list and the font's measurements.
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

RecordList ToRecords(const BMFont& f) {
    RecordList out;
    out.push_back({"font", {f.mSize, f.mBase, f.mWidth, f.mHeight}});
    for (const BMGlyph& g : f.mSaved)
        out.push_back({"g" + std::to_string(g.index),
                       {g.index, g.x, g.y, g.width, g.height, g.offsetX, g.offsetY, g.advance, g.channel, g.fontChannel}});
    return out;
}

BMFont FromRecords(const RecordList& list) {
    BMFont f;
    for (const NamedRecord& r : list) {
        auto at = [&](std::size_t i) { return i < r.values.size() ? r.values[i] : 0; };
        if (r.name == "font") {
            f.mSize = at(0) > 0 ? at(0) : 16;
            f.mBase = at(1);
            f.mWidth = at(2);
            f.mHeight = at(3);
            continue;
        }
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
        f.MarkAsChanged();
    }
    return f;
}

bool CheckGlyphs(const RecordList& list, std::string& where, std::string& why) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const NamedRecord& r = list[i];
        if (r.name == "font") {
            if (!r.values.empty() && (r.values[0] < 1 || r.values[0] > 4096)) {
                where = "[" + std::to_string(i) + "].index";
                why = "the glyph size must be 1..4096";
                return false;
            }
            continue;
        }
        for (std::size_t c = 0; c < r.values.size() && c < 5; ++c) {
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

}  // namespace

void RegisterFontComponents() {
    using engine::ComponentRegistry;
    using engine::Describe;
    ComponentRegistry::Register(
        Describe<UIFont>("UIFont")
            .AssetField("mMat", &UIFont::mMat)
            .TemplateComponent("mAtlas", &UIFont::mAtlas)
            .Records("mFont", &UIFont::mFont, kGlyphColumns, std::function<RecordList(const BMFont&)>(ToRecords),
                     std::function<BMFont(const RecordList&)>(FromRecords))
            .Check([](const engine::FieldValue& v, std::string& where, std::string& why) {
                return CheckGlyphs(std::get<RecordList>(v), where, why);
            })
            .Field("mDynamicFontSize", &UIFont::mDynamicFontSize, 16)
            .Range(1, 256)
            .Field("enableKerning", &UIFont::enableKerning, true));

    // Labels as a component kind (scripts add them by name; templates set
    // their font and layout; the text is set at run time).
    using O = UILabel::Overflow;
    using E = UILabel::Effect;
    using A = BrimText::Alignment;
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
        .Field("keepCharactorLine", &UILabel::keepCharactorLine, true);
    ComponentRegistry::Register(label);
}

}  // namespace wc

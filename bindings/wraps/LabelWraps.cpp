// The label class for the scripts. Texts cross as UTF-8 and live in the
// toolkit as UTF-16; colours, vectors and enumerations as the other widgets.
#include <cmath>

#include "bindings/wraps/Wraps.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/UILabel.h"

namespace wc::bind {

namespace {

using engine::GameObject;

// Turns a script integer into an enumerator only when it lies from 0 to count - 1. With a count of
// 5, 4 is accepted while 5 and -1 return false and leave out unset, so callers must test the
// result before using it. It relies on enumerators being numbered from 0 without gaps.
template <class E>
bool EnumIn(int v, int count, E& out) {
    if (v < 0 || v >= count) return false;
    out = static_cast<E>(v);
    return true;
}

// The digit counts the script arguments: parent alone, then parent, text and size, then a font
// name as well. There is no two-argument form, so text has to come with a size.
UILabel* LbCreate1(GameObject* parent) { return UILabel::Create(parent); }
UILabel* LbCreate3(GameObject* parent, std::string text, int size) {
    return UILabel::Create(parent, BrimText::FromUtf8(text), size);
}
// The text is converted for the toolkit, but the font name is passed on as the script's own
// string.
UILabel* LbCreate4(GameObject* parent, std::string text, int size, std::string fontName) {
    return UILabel::Create(parent, BrimText::FromUtf8(text), size, fontName);
}

bool LbArt(UILabel& l) { return l.get_useArtFont(); }
void LbSetArt(UILabel& l, bool v) { l.set_useArtFont(v); }
// This minimum and the underlay one are statics of UILabel, so they take no label and a change
// applies to the whole class rather than to one widget.
float LbMinOutline() { return UILabel::MinEffectOutlineDilate; }
// NaN and both infinities are replaced by 0.5, which keeps a non-finite number out of a value the
// class shares. Finite numbers pass unchanged, negative ones included.
void LbSetMinOutline(float v) { UILabel::MinEffectOutlineDilate = std::isfinite(v) ? v : 0.5f; }
float LbMinUnderlay() { return UILabel::MinEffectUnderlayDilate; }
void LbSetMinUnderlay(float v) { UILabel::MinEffectUnderlayDilate = std::isfinite(v) ? v : 0.5f; }
std::string LbFontName(UILabel& l) { return l.FontName(); }
void LbSetFontName(UILabel& l, std::string v) { l.set_FontName(v); }
bool LbBitmap(UILabel& l) { return l.useBitmapFont(); }
void LbSetBitmap(UILabel& l, bool v) { l.set_useBitmapFont(v); }
std::string LbText(UILabel& l) { return BrimText::ToUtf8(l.text()); }
// Converts on the way in as LbText does on the way out, so both must keep using the same pair of
// helpers for a text to come back as written.
void LbSetText(UILabel& l, std::string v) { l.set_text(BrimText::FromUtf8(v)); }
int LbSize(UILabel& l) { return l.fontSize(); }
void LbSetSize(UILabel& l, int v) { l.set_fontSize(v); }
// Alignment crosses as a plain integer in both directions; the AsEnum wrapper in the table is what
// ties the entry to the enumeration. Overflow and effect style work the same way.
int LbAlignment(UILabel& l) { return static_cast<int>(l.alignment()); }
// An integer outside 0 to 4 is dropped without an error and the label keeps its alignment; 7, for
// example, changes nothing. The 5 must match the number of alignments, so a new enumerator means
// raising it here as well as adding its name in UILabelWrap.
void LbSetAlignment(UILabel& l, int v) {
    BrimText::Alignment a;
    if (EnumIn(v, 5, a)) l.set_alignment(a);
}
bool LbGradient(UILabel& l) { return l.applyGradient(); }
void LbSetGradient(UILabel& l, bool v) { l.set_applyGradient(v); }
engine::Color LbTop(UILabel& l) { return l.gradientTop(); }
void LbSetTop(UILabel& l, engine::Color c) { l.set_gradientTop(c); }
engine::Color LbBottom(UILabel& l) { return l.gradientBottom(); }
void LbSetBottom(UILabel& l, engine::Color c) { l.set_gradientBottom(c); }
int LbSpacingX(UILabel& l) { return l.spacingX(); }
void LbSetSpacingX(UILabel& l, int v) { l.set_spacingX(v); }
int LbSpacingY(UILabel& l) { return l.spacingY(); }
void LbSetSpacingY(UILabel& l, int v) { l.set_spacingY(v); }
int LbOverflow(UILabel& l) { return static_cast<int>(l.overflowMethod()); }
// Four overflow methods are accepted, 0 to 3, and other numbers leave the current one in place.
// The count has to follow the enumeration.
void LbSetOverflow(UILabel& l, int v) {
    UILabel::Overflow o;
    if (EnumIn(v, 4, o)) l.set_overflowMethod(o);
}
int LbEffect(UILabel& l) { return static_cast<int>(l.effectStyle()); }
// Accepts 0 to 6 for the seven effect styles. As with alignment, the variable is read only after
// EnumIn has filled it.
void LbSetEffect(UILabel& l, int v) {
    UILabel::Effect e;
    if (EnumIn(v, 7, e)) l.set_effectStyle(e);
}
engine::Color LbEffectColor(UILabel& l) { return l.effectColor(); }
void LbSetEffectColor(UILabel& l, engine::Color c) { l.set_effectColor(c); }
float LbOutline(UILabel& l) { return l.effectOutlineDilate(); }
void LbSetOutline(UILabel& l, float v) { l.set_effectOutlineDilate(v); }
float LbUnderlay(UILabel& l) { return l.effectUnderlayDilate(); }
void LbSetUnderlay(UILabel& l, float v) { l.set_effectUnderlayDilate(v); }
engine::Vector2 LbDistance(UILabel& l) { return l.effectDistance(); }
void LbSetDistance(UILabel& l, engine::Vector2 v) { l.set_effectDistance(v); }

}  // namespace

// The toolkit types are declared first, then the label and its three enumerations once behind the
// static guard. The table is built afresh on each call, outside that guard.
ClassReg UILabelWrap() {
    DeclareToolkitTypes();
    static const bool once = [] {
        // Names UIWidget as the parent, and the registration returned below repeats it, so the two
        // have to change together.
        LuaType::Declare<UILabel, UIWidget>("UILabel");
        using AL = BrimText::Alignment;
        // These lists hold five, four and seven names, the same counts the three integer setters
        // check against. Extending one without the other leaves a name whose value the setter
        // refuses.
        DeclareEnum<AL>({{"Automatic", AL::Automatic}, {"Left", AL::Left}, {"Center", AL::Center}, {"Right", AL::Right},
                         {"Justified", AL::Justified}});
        using OV = UILabel::Overflow;
        DeclareEnum<OV>({{"ShrinkContent", OV::ShrinkContent}, {"ClampContent", OV::ClampContent},
                         {"ResizeFreely", OV::ResizeFreely}, {"ResizeHeight", OV::ResizeHeight}});
        using EF = LabelEffect;
        DeclareEnum<EF>({{"None", EF::None}, {"Shadow", EF::Shadow}, {"Outline", EF::Outline}, {"Outline8", EF::Outline8},
                         {"Outline16", EF::Outline16}, {"Outline32", EF::Outline32},
                         {"OutlineAndShadow", EF::OutlineAndShadow}});
        return true;
    }();
    (void)once;
    using L = UILabel;
    // The three Create forms differ in argument count, so one script name serves them all. The two
    // Min entries sit among per-label properties although their accessors take no label and reach
    // class-wide values.
    return {LuaType::Of<L>(), LuaType::Of<UIWidget>(), "UILabel", false,
            {
                Fn<L, "Create", &LbCreate1, &LbCreate3, &LbCreate4>(),
                EqEntry<L>(),
                ToStringFn(),
                Var<L, "useArtFont", &LbArt, &LbSetArt>(),
                Var<L, "MinEffectOutlineDilate", &LbMinOutline, &LbSetMinOutline>(),
                Var<L, "MinEffectUnderlayDilate", &LbMinUnderlay, &LbSetMinUnderlay>(),
                Var<L, "FontName", &LbFontName, &LbSetFontName>(),
                Var<L, "useBitmapFont", &LbBitmap, &LbSetBitmap>(),
                Var<L, "text", &LbText, &LbSetText>(),
                Var<L, "fontSize", &LbSize, &LbSetSize>(),
                AsEnum<BrimText::Alignment>(Var<L, "alignment", &LbAlignment, &LbSetAlignment>()),
                Var<L, "applyGradient", &LbGradient, &LbSetGradient>(),
                Var<L, "gradientTop", &LbTop, &LbSetTop>(),
                Var<L, "gradientBottom", &LbBottom, &LbSetBottom>(),
                Var<L, "spacingX", &LbSpacingX, &LbSetSpacingX>(),
                Var<L, "spacingY", &LbSpacingY, &LbSetSpacingY>(),
                AsEnum<UILabel::Overflow>(Var<L, "overflowMethod", &LbOverflow, &LbSetOverflow>()),
                AsEnum<UILabel::Effect>(Var<L, "effectStyle", &LbEffect, &LbSetEffect>()),
                Var<L, "effectColor", &LbEffectColor, &LbSetEffectColor>(),
                Var<L, "effectOutlineDilate", &LbOutline, &LbSetOutline>(),
                Var<L, "effectUnderlayDilate", &LbUnderlay, &LbSetUnderlay>(),
                Var<L, "effectDistance", &LbDistance, &LbSetDistance>(),
                ClassTypeEntry<L>(),
            }};
}

}  // namespace wc::bind

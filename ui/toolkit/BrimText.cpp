/*
 * Lays out UTF-16 text with bracketed markup: it breaks lines, measures them and appends quads,
 * caret shapes and hit-test points to lists owned by the caller. The settings are static and
 * shared, so a caller fills them in, calls Update to derive sizes and spacing, and then runs one
 * operation at a time. An operation opens a BrimTextScope, lets Prepare request the characters,
 * and walks the text with a pen, taking widths from GetGlyphWidth or whole quads from GetGlyph
 * while ParseSymbol steps over tags. The pen's y grows downwards, but vertices are written with y
 * negated. The colour stack, the markup alpha and the glyph record are shared too, which is why
 * operations must not nest.
 */
#include "ui/toolkit/BrimText.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraComponent.h"
#include "engine/text/DynamicFont.h"
#include "engine/time/Time.h"
#include "ui/toolkit/BMSymbol.h"
#include "ui/toolkit/BrimMath.h"
#include "ui/toolkit/ToolkitMath.h"
#include "ui/toolkit/UIFont.h"
#include "ui/toolkit/UILabel.h"
#include "ui/toolkit/UILabelSDFExt.h"

namespace wc {

// GetGlyph fills this one record and returns its address, so a result lasts only until the next
// GetGlyph call. Print copies it before changing it or asking for a second glyph.
BrimText::GlyphInfo BrimText::glyph;
// The stack of open colour tags, with the newest last. WrapText and Print clear it before and
// after their walk, and both put a base colour at the bottom when they track tags.
BetterList<engine::Color> BrimText::mColors;
// Widths gathered front to back by CalculateOffsetToFit, which then consumes them from the back.
BetterList<float> BrimText::mSizes;

// Marks one operation of the engine; nesting one inside another is a
// programming error caught in debug builds.
struct BrimTextScope {
    BrimTextScope() {
        assert(BrimText::nesting_ == 0 && "BrimText operations must not nest");
        ++BrimText::nesting_;
        // The table pointer cached by RefreshFont belongs to whatever bitmapFont was at the time,
        // so it is taken again here in case the font was assigned since the last Update. Derived
        // numbers such as finalSize are not recomputed here; they still need Update.
        BrimText::RefreshFont();
    }
    ~BrimTextScope() { --BrimText::nesting_; }
    BrimTextScope(const BrimTextScope&) = delete;
    BrimTextScope& operator=(const BrimTextScope&) = delete;
};

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using ui::RoundHalfEven;

// The starting point for premultiplying: a lerp from here towards a colour, by that colour's
// alpha, scales the colour down.
const Color kInvisible{0, 0, 0, 0};
// Four x, y pairs: a quarter unit left, right, down and up. Print draws a bold glyph once at each
// of them when the shader does not do the bolding.
const float kBoldOffset[8] = {-0.25f, 0, 0.25f, 0, 0, -0.25f, 0, 0.25f};

// Either half of a UTF-16 pair. The glyph lookups take single units, so both halves count as
// having no glyph and take up no width.
inline bool IsSurrogate(int ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

inline std::uint8_t Byte(float v) {
    // Written as a negated test so that NaN also lands here; converting NaN to an integer would be
    // undefined. In the normal range 0.5 becomes 127.5, which rounds to the even 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(RoundHalfEven(v * 255.0f));
}

inline Color LerpColor(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// round-half-even(v) > limit for a whole limit, without the rounding call:
// v above limit + 0.5, or exactly there with an odd limit (the half rounds
// up to the even limit + 1). NaN is never above.
inline bool RoundsAbove(float v, int limit) {
    // With limit 100 a pen at 100.5 rounds to the even 100 and is not above, while with limit 101
    // a pen at 101.5 rounds to 102 and is. The sum is done in double because a float cannot hold
    // the half from 2^23 upwards.
    double h = static_cast<double>(limit) + 0.5;
    double d = v;
    return d > h || (d == h && (limit & 1) != 0);
}
// round-half-even(v) < 0: v below -0.5 (-0.5 itself rounds to -0).
inline bool RoundsBelowZero(float v) { return v < -0.5f; }

// Four entries at once: one capacity check, then plain stores.
template <class L, class T>
inline void Put4(L& list, const T& a, const T& b, const T& c, const T& d) {
    // The argument is the total number of entries wanted, not the number to add. Growing may move
    // the buffer, so a, b, c and d must not refer to entries of this same list.
    if (list.capacity() < list.size + 4) list.AllocateMoreWithSize(list.size + 4);
    T* p = list.buffer + list.size;
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    list.size += 4;
}

// One tag compared character by character at `index`.
inline bool Matches(const std::u16string& t, int index, const char* tag) {
    // The bound is tested for each character, so a tag cut off by the end of the text simply does
    // not match. The index must not be negative.
    for (int k = 0; tag[k]; ++k)
        if (static_cast<std::size_t>(index + k) >= t.size() || t[static_cast<std::size_t>(index + k)] != tag[k])
            return false;
    return true;
}

inline std::u16string Upper(const std::u16string& t, int offset, int n) {
    std::u16string s = t.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
    // Only a to z change, which is enough for hex digits, so "ff8800" and "FF8800" compare alike
    // in ParseSymbol.
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 'a' + 'A');
    return s;
}

// Characters outside ASCII give 15 without being narrowed, since a cast to char could turn U+0141
// into 'A'. Such a digit does not slip through as a colour: ParseSymbol encodes the result again
// and compares it with the text.
inline int Hex(char16_t c) { return c < 128 ? BrimMath::HexToDecimal(static_cast<char>(c)) : 15; }

// Widens byte by byte, which is right only for ASCII, such as the hex strings it is given here.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The colour of text after a tag (see Print): the tint times the top of the
// stack with the markup alpha, or the top alone with ignore-colour; the alpha
// also takes every entry below the top except the one just under it.
Color CurrentColor(const BetterList<Color>& stack, bool ignoreColor, float markupAlpha, Color tint) {
    Color top = stack.size > 0 ? stack.buffer[stack.size - 1] : Color::white();
    Color c;
    // Ignoring colour drops the tint's red, green and blue but keeps its alpha, so fading the tint
    // still fades this text.
    if (ignoreColor) {
        c = top;
        c.a *= markupAlpha * tint.a;
    } else {
        c = tint * top;
        c.a *= markupAlpha;
    }
    // With alphas 1, 0.5, 0.8 and 1 from bottom to top, j takes 0 and 1, so 1 and 0.5 are
    // multiplied in and 0.8 is left out. A six-digit tag has already copied the alpha of the entry
    // under it, so that alpha is in the top one. Stacks of up to two entries skip the loop.
    for (int j = 0; j < stack.size - 2; ++j) c.a *= stack.buffer[j].a;
    return c;
}

}  // namespace

engine::Color32 BrimText::ToColor32(engine::Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// ------------------------------------------------------------------ settings

void BrimText::ResetSettings() {
    bitmapFont = nullptr;
    dynamicFont = nullptr;
    fontSize = 16;
    fontScale = 1;
    pixelDensity = 1;
    fontStyle = engine::FontStyle::Normal;
    alignment = Alignment::Left;
    tint = Color::white();
    // Large enough to act as no limit, so text does not wrap until a caller sets a real region.
    rectWidth = rectHeight = regionWidth = regionHeight = 1000000;
    maxLines = 0;
    boldUseShader = false;
    gradient = false;
    gradientBottom = gradientTop = Color::white();
    encoding = false;
    spacingX = spacingY = 0;
    premultiply = false;
    symbolStyle = SymbolStyle::None;
    currentLabelLossyScale = 1;
    effectArgs = {0, 0, 0, 0};
    effectStyle = LabelEffect::None;
    effectColor = Color::black();
    lblFontSize = 16;
    curSDFMat = nullptr;
    isPrintingBoldChar = false;
    mAlpha = 1;
    mColors.Clear();
    mSizes.Clear();
    // Comes last because it derives its values from the settings above. Passing false skips the
    // font request, so baseline keeps its earlier value until an Update(true) with a dynamic font.
    Update(false);
}

void BrimText::RefreshFont() {
    // Remembers which font sdf_ was taken from. The table itself stays owned by the font; sdf_ is
    // a plain borrowed pointer, and it is null for fonts that do not use SDF.
    sdfFor_ = bitmapFont;
    sdf_ = bitmapFont && bitmapFont->isUsingSDF() ? bitmapFont->sdf().get() : nullptr;
}

void BrimText::Update(bool request) {
    RefreshFont();
    // The size at which characters are requested. With fontSize 16 and pixelDensity 0.5 it is 32,
    // and the glyph code multiplies by pixelDensity again to return to 16 units. A density of zero
    // is treated as 1 to avoid the division.
    finalSize = ui::RoundToInt(static_cast<double>(fontSize) / (pixelDensity != 0 ? pixelDensity : 1));
    finalSpacingX = spacingX * fontScale;
    // Spacing is scaled along with the text: fontSize 16, spacingY 2 and fontScale 1.5 give a line
    // height of 27.
    finalLineHeight = (static_cast<float>(fontSize) + spacingY) * fontScale;
    // All four conditions are needed. WrapText also uses this flag to decide whether it may carry
    // colours from line to line.
    useSymbols = bitmapFont && bitmapFont->hasSymbols() && encoding && symbolStyle != SymbolStyle::None;
    // Only a dynamic font needs a measured baseline, and a bitmap font takes precedence when both
    // are set.
    if (!request || bitmapFont || !dynamicFont) return;
    dynamicFont->RequestCharactersInTexture(ToUtf8(standardString), finalSize, fontStyle);
    engine::CharacterInfo info;
    if (!dynamicFont->GetCharacterInfo(standardChar, info, finalSize, fontStyle)) {
        baseline = 0;
        return;
    }
    // A standard character with nothing above the line says nothing about the height of the text,
    // so a capital A is requested and measured instead.
    if (info.maxY == 0) {
        dynamicFont->RequestCharactersInTexture("A", finalSize, fontStyle);
        if (!dynamicFont->GetCharacterInfo(U'A', info, finalSize, fontStyle)) {
            baseline = 0;
            return;
        }
    }
    float maxY = static_cast<float>(info.maxY), minY = static_cast<float>(info.minY);
    // Adds half of the height left over by the glyph, so that it sits in the middle of the line.
    // With finalSize 20, maxY 15 and minY -3 the glyph is 18 tall, 2 are left over, and the
    // baseline is 15 + 1 = 16. GetGlyph subtracts this from the glyph's y values.
    baseline = RoundHalfEven(maxY + (static_cast<float>(finalSize) - maxY + minY) * 0.5f);
}

void BrimText::Prepare(const std::u16string& text) {
    // Has to run before any width or glyph is looked up, with the same finalSize and fontStyle
    // that the lookups use. A bitmap font needs no request.
    if (!bitmapFont && dynamicFont) dynamicFont->RequestCharactersInTexture(ToUtf8(text), finalSize, fontStyle);
}

BMSymbol* BrimText::GetSymbol(const std::u16string& text, int index, int textLength) {
    // A match may cover several characters, so each caller advances its index by length() - 1 on
    // top of the loop's own step.
    return bitmapFont ? bitmapFont->MatchSymbol(text, index, textLength) : nullptr;
}

bool BrimText::UiCameraIsOrthographic() {
    // Found once and kept while it exists; a missing camera is looked for
    // again at most once a frame (glyph placement asks for every glyph).
    static engine::Ref<engine::CameraComponent> cam;
    // Starts at a value no frame count has, so the first call does search.
    static std::int64_t lastLook = -1;
    if (!cam.get() && engine::Time::frameCount() != lastLook) {
        lastLook = engine::Time::frameCount();
        engine::GameObject* root = engine::GameObject::Find("UI Root");
        if (root) {
            engine::Transform* t = root->transform()->Find("Camera");
            if (t) cam = engine::Ref<engine::CameraComponent>(t->gameObject()->GetComponent<engine::CameraComponent>());
        }
    }
    engine::CameraComponent* c = cam.get();
    // Without a camera the text is sized as for an orthographic one, and GetGlyph leaves out its
    // factor of 0.1.
    return !c || c->orthographic;
}

// ------------------------------------------------------------------ glyphs

float BrimText::GetGlyphWidth(int ch, int prev) {
    // A result of 0 stands for "nothing to place", and the walking loops skip such a character.
    // The width leaves out finalSpacingX, which callers add themselves, and it depends on prev
    // through kerning; pass 0 as prev at the start of a line or after a symbol.
    if (IsSurrogate(ch)) return 0;
    if (bitmapFont) {
        if (const SDFFontAsset* sdf = SdfTable()) {
            const SDFFontAsset& a = *sdf;
            // U+2009, the thin space, borrows the glyph of the ordinary space and is halved
            // further down.
            int look = ch == 0x2009 ? ' ' : ch;
            const SDFFontAsset::Glyph* g = a.Find(static_cast<std::uint32_t>(look));
            if (!g) return 0;
            float m = look == ' ' ? UILabelSDFExt::sdfSpaceMultiplier : 1.0f;
            // Print sets isPrintingBoldChar for each character and clears it when it ends. The
            // wrapping and measuring passes do not set it, so they use the wider advance only when
            // an effect style is on.
            bool boldShader = isPrintingBoldChar && boldUseShader;
            float e = (boldShader || effectStyle != LabelEffect::None) ? UILabelSDFExt::effect_advance : 1.0f;
            float w = m * g->xAdvance * UILabelSDFExt::advanceCorrection * e;
            if (ch == 0x2009) w *= 0.5f;
            // Kerning is rounded up here but added unrounded in GetGlyph: a kerning of 1.2 counts
            // as 2 in this width and as 1.2 in the printed advance.
            if (prev != 0 && bitmapFont->enableKerning)
                w += std::ceil(a.Kerning(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(ch)));
            return w * fontScale;
        }
        bool thin = ch == 0x2009;
        BMGlyph* bg = bitmapFont->bmFont().GetGlyph(thin ? ' ' : ch);
        if (!bg) return 0;
        if (prev == 0) return static_cast<float>(bg->advance) * fontScale;
        int adv = thin ? (bg->advance >> 1) : bg->advance;
        return static_cast<float>(adv + bg->GetKerning(prev)) * fontScale;
    }
    if (dynamicFont) {
        engine::CharacterInfo info;
        if (dynamicFont->GetCharacterInfo(static_cast<char32_t>(ch), info, finalSize, fontStyle))
            return info.advance * fontScale * pixelDensity;
    }
    return 0;
}

// Fills the shared record with positions relative to the pen, and returns null when the character
// has no glyph. Corner 0 is (v0.x, v0.y), corner 1 (v0.x, v1.y), corner 2 (v1.x, v1.y) and corner
// 3 (v1.x, v0.y); u0 to u3 must follow that order because Print pairs them by position.
BrimText::GlyphInfo* BrimText::GetGlyph(int ch, int prev) {
    if (IsSurrogate(ch)) return nullptr;
    GlyphInfo& gl = glyph;
    if (bitmapFont) {
        if (const SDFFontAsset* sdf = SdfTable()) {
            const SDFFontAsset& a = *sdf;
            int look = ch == 0x2009 ? ' ' : ch;
            const SDFFontAsset::Glyph* g = a.Find(static_cast<std::uint32_t>(look));
            if (!g) return nullptr;
            // Converts font units to the size being drawn: finalSize 32 with a pointSize of 64 and
            // a faceScale of 1 gives 0.5. Under a perspective camera the result is a tenth of
            // that.
            float f = (static_cast<float>(finalSize) / a.pointSize * a.faceScale) * (UiCameraIsOrthographic() ? 1.0f : 0.1f);
            float p = curSDFMat ? 1.0f : 0.0f;
            float s = UILabel::GetStylePadding(isPrintingBoldChar && boldUseShader, effectStyle);
            float gs = g->scale;
            float k = 0;
            if (prev != 0 && bitmapFont->enableKerning)
                k = a.Kerning(static_cast<std::uint32_t>(prev), static_cast<std::uint32_t>(ch));
            // The quad and its atlas rectangle grow by the same padding on each side, so the glyph
            // itself keeps its size while its surroundings become visible. A glyph 20 wide with
            // padding 3 spans 26 in both.
            float ps = p + s;
            gl.v0.x = gs * f * (g->xOffset + k - ps);
            gl.v1.y = gs * f * (g->yOffset + ps);
            gl.v1.x = gl.v0.x + gs * f * (g->width + 2 * ps);
            gl.v0.y = gl.v1.y - gs * f * (g->height + 2 * ps);
            float corr = UILabelSDFExt::baselineCorrection * (f + f * f);
            gl.v0.y -= corr;
            gl.v1.y -= corr;
            float W = a.atlasWidth, H = a.atlasHeight;
            float left = (g->x - ps) / W, right = (g->x + g->width + ps) / W;
            // Atlas rows count down from the top while texture coordinates count up, hence the 1
            // minus. With height 512, y 100, glyph height 28 and no padding, ta is about 0.805 and
            // tb is 0.75.
            float ta = 1 - (g->y - ps) / H, tb = 1 - (g->y + g->height + ps) / H;
            gl.u0 = {left, tb};
            gl.u1 = {left, ta};
            gl.u2 = {right, ta};
            gl.u3 = {right, tb};
            // Two values packed for the second texture coordinate: x is the channel counted from
            // zero, and y is a scale whose negative sign marks a bold character. Label sizes below
            // 16 are treated as 16.
            Vector2 sd{static_cast<float>(g->channel - 1),
                       std::max(lblFontSize, 16.0f) * UILabelSDFExt::uv2ScaleCorrection * f *
                           (isPrintingBoldChar ? -1.0f : 1.0f)};
            gl.uv0 = gl.uv1 = gl.uv2 = gl.uv3 = sd;
            gl.fontChannel = g->channel - 1;
            float m = look == ' ' ? UILabelSDFExt::sdfSpaceMultiplier : 1.0f;
            bool boldShader = isPrintingBoldChar && boldUseShader;
            float e = (boldShader || effectStyle != LabelEffect::None) ? UILabelSDFExt::effect_advance : 1.0f;
            float adv = m * g->xAdvance * UILabelSDFExt::advanceCorrection * e;
            if (ch == 0x2009) adv *= 0.5f;
            gl.advance = k + adv;
            // Print treats 15 like 0: the glyph takes the plain text colour or the gradient, with
            // no single channel singled out.
            gl.channel = 15;
            // Positions and advance scale together; the texture coordinates stay as they are.
            if (fontScale != 1) {
                gl.v0 = gl.v0 * fontScale;
                gl.v1 = gl.v1 * fontScale;
                gl.advance *= fontScale;
            }
            return &gl;
        }
        bool thin = ch == 0x2009;
        BMGlyph* bg = bitmapFont->bmFont().GetGlyph(thin ? ' ' : ch);
        if (!bg) return nullptr;
        int k = prev != 0 ? bg->GetKerning(prev) : 0;
        gl.v0.x = static_cast<float>(bg->offsetX + k);
        // offsetY counts down from the top of the line, so it is negated. An offsetY of 3 with
        // height 12 gives a top of -3 and a bottom of -15.
        gl.v1.y = static_cast<float>(-bg->offsetY);
        gl.v1.x = gl.v0.x + static_cast<float>(bg->width);
        gl.v0.y = gl.v1.y - static_cast<float>(bg->height);
        float x = static_cast<float>(bg->x), y = static_cast<float>(bg->y);
        float w = static_cast<float>(bg->width), h = static_cast<float>(bg->height);
        // These are still texture pixels with y counted from the top. Print turns them into real
        // texture coordinates, using the font's uvRect, for bitmap fonts that do not use SDF.
        gl.u0 = {x, y + h};
        gl.u1 = {x, y};
        gl.u2 = {x + w, y};
        gl.u3 = {x + w, y + h};
        // The halving is done in whole units, so an advance of 7 gives 3 for a thin space. The
        // kerning moved the quad above and has to move the pen as well.
        gl.advance = static_cast<float>((thin ? (bg->advance >> 1) : bg->advance) + k);
        gl.channel = bg->channel;
        gl.fontChannel = bg->fontChannel;
        gl.uv0 = gl.uv1 = gl.uv2 = gl.uv3 = Vector2{};
        if (fontScale != 1) {
            gl.v0 = gl.v0 * fontScale;
            gl.v1 = gl.v1 * fontScale;
            gl.advance *= fontScale;
        }
        return &gl;
    }
    if (dynamicFont) {
        engine::CharacterInfo info;
        if (!dynamicFont->GetCharacterInfo(static_cast<char32_t>(ch), info, finalSize, fontStyle)) return nullptr;
        gl.v0.x = RoundHalfEven(static_cast<float>(info.minX));
        gl.v1.x = RoundHalfEven(static_cast<float>(info.maxX));
        // Here v0.y is the upper edge and v1.y the lower one, the reverse of the bitmap branches.
        // The texture coordinates below are swapped to match, so the corner order used by Print
        // still pairs up.
        gl.v0.y = RoundHalfEven(static_cast<float>(info.maxY) - baseline);
        gl.v1.y = RoundHalfEven(static_cast<float>(info.minY) - baseline);
        Vector2 bl = info.uvBottomLeft, tr = info.uvTopRight;
        gl.u0 = {bl.x, tr.y};
        gl.u1 = bl;
        gl.u2 = {tr.x, bl.y};
        gl.u3 = tr;
        gl.advance = info.advance;
        gl.channel = 0;
        gl.fontChannel = 0;
        gl.uv0 = gl.uv1 = gl.uv2 = gl.uv3 = Vector2{};
        // Glyphs were measured at finalSize, so pixelDensity brings them back to layout units: an
        // advance of 18 at density 0.5 becomes 9.
        float s = fontScale * pixelDensity;
        if (s != 1) {
            gl.v0 = gl.v0 * s;
            gl.v1 = gl.v1 * s;
            gl.advance *= s;
        }
        return &gl;
    }
    return nullptr;
}

// ------------------------------------------------------------------ markup

Color BrimText::ParseColor24(const std::u16string& text, int offset) {
    // Digits beyond the end of the text read as '0', so a short string still yields a colour and
    // nothing is read out of bounds. "FF8000" gives 255, 128 and 0, that is 1, about 0.502 and 0,
    // with alpha 1.
    auto at = [&](int i) -> char16_t {
        return static_cast<std::size_t>(offset + i) < text.size() ? text[static_cast<std::size_t>(offset + i)] : u'0';
    };
    int r = (Hex(at(0)) << 4) | Hex(at(1));
    int g = (Hex(at(2)) << 4) | Hex(at(3));
    int b = (Hex(at(4)) << 4) | Hex(at(5));
    const float f = 1.0f / 255.0f;
    return {f * r, f * g, f * b, 1};
}

Color BrimText::ParseColor32(const std::u16string& text, int offset) {
    auto at = [&](int i) -> char16_t {
        return static_cast<std::size_t>(offset + i) < text.size() ? text[static_cast<std::size_t>(offset + i)] : u'0';
    };
    int r = (Hex(at(0)) << 4) | Hex(at(1));
    int g = (Hex(at(2)) << 4) | Hex(at(3));
    int b = (Hex(at(4)) << 4) | Hex(at(5));
    int a = (Hex(at(6)) << 4) | Hex(at(7));
    const float f = 1.0f / 255.0f;
    return {f * r, f * g, f * b, f * a};
}

std::u16string BrimText::EncodeColor24(Color c) {
    // The shift drops the lowest byte, the alpha, and the mask keeps 24 bits even if the shift
    // copied a sign bit down.
    int i = 0xFFFFFF & (BrimMath::ColorToInt(c) >> 8);
    return Ascii(BrimMath::DecimalToHex24(i));
}

std::u16string BrimText::EncodeColor32(Color c) { return Ascii(BrimMath::DecimalToHex32(BrimMath::ColorToInt(c))); }

// For callers that only need to step over a tag. Style and colour changes are thrown away, but an
// alpha tag still writes the shared mAlpha; Print starts by setting that back to 1.
bool BrimText::ParseSymbol(const std::u16string& text, int& index) {
    int sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    return ParseSymbol(text, index, nullptr, false, sub, bold, italic, underline, strike, ignoreColor);
}

// On success the index points just past the tag; on failure the index, the flags and the stack are
// unchanged and the '[' is ordinary text. The tests are grouped by where the closing bracket
// stands, and each checks the length before it reads that position. Loops that call this set their
// counter to the new index minus one, because their own increment follows.
bool BrimText::ParseSymbol(const std::u16string& text, int& index, BetterList<Color>* colors, bool premultiplied,
                           int& sub, bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor) {
    const int length = static_cast<int>(text.size());
    if (index < 0 || index + 3 > length || text[static_cast<std::size_t>(index)] != '[') return false;
    auto at = [&](int k) { return text[static_cast<std::size_t>(index + k)]; };

    if (at(2) == ']') {
        switch (at(1)) {
            case '-':
                // The bottom entry stays whatever the markup says, so surplus closing tags do no
                // harm and the base colour remains available.
                if (colors && colors->size > 1) colors->RemoveAt(colors->size - 1);
                index += 3;
                return true;
            case 'b': bold = true; index += 3; return true;
            case 'i': italic = true; index += 3; return true;
            case 'u': underline = true; index += 3; return true;
            case 's': strike = true; index += 3; return true;
            case 'c': ignoreColor = true; index += 3; return true;
            default: break;
        }
    }
    if (index + 4 <= length && at(3) == ']') {
        if (at(1) == '/') {
            switch (at(2)) {
                case 'b': bold = false; index += 4; return true;
                case 'i': italic = false; index += 4; return true;
                case 'u': underline = false; index += 4; return true;
                case 's': strike = false; index += 4; return true;
                case 'c': ignoreColor = false; index += 4; return true;
                default: break;
            }
        }
        // An alpha tag needs two real hex digits: "[ok]" is text.
        if (IsHex(at(1)) && IsHex(at(2))) {
            // The new alpha replaces the previous one instead of multiplying it: "[80]" sets
            // 128/255, about 0.5, and "[FF]" returns to full.
            int a = (Hex(at(1)) << 4) | Hex(at(2));
            mAlpha = static_cast<float>(a) / 255.0f;
            index += 4;
            return true;
        }
    }
    if (index + 5 <= length && at(4) == ']') {
        if (Matches(text, index, "[sub]")) {
            // Print reads 1 as lowered and 2 as raised text. Either closing tag below returns to
            // 0, whichever one was opened.
            sub = 1;
            index += 5;
            return true;
        }
        if (Matches(text, index, "[sup]")) {
            sub = 2;
            index += 5;
            return true;
        }
    }
    if (index + 6 <= length && at(5) == ']') {
        if (Matches(text, index, "[/sub]") || Matches(text, index, "[/sup]")) {
            sub = 0;
            index += 6;
            return true;
        }
        if (Matches(text, index, "[/url]")) {
            index += 6;
            return true;
        }
    }
    if (index + 6 <= length && Matches(text, index, "[url=")) {
        // The link ends at the first ']' after the '='. If there is none, the rest of the text is
        // taken as part of the tag and is not shown.
        std::size_t close = text.find(u']', static_cast<std::size_t>(index + 5));
        index = close == std::u16string::npos ? length : static_cast<int>(close) + 1;
        return true;
    }
    if (index + 8 <= length && at(7) == ']') {
        Color c = ParseColor24(text, index + 1);
        // Encoding the parsed colour again and comparing it with the source rejects words of the
        // same length: "[Update]" has six characters between its brackets, but 'U' does not come
        // back, so it stays text.
        if (EncodeColor24(c) == Upper(text, index + 1, 6)) {
            if (colors) {
                // Six digits carry no alpha, so the colour takes that of the entry it is placed
                // on, or 1 on an empty stack.
                c.a = colors->size > 0 ? colors->buffer[colors->size - 1].a : 1.0f;
                if (premultiplied && c.a != 1) c = LerpColor(kInvisible, c, c.a);
                colors->Add(c);
            }
            index += 8;
            return true;
        }
    }
    if (index + 10 <= length && at(9) == ']') {
        Color c = ParseColor32(text, index + 1);
        if (EncodeColor32(c) == Upper(text, index + 1, 8)) {
            if (colors) {
                if (premultiplied && c.a != 1) c = LerpColor(kInvisible, c, c.a);
                colors->Add(c);
            }
            index += 10;
            return true;
        }
    }
    return false;
}

std::u16string BrimText::StripSymbols(const std::u16string& text) {
    std::u16string s = text;
    for (int i = 0; i < static_cast<int>(s.size());) {
        if (s[static_cast<std::size_t>(i)] == '[') {
            int retain = i;
            if (ParseSymbol(s, retain)) {
                // The index stays put because the next character has moved into its place, so
                // adjacent tags all go. Text before the index is not looked at again: "[[b]b]"
                // becomes "[b]", and that stays.
                s.erase(static_cast<std::size_t>(i), static_cast<std::size_t>(retain - i));
                continue;
            }
        }
        ++i;
    }
    return s;
}

// ------------------------------------------------------------------ wrapping

void BrimText::EndLine(std::u16string& s) {
    std::size_t n = s.size();
    // A trailing space becomes the line break, so "ab " turns into "ab\n" without growing, while
    // "ab" gains a character. A string of one lone space keeps it and gets the break appended.
    if (n > 1 && IsSpace(s[n - 1])) s[n - 1] = u'\n';
    else s += u'\n';
}

void BrimText::ReplaceSpaceWithNewline(std::u16string& s) {
    std::size_t n = s.size();
    // Without a trailing space nothing is written, since WrapText calls this when the number of
    // characters has to stay the same.
    if (n > 1 && IsSpace(s[n - 1])) s[n - 1] = u'\n';
}

// Builds the result in sb while text[start..offset) holds the word not yet copied. When the pen
// runs out of room, the line is broken before that word, or inside it if the line has no finished
// word. Returns whether the text fitted without cutting a word and within the lines allowed;
// finalText gets whatever was laid out up to that point.
bool BrimText::WrapText(const std::u16string& input, std::u16string& finalText, bool keepCharCount,
                        bool wrapLineColors) {
    BrimTextScope scope;
    // Also keeps finalLineHeight from being zero in the division below.
    if (regionWidth < 1 || regionHeight < 1 || finalLineHeight < 1) {
        finalText.clear();
        return false;
    }
    float height = maxLines > 0 ? std::min(static_cast<float>(regionHeight), finalLineHeight * static_cast<float>(maxLines))
                                : static_cast<float>(regionHeight);
    float limit = maxLines > 0 ? static_cast<float>(maxLines) : 1000000.0f;
    // The small addition stops a quotient such as 2.9999 from losing a whole line. A region 50
    // high with lines of 16 gives 3.125 and therefore 3 lines; with maxLines set, the smaller of
    // the two limits counts.
    int maxLineCount = ui::SatInt(std::floor(std::min(limit, height / finalLineHeight) + 0.01f));
    if (maxLineCount <= 0) {
        finalText.clear();
        return false;
    }
    const std::u16string space(u" ");
    const std::u16string& text = input.empty() ? space : input;
    Prepare(text);

    // One long-lived builder (operations do not nest): no allocation once
    // it has grown to the longest text.
    static std::u16string sb;
    sb.clear();
    sb.reserve(text.size() + 16);
    const int textLength = static_cast<int>(text.size());
    float remainingWidth = static_cast<float>(regionWidth);
    int start = 0, offset = 0, lineCount = 1, prev = 0;
    bool lineIsEmpty = true, fits = true, eastern = false;
    wrapLineColors = wrapLineColors && useSymbols;
    int sub = 0;
    bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    mColors.Clear();
    if (wrapLineColors) mColors.Add(tint);

    auto appendRange = [&](int from, int to) {  // text[from..to)
        if (to > from) sb.append(text, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    // Must be called right after the line break has been written, since it inserts the closing
    // tags just before the last character. With tint and red on the stack, "abc\n" becomes
    // "abc[-][-]\n" followed by both colours, so each line opens and closes its own. The first
    // line did not open the tint, but ParseSymbol ignores the surplus "[-]".
    auto reemit = [&]() {
        if (!wrapLineColors) return;
        for (int c = 0; c < mColors.size; ++c) sb.insert(sb.size() - 1, u"[-]");
        for (int c = 0; c < mColors.size; ++c) {
            sb += u'[';
            sb += EncodeColor(mColors.buffer[c]);
            sb += u']';
        }
    };

    for (; offset < textLength; ++offset) {
        int ch = text[static_cast<std::size_t>(offset)];
        // Once a character from U+3000 upwards has been seen, this stays on for the rest of the
        // text: spaces no longer end a word, and a break between two characters is not counted as
        // a failure to fit.
        if (ch >= 0x3000) eastern = true;
        if (ch == '\n') {
            if (lineCount == maxLineCount) break;
            remainingWidth = static_cast<float>(regionWidth);
            // The pending range is copied together with its newline; with nothing pending, the
            // newline is added alone.
            if (start < offset) appendRange(start, offset + 1);
            else sb += u'\n';
            reemit();
            lineIsEmpty = true;
            ++lineCount;
            start = offset + 1;
            prev = 0;
            continue;
        }
        if (encoding && ch == '[') {
            int o = offset;
            bool tag = wrapLineColors ? ParseSymbol(text, o, &mColors, premultiply, sub, bold, italic, underline, strike,
                                                    ignoreColor)
                                      : ParseSymbol(text, o);
            if (tag) {
                // The tag costs no width, but it stays inside the pending range and is copied
                // along with the word around it.
                offset = o - 1;
                continue;
            }
        }
        BMSymbol* symbol = useSymbols ? GetSymbol(text, offset, textLength) : nullptr;
        float glyphWidth;
        if (symbol) {
            glyphWidth = finalSpacingX + static_cast<float>(symbol->advance()) * fontScale;
        } else {
            float w = GetGlyphWidth(ch, prev);
            // A character without a glyph takes no room, yet it remains in the pending range and
            // so reaches the output.
            if (w == 0) continue;
            glyphWidth = finalSpacingX + w;
        }
        remainingWidth -= glyphWidth;

        bool wordEnd = keepCharCount || (IsSpace(ch) && !eastern);
        if (wordEnd && start < offset) {
            int end = offset - start + 1;
            // On the last line, when no room is left, the blank that ended the word is not copied:
            // for "ab " the length drops from 3 to 2.
            if (lineCount == maxLineCount && remainingWidth <= 0) {
                int c = text[static_cast<std::size_t>(offset)];
                if (c < ' ' || IsSpace(c)) --end;
            }
            sb.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(end));
            lineIsEmpty = false;
            start = offset + 1;
        }

        // The rounding gives half a unit of slack: a remainder of -0.4 still counts as fitting,
        // while -0.6 breaks the line.
        if (RoundsBelowZero(remainingWidth)) {
            // Either the word alone is wider than the line or there is no further line to move it
            // to, so the text is cut right here, before the current character.
            if (lineIsEmpty || lineCount == maxLineCount) {
                appendRange(start, offset);
                bool space = IsSpace(ch);
                if (!space && !eastern) fits = false;
                if (wrapLineColors && mColors.size > 0) sb += u"[-]";
                // The count is raised even when the loop stops, which takes it past maxLineCount
                // and makes the final test fail. Setting start to offset leaves nothing for the
                // copy after the loop.
                if (lineCount++ == maxLineCount) {
                    start = offset;
                    break;
                }
                if (keepCharCount) ReplaceSpaceWithNewline(sb);
                else EndLine(sb);
                reemit();
                lineIsEmpty = true;
                // A space that caused the break is swallowed by it. Any other character opens the
                // new line, so its width is already deducted there.
                if (space) {
                    start = offset + 1;
                    remainingWidth = static_cast<float>(regionWidth);
                } else {
                    start = offset;
                    remainingWidth = static_cast<float>(regionWidth) - glyphWidth;
                }
                prev = 0;
            } else {
                // The pending word moves to a new line and is measured again from its first
                // character. Since lineIsEmpty is now true, a second overflow of the same word
                // takes the branch above, so the loop cannot go back for ever.
                lineIsEmpty = true;
                remainingWidth = static_cast<float>(regionWidth);
                offset = start - 1;
                prev = 0;
                ++lineCount;
                if (keepCharCount) ReplaceSpaceWithNewline(sb);
                else EndLine(sb);
                reemit();
                continue;
            }
        } else {
            prev = ch;
        }
        if (symbol) {
            offset += symbol->length() - 1;
            prev = 0;
        }
    }
    if (start < offset) appendRange(start, offset);
    if (wrapLineColors && mColors.size > 0) sb += u"[-]";
    // Written only after the last read of the input, so input and finalText may be the same
    // string.
    finalText.assign(sb);
    mColors.Clear();
    // Text that was not used up passes only if lineCount is within both limits. With maxLines at 0
    // the minimum is 0, so the whole text must have been consumed.
    return fits && (offset == textLength || lineCount <= std::min(maxLines, maxLineCount));
}

// ------------------------------------------------------------------ measuring

engine::Vector2 BrimText::CalculatePrintedSize(const std::u16string& input) {
    BrimTextScope scope;
    Vector2 v{};
    // Empty text measures zero in both directions, not one line high.
    if (input.empty()) return v;
    // Only a text holding a '[' can hold a tag to strip.
    const bool strip = encoding && input.find(u'[') != std::u16string::npos;
    const std::u16string stripped = strip ? StripSymbols(input) : std::u16string();
    const std::u16string& text = strip ? stripped : input;
    Prepare(text);
    float x = 0, y = 0, maxX = 0;
    int prev = 0;
    const int textLength = static_cast<int>(text.size());
    for (int i = 0; i < textLength; ++i) {
        int ch = text[static_cast<std::size_t>(i)];
        if (ch == '\n') {
            if (x > maxX) maxX = x;
            x = 0;
            y += finalLineHeight;
            prev = 0;
            continue;
        }
        if (ch < ' ') continue;
        BMSymbol* symbol = useSymbols ? GetSymbol(text, i, textLength) : nullptr;
        float w;
        if (symbol) {
            w = finalSpacingX + static_cast<float>(symbol->advance()) * fontScale;
            i += symbol->length() - 1;
            prev = 0;
        } else {
            w = GetGlyphWidth(ch, prev);
            if (w == 0) continue;
            w += finalSpacingX;
            prev = ch;
        }
        // Follows the region as Print does, so text that was not wrapped beforehand is measured
        // over several lines. The character that does not fit becomes the first on the next line,
        // hence x = w.
        if (RoundsAbove(x + w, regionWidth)) {
            if (x > maxX) maxX = x - finalSpacingX;
            x = w;
            y += finalLineHeight;
        } else {
            x += w;
        }
    }
    // The pen stands one spacing past the last character: three glyphs of 10 with spacing 2 leave
    // x at 36, and the width is 34. The height adds the line still open, so a single break with
    // lines of 20 gives 40.
    v.x = x > maxX ? x - finalSpacingX : maxX;
    v.y = y + finalLineHeight;
    return v;
}

// Finds where the tail of the text starts that still fits the region, as for a single-line field
// scrolled to its end. Tags are not parsed here; their characters are measured like any others.
int BrimText::CalculateOffsetToFit(const std::u16string& text) {
    BrimTextScope scope;
    if (text.empty() || regionWidth < 1) return 0;
    Prepare(text);
    const int textLength = static_cast<int>(text.size());
    int prev = 0;
    mSizes.Clear();
    for (int i = 0; i < textLength; ++i) {
        BMSymbol* symbol = useSymbols ? GetSymbol(text, i, textLength) : nullptr;
        if (symbol) {
            mSizes.Add(finalSpacingX + static_cast<float>(symbol->advance()) * fontScale);
            // Zero widths fill the rest of the symbol, so it takes as many entries as it has
            // characters and the result can serve as a text index.
            for (int j = 0, jmax = symbol->length() - 1; j < jmax; ++j) mSizes.Add(0);
            i += symbol->length() - 1;
            prev = 0;
        } else {
            int ch = text[static_cast<std::size_t>(i)];
            float w = GetGlyphWidth(ch, prev);
            if (w != 0) mSizes.Add(finalSpacingX + w);
            prev = ch;
        }
    }
    if (mSizes.size == 0) return 0;
    float remaining = static_cast<float>(regionWidth);
    // With a region of 25 and four entries of 10, the remainder goes 15, 5, -5 and index stops at
    // 1; the entry that overshot is given back, so the result is 2 and the last two characters
    // fit. Text that fits entirely gives 0.
    int index = mSizes.size;
    while (index > 0 && remaining > 0) remaining -= mSizes.buffer[--index];
    mSizes.Clear();
    if (remaining < 0) ++index;
    return index;
}

// ------------------------------------------------------------------ printing

void BrimText::Align(BetterListVector3& verts, int indexOffset, float printedWidth, int elements) {
    if (indexOffset < 0) indexOffset = 0;
    switch (alignment) {
        case Alignment::Right: {
            float padding = static_cast<float>(rectWidth) - printedWidth;
            if (padding < 0) return;
            for (int i = indexOffset; i < verts.size; ++i) verts.buffer[i].x += padding;
            break;
        }
        case Alignment::Center: {
            float padding = (static_cast<float>(rectWidth) - printedWidth) * 0.5f;
            if (padding < 0) return;
            int diff = ui::RoundToInt(static_cast<float>(rectWidth) - printedWidth);
            bool oddDiff = (diff & 1) == 1;
            bool oddWidth = (rectWidth & 1) == 1;
            // Keeps the distance from the line's left edge to the middle of the rectangle whole,
            // for whole widths at scale 1. Width 100 with 75 printed gives 12.5 + 0.5 = 13, which
            // is 37 left of the middle at 50; width 101 with 76 printed keeps 12.5, which is 38
            // left of 50.5.
            if (oddDiff != oddWidth) padding += 0.5f * fontScale;
            for (int i = indexOffset; i < verts.size; ++i) verts.buffer[i].x += padding;
            break;
        }
        case Alignment::Justified: {
            // Lines shorter than 65% of the rectangle, such as a paragraph's last one, are not
            // stretched. At width 100 a line of 60 stays as it is and one of 80 is spread.
            if (printedWidth < static_cast<float>(rectWidth) * 0.65f) return;
            float padding = (static_cast<float>(rectWidth) - printedWidth) * 0.5f;
            if (padding < 1) return;
            if (elements <= 0) return;
            int chars = (verts.size - indexOffset) / elements;
            if (chars < 2) return;
            float scale = static_cast<float>(rectWidth) / printedWidth;
            // Starts at 1 because the first character stays at the left edge.
            for (int c = 1; c < chars; ++c) {
                int j = indexOffset + c * elements;
                int half = elements / 2;
                float x0 = verts.buffer[j].x;
                // Half a group further on lies the right edge: vertex 2 of a quad or vertex 1 of a
                // pair. With single points it is the same vertex, so w is 0.
                float x1 = verts.buffer[j + (half > 0 ? half : 0)].x;
                float w = x1 - x0;
                float t = Clamp01(static_cast<float>(c) / static_cast<float>(chars - 1));
                // Characters keep their width and only the gaps grow. Stretching 80 to 100 gives a
                // scale of 1.25; the last character, from 70 to 80, has t = 1 and lands at 90 to
                // 100, flush with the right edge.
                float l = RoundHalfEven(x0 * scale + (x1 * scale - w - x0 * scale) * t);
                float r = RoundHalfEven((x0 * scale + w) + (x1 * scale - (x0 * scale + w)) * t);
                if (elements == 4) {
                    verts.buffer[j].x = l;
                    verts.buffer[j + 1].x = l;
                    verts.buffer[j + 2].x = r;
                    verts.buffer[j + 3].x = r;
                } else if (elements == 2) {
                    verts.buffer[j].x = l;
                    verts.buffer[j + 1].x = r;
                } else if (elements == 1) {
                    verts.buffer[j].x = l;
                }
            }
            break;
        }
        default: break;
    }
}

// Appends to the lists without clearing them. Each quad adds four entries to every list passed in,
// including the optional ones, and new drawing code must keep that up or the streams no longer
// line up. Lines are aligned as they are finished, by shifting the vertices from indexOffset
// onwards.
void BrimText::Print(const std::u16string& text, BetterListVector3& verts, BetterListVector2& uvs,
                     BetterListColor32& cols, BetterListVector2* uv2s, BetterListVector4* uv3s,
                     BetterListVector3* normals) {
    BrimTextScope scope;
    if (text.empty()) return;
    const int textLength = static_cast<int>(text.size());
    Prepare(text);

    mColors.Clear();
    // White at the bottom leaves the tint unchanged when CurrentColor multiplies the two, and
    // ParseSymbol does not pop this last entry.
    mColors.Add(Color::white());
    mAlpha = 1;
    isPrintingBoldChar = false;

    int ch = 0, prev = 0;
    float x = 0, y = 0, prevX = 0;
    const float sizeF = static_cast<float>(fontSize);
    Color gb = tint * gradientBottom;
    Color gt = tint * gradientTop;
    Color32 uc = ToColor32(tint);
    Color currentColor = tint;

    engine::Rect uvRect{};
    float invX = 0, invY = 0;
    bool sdf = false;
    if (bitmapFont) {
        uvRect = bitmapFont->uvRect();
        // The share of the texture taken by one pixel: a uvRect width of 0.5 over 256 pixels gives
        // 1/512. The lower bound of 1 avoids dividing by zero.
        invX = uvRect.width / static_cast<float>(std::max(1, bitmapFont->texWidth()));
        invY = uvRect.height / static_cast<float>(std::max(1, bitmapFont->texHeight()));
        sdf = bitmapFont->isUsingSDF();
    }
    const float rTop = uvRect.y + uvRect.height;

    // Room for four entries per character in every stream that will be written.
    int want = verts.size + 4 * textLength;
    verts.AllocateMoreWithSize(want);
    uvs.AllocateMoreWithSize(uvs.size + 4 * textLength);
    cols.AllocateMoreWithSize(cols.size + 4 * textLength);
    if (sdf) {
        if (uv2s) uv2s->AllocateMoreWithSize(uv2s->size + 4 * textLength);
        if (uv3s) uv3s->AllocateMoreWithSize(uv3s->size + 4 * textLength);
        if (normals) normals->AllocateMoreWithSize(normals->size + 4 * textLength);
    }

    const float sizePD = static_cast<float>(finalSize) * pixelDensity;
    // Shader bold applies to bitmap fonts alone; bold text in a dynamic font is drawn as four
    // shifted copies.
    const bool boldByShaderFont = bitmapFont && boldUseShader;
    int subscriptMode = 0;
    bool bold = false, italic = false, underline = false, strikethrough = false, ignoreColor = false;
    int indexOffset = verts.size;
    const float subScale = 0.75f;

    // The effect data is the same for every glyph of the print.
    const Vector4 effect{effectColor.r, effectColor.g, effectColor.b, effectArgs.w};
    // Without an effect the dash quads carry zero for the colour part, and the w value is kept.
    const Vector4 dashEffect = effectStyle == LabelEffect::None ? Vector4{0, 0, 0, effectArgs.w} : effect;
    const Vector3 effectParams{effectArgs.x, effectArgs.y, effectArgs.z};
    auto extra = [&](const GlyphInfo& g, bool dash) {
        if (uv2s) Put4(*uv2s, g.uv0, g.uv1, g.uv2, g.uv3);
        if (uv3s) {
            const Vector4& e = dash ? dashEffect : effect;
            Put4(*uv3s, e, e, e, e);
        }
        if (normals) Put4(*normals, effectParams, effectParams, effectParams, effectParams);
    };
    // Symbols carry no effect data, but every stream keeps the vertex count.
    auto extraZero = [&]() {
        if (uv2s)
            for (int k = 0; k < 4; ++k) uv2s->Add(Vector2{});
        if (uv3s)
            for (int k = 0; k < 4; ++k) uv3s->Add(Vector4{});
        if (normals)
            for (int k = 0; k < 4; ++k) normals->Add(Vector3{});
    };
    auto gradientColor = [&](float vy) {
        // Measures height within the line: at size 20 and scale 1 a y of 0 gives 1, the top
        // colour, and a y of -20 gives 0, the bottom colour.
        return ToColor32(LerpColor(gb, gt, Clamp01((sizePD + vy / fontScale) / sizePD)));
    };
    // The colours of `n` copies of a quad spanning v0y..v1y: the gradient
    // from bottom to top, else the one colour `flat`.
    auto putQuadColours = [&](float v0y, float v1y, int n, Color32 flat) {
        // The order c0, c1, c1, c0 follows the corners of the quad. With the gradient on, `flat`
        // is not used, so colour tags do not show in such quads.
        const Color32 c0 = gradient ? gradientColor(v0y) : flat, c1 = gradient ? gradientColor(v1y) : flat;
        for (int k = 0; k < n; ++k) Put4(cols, c0, c1, c1, c0);
    };
    // A quad whose pen would end past the region moves to the start of the
    // next line (the line before is aligned first); false when it does not
    // fit even at a line's start, which ends the print.
    auto fitOrWrap = [&](float end, float& v0x, float& v1x, float& v0y, float& v1y) {
        if (!RoundsAbove(end, regionWidth)) return true;
        if (x == 0) return false;
        if (alignment != Alignment::Left && indexOffset < verts.size) {
            // The current quad is not in the list yet, so only the finished line is shifted. This
            // has to happen before x is reset, because the pen gives that line's width.
            Align(verts, indexOffset, x - finalSpacingX, 4);
            indexOffset = verts.size;
        }
        v0x -= x;
        v1x -= x;
        v0y -= finalLineHeight;
        v1y -= finalLineHeight;
        x = 0;
        y += finalLineHeight;
        return true;
    };

    bool stopped = false;
    for (int i = 0; i < textLength && !stopped; ++i) {
        ch = text[static_cast<std::size_t>(i)];
        prevX = x;
        if (ch == '\n') {
            if (alignment != Alignment::Left) {
                Align(verts, indexOffset, x - finalSpacingX, 4);
                indexOffset = verts.size;
            }
            x = 0;
            y += finalLineHeight;
            prev = 0;
            continue;
        }
        if (ch < ' ') {
            prev = ch;
            continue;
        }
        if (encoding && ch == '[') {
            int o = i;
            if (ParseSymbol(text, o, &mColors, premultiply, subscriptMode, bold, italic, underline, strikethrough,
                            ignoreColor)) {
                // A tag may have changed the stack, the markup alpha or the ignore flag, so the
                // colour is worked out anew after every one.
                currentColor = CurrentColor(mColors, ignoreColor, mAlpha, tint);
                uc = ToColor32(currentColor);
                i = o - 1;
                continue;
            }
        }
        // Must be set before GetGlyph, which reads it for the padding, the advance and the sign
        // that marks bold.
        isPrintingBoldChar = bold;

        BMSymbol* symbol = useSymbols ? GetSymbol(text, i, textLength) : nullptr;
        if (symbol) {
            float v0x = x + static_cast<float>(symbol->offsetX()) * fontScale;
            float v1x = v0x + static_cast<float>(symbol->width()) * fontScale;
            float v1y = -(y + static_cast<float>(symbol->offsetY()) * fontScale);
            float v0y = v1y - static_cast<float>(symbol->height()) * fontScale;
            if (!fitOrWrap(x + static_cast<float>(symbol->advance()) * fontScale, v0x, v1x, v0y, v1y)) {
                stopped = true;
                break;
            }
            verts.Add(Vector3{v0x, v0y, 0});
            verts.Add(Vector3{v0x, v1y, 0});
            verts.Add(Vector3{v1x, v1y, 0});
            verts.Add(Vector3{v1x, v0y, 0});
            x += finalSpacingX + static_cast<float>(symbol->advance()) * fontScale;
            i += symbol->length() - 1;
            prev = 0;
            engine::Rect r = symbol->uvRect();
            uvs.Add(Vector2{r.x, r.y});
            uvs.Add(Vector2{r.x, r.y + r.height});
            uvs.Add(Vector2{r.x + r.width, r.y + r.height});
            uvs.Add(Vector2{r.x + r.width, r.y});
            // Symbols show their own colours unless they are to be coloured, but they take the
            // text's alpha either way and so fade with it.
            Color32 sc = symbolStyle == SymbolStyle::Colored ? uc : Color32{255, 255, 255, uc.a};
            for (int k = 0; k < 4; ++k) cols.Add(sc);
            extraZero();
            continue;
        }

        GlyphInfo* gp = GetGlyph(ch, prev);
        if (!gp) continue;
        GlyphInfo g = *gp;
        prev = ch;
        if (subscriptMode != 0) {
            g.v0 = g.v0 * subScale;
            g.v1 = g.v1 * subScale;
            // At font size 20 and scale 1, lowered text moves down by 8 and raised text up by 1,
            // after shrinking to three quarters.
            float shift = subscriptMode == 1 ? -fontScale * sizeF * 0.4f : fontScale * sizeF * 0.05f;
            g.v0.y += shift;
            g.v1.y += shift;
        }
        float v0x = x + g.v0.x;
        float v1x = x + g.v1.x;
        float v0y = g.v0.y - y;
        float v1y = g.v1.y - y;
        float w = g.advance;
        // Negative spacing lets a glyph squeeze in at the end of a line. Positive spacing is left
        // out, so the gap after the last glyph does not cause a wrap.
        if (finalSpacingX < 0) w += finalSpacingX;
        if (!fitOrWrap(x + w, v0x, v1x, v0y, v1y)) {
            stopped = true;
            break;
        }
        bool space = IsSpace(ch);
        bool decorated = false;
        // A plain space needs no quad, but one that is underlined or struck through goes on, so
        // that the line does not break between words.
        if (space) {
            if (underline) {
                ch = '_';
                decorated = true;
            } else if (strikethrough) {
                ch = '-';
                decorated = true;
            }
        }
        // Read again because wrapping may have moved the pen to the start of a line. The dash
        // further down runs from here to the new x.
        prevX = x;
        x += (subscriptMode == 0) ? finalSpacingX + g.advance : (finalSpacingX + g.advance) * subScale;
        if (space && !decorated) continue;

        if (decorated) {
            // All four corners sample one point of the texture; the space has no picture of its
            // own and only its dash matters.
            g.u0 = g.u1 = g.u2 = g.u3 = Vector2{};
        } else if (bitmapFont && !sdf) {
            Vector2 a = g.u0, c = g.u2;
            a.x = uvRect.x + invX * a.x;
            a.y = rTop - invY * a.y;
            c.x = uvRect.x + invX * c.x;
            c.y = rTop - invY * c.y;
            // Packs the font channel and the bold flag into the whole part of u: channel 2 in bold
            // moves 0.25 to 25.25.
            float o = static_cast<float>(g.fontChannel * 10 + ((bold && boldUseShader) ? 5 : 0));
            a.x += o;
            c.x += o;
            g.u0 = a;
            g.u2 = c;
            // u1 and u3 are rebuilt from the two converted corners, since they were still in
            // texture pixels.
            g.u1 = {a.x, c.y};
            g.u3 = {c.x, a.y};
        }

        bool copies = bold && !boldByShaderFont;
        int n = copies ? 4 : 1;
        for (int k = 0; k < n; ++k) Put4(uvs, g.u0, g.u1, g.u2, g.u3);
        // Colours.
        if (g.channel == 0 || g.channel == 15) {
            putQuadColours(g.v0.y, g.v1.y, n, uc);
        } else {
            // Marks which colour channel holds the glyph: the colour is reduced to at most 0.49
            // and the chosen channel gets 0.51 more. For white text on channel 1, blue is 1.0 and
            // the others 0.49. The gradient does not apply to these glyphs.
            Color c = currentColor * 0.49f;
            switch (g.channel) {
                case 1: c.b += 0.51f; break;
                case 2: c.g += 0.51f; break;
                case 4: c.r += 0.51f; break;
                case 8: c.a += 0.51f; break;
                default: break;
            }
            Color32 c32 = ToColor32(c);
            for (int k = 0; k < 4 * n; ++k) cols.Add(c32);
        }
        // Vertices.
        if (copies) {
            // The slant is a tenth of the quad's height: at 20 tall the top moves right by 2 and
            // the bottom left by 2. Dynamic fonts have v0 on top, so the height is negative, t
            // changes sign and the text still leans the same way.
            float t = italic ? sizeF * 0.1f * ((v1y - v0y) / sizeF) : 0;
            for (int k = 0; k < 4; ++k) {
                float a = kBoldOffset[k * 2], b = kBoldOffset[k * 2 + 1];
                verts.Add(Vector3{v0x + a - t, v0y + b, 0});
                verts.Add(Vector3{v0x + a + t, v1y + b, 0});
                verts.Add(Vector3{v1x + a + t, v1y + b, 0});
                verts.Add(Vector3{v1x + a - t, v0y + b, 0});
            }
        } else if (bold) {
            verts.Add(Vector3{v0x, v0y, 0});
            verts.Add(Vector3{v0x, v1y, 0});
            verts.Add(Vector3{v1x, v1y, 0});
            verts.Add(Vector3{v1x, v0y, 0});
        } else {
            float t = italic ? sizeF * 0.1f * ((v1y - v0y) / sizeF) : 0;
            Put4(verts, Vector3{v0x - t, v0y, 0}, Vector3{v0x + t, v1y, 0}, Vector3{v1x + t, v1y, 0},
                 Vector3{v1x - t, v0y, 0});
        }
        for (int k = 0; k < n; ++k) extra(g, false);

        if (underline || strikethrough) {
            // Strikethrough wins when both are on. If the font has no such character, the glyph
            // stays without a line. The lookup overwrites the shared record, so everything needed
            // from the letter has been written by now.
            GlyphInfo* dp = GetGlyph(strikethrough ? '-' : '_', ch);
            if (!dp) continue;
            GlyphInfo d = *dp;
            if (bitmapFont && !sdf) {
                d.u0.x = uvRect.x + invX * d.u0.x;
                d.u2.x = uvRect.x + invX * d.u2.x;
                d.u0.y = rTop - invY * d.u0.y;
                d.u2.y = rTop - invY * d.u2.y;
                float o = static_cast<float>(d.fontChannel * 10 + ((bold && boldUseShader) ? 5 : 0));
                d.u0.x += o;
                d.u2.x += o;
            }
            // Both edges sample the middle column of the dash, so it can be stretched to any width
            // without its ends showing.
            float cx = (d.u0.x + d.u2.x) * 0.5f;
            for (int k = 0; k < n; ++k) {
                uvs.Add(Vector2{cx, d.u0.y});
                uvs.Add(Vector2{cx, d.u2.y});
                uvs.Add(Vector2{cx, d.u2.y});
                uvs.Add(Vector2{cx, d.u0.y});
            }
            float dv0 = d.v0.y - y, dv1 = d.v1.y - y;
            if (copies) {
                for (int k = 0; k < 4; ++k) {
                    float a = kBoldOffset[k * 2], b = kBoldOffset[k * 2 + 1];
                    verts.Add(Vector3{prevX + a, dv0 + b, 0});
                    verts.Add(Vector3{prevX + a, dv1 + b, 0});
                    verts.Add(Vector3{x + a, dv1 + b, 0});
                    verts.Add(Vector3{x + a, dv0 + b, 0});
                }
            } else {
                // The pen has already moved past the spacing, so neighbouring dashes touch and
                // form one unbroken line.
                verts.Add(Vector3{prevX, dv0, 0});
                verts.Add(Vector3{prevX, dv1, 0});
                verts.Add(Vector3{x, dv1, 0});
                verts.Add(Vector3{x, dv0, 0});
            }
            putQuadColours(d.v0.y, d.v1.y, n, uc);
            for (int k = 0; k < n; ++k) extra(d, true);
        }
    }
    // Line breaks aligned the earlier lines; the last one has no break after it and is handled
    // here.
    if (alignment != Alignment::Left && indexOffset < verts.size) {
        Align(verts, indexOffset, x - finalSpacingX, 4);
        indexOffset = verts.size;
    }
    mColors.Clear();
    isPrintingBoldChar = false;
}

// ------------------------------------------------------------------ positions

namespace {

// One walk over the text as the printer lays it out, calling `visit` for each
// visible character with its index, pen x, line y and width (spacing not
// included) and `lineEnd` before the pen moves to a new line. False when the
// walk stopped because a character did not fit at the start of a line.
template <class Visit, class LineEnd>
bool WalkCharacters(const std::u16string& text, Visit visit, LineEnd lineEnd) {
    const int textLength = static_cast<int>(text.size());
    float x = 0, y = 0;
    int prev = 0;
    for (int i = 0; i < textLength; ++i) {
        int ch = text[static_cast<std::size_t>(i)];
        if (ch == '\n') {
            lineEnd(x);
            x = 0;
            y += BrimText::finalLineHeight;
            prev = 0;
            // Reported after the move, so the newline comes with x at 0 and the y of the line it
            // opens. lineEnd ran first, with the width of the line just finished.
            visit(i, x, y, 0.0f, true);
            continue;
        }
        if (ch < ' ') {
            prev = 0;
            continue;
        }
        if (BrimText::encoding && ch == '[') {
            int o = i;
            if (BrimText::ParseSymbol(text, o)) {
                i = o - 1;
                continue;
            }
        }
        BMSymbol* symbol = BrimText::useSymbols ? BrimText::GetSymbol(text, i, textLength) : nullptr;
        float w;
        int len = 1;
        if (symbol) {
            w = static_cast<float>(symbol->advance()) * BrimText::fontScale;
            len = symbol->length();
            prev = 0;
        } else {
            w = BrimText::GetGlyphWidth(ch, prev);
            if (w == 0) continue;
            prev = ch;
        }
        if (RoundsAbove(x + w + BrimText::finalSpacingX, BrimText::regionWidth)) {
            // Nothing has been visited on this line yet and the previous one is closed, so no
            // lineEnd call is owed.
            if (x == 0) return false;
            lineEnd(x);
            x = 0;
            y += BrimText::finalLineHeight;
        }
        visit(i, x, y, w, false);
        x += w + BrimText::finalSpacingX;
        i += len - 1;
    }
    lineEnd(x);
    return true;
}

}  // namespace

// Gives each character two points at half the line's height, its left and right edges, with
// indices i and i + 1. A position nearest to the right edge therefore resolves to the place after
// the character. At size 20 the points of the first line lie at y = -10.
void BrimText::PrintApproximateCharacterPositions(const std::u16string& input, BetterListVector3& verts,
                                                  BetterList<int>& indices) {
    BrimTextScope scope;
    const std::u16string space(u" ");
    const std::u16string& text = input.empty() ? space : input;
    Prepare(text);
    const float half = static_cast<float>(fontSize) * fontScale * 0.5f;
    int indexOffset = verts.size;
    WalkCharacters(
        text,
        [&](int i, float x, float y, float w, bool newline) {
            if (newline) return;
            verts.Add(Vector3{x, -y - half, 0});
            indices.Add(i);
            verts.Add(Vector3{x + w, -y - half, 0});
            indices.Add(i + 1);
        },
        [&](float x) {
            // One vertex per step, unlike Print's four. The offset moves on even for left-aligned
            // text, so it marks the start of the line being built.
            if (alignment != Alignment::Left && indexOffset < verts.size) Align(verts, indexOffset, x - finalSpacingX, 1);
            indexOffset = verts.size;
        });
}

// Writes each character's box as two corners, lower left and upper right, but only one index.
// Entry i of the vertices thus belongs to entry i / 2 of the indices, which GetExactCharacterIndex
// relies on.
void BrimText::PrintExactCharacterPositions(const std::u16string& input, BetterListVector3& verts,
                                            BetterList<int>& indices) {
    BrimTextScope scope;
    const std::u16string space(u" ");
    const std::u16string& text = input.empty() ? space : input;
    Prepare(text);
    const float fs = static_cast<float>(fontSize) * fontScale;
    int indexOffset = verts.size;
    WalkCharacters(
        text,
        [&](int i, float x, float y, float w, bool newline) {
            if (newline) return;
            verts.Add(Vector3{x, -y - fs, 0});
            verts.Add(Vector3{x + w, -y, 0});
            indices.Add(i);
        },
        [&](float x) {
            if (alignment != Alignment::Left && indexOffset < verts.size) Align(verts, indexOffset, x - finalSpacingX, 2);
            indexOffset = verts.size;
        });
}

int BrimText::GetExactCharacterIndex(const BetterListVector3& verts, const BetterList<int>& indices,
                                     engine::Vector2 pos) {
    for (int i = 0; i + 1 < verts.size && i / 2 < indices.size; i += 2) {
        Vector3 a = verts.buffer[i], b = verts.buffer[i + 1];
        // Edges are inclusive and the first match wins, so a point on a shared edge goes to the
        // earlier character. A point outside every box gives 0, the same as the first character.
        if (pos.x >= a.x && pos.x <= b.x && pos.y >= a.y && pos.y <= b.y) return indices.buffer[i / 2];
    }
    return 0;
}

int BrimText::GetApproximateCharacterIndex(const BetterListVector3& verts, const BetterList<int>& indices,
                                           engine::Vector2 pos) {
    float bestX = 3.4e38f, bestY = 3.4e38f;
    int best = 0;
    for (int i = 0; i < verts.size && i < indices.size; ++i) {
        float dy = std::fabs(pos.y - verts.buffer[i].y);
        // The nearest line decides first and x only chooses within it: a point 2 away in y beats
        // one 5 away, however far off it lies in x. The points of one line share the same y, so
        // the tie test below sees them as equal.
        if (dy > bestY) continue;
        float dx = std::fabs(pos.x - verts.buffer[i].x);
        if (dy < bestY) {
            bestY = dy;
            // A nearer line starts the comparison of x afresh, since the old best belonged to
            // another line.
            bestX = dx;
            best = i;
        } else if (dx < bestX) {
            bestX = dx;
            best = i;
        }
    }
    return indices.size > 0 ? indices.buffer[best] : 0;
}

void BrimText::PrintCaretAndSelection(const std::u16string& input, int start, int end, BetterListVector3* caret,
                                      BetterListVector3* highlight) {
    BrimTextScope scope;
    const std::u16string space(u" ");
    const std::u16string& text = input.empty() ? space : input;
    Prepare(text);
    // Taken before the swap, so in a selection made backwards the caret stays at the end that was
    // being moved.
    int caretPos = end;
    if (start > end) std::swap(start, end);
    const float fs = static_cast<float>(fontSize) * fontScale;
    bool caretSet = false, selecting = false;
    float selStart = 0, selEnd = 0, lineY = 0, lastX = 0, lastY = 0;
    int caretOffset = caret ? caret->size : 0;
    int highlightOffset = highlight ? highlight->size : 0;
    auto quad = [](BetterListVector3* list, float x0, float y0, float x1, float y1) {
        list->Add(Vector3{x0, y0, 0});
        list->Add(Vector3{x0, y1, 0});
        list->Add(Vector3{x1, y1, 0});
        list->Add(Vector3{x1, y0, 0});
    };
    auto closeSelection = [&]() {
        // Uses lineY, which still holds the finished line when lineEnd calls this, because only
        // the next visit updates it. A selection over several lines therefore becomes one quad per
        // line.
        if (selecting && highlight) quad(highlight, selStart, -lineY - fs, selEnd, -lineY);
        selecting = false;
    };
    WalkCharacters(
        text,
        [&](int i, float x, float y, float w, bool newline) {
            if (y != lineY) {
                // The walk moved to a new line.
                lineY = y;
            }
            // The test is "at or before" because characters inside tags are not visited; a caret
            // index in a tag lands on the next visited character. caretSet keeps it to one caret.
            if (caret && !caretSet && caretPos <= i) {
                caretSet = true;
                quad(caret, x - 1, -y - fs, x + 1, -y);
            }
            if (newline) return;
            // The end is exclusive: start 2 and end 4 highlight characters 2 and 3.
            if (highlight && i >= start && i < end) {
                if (!selecting) {
                    selecting = true;
                    selStart = x;
                }
                selEnd = x + w;
            } else {
                closeSelection();
            }
            lastX = x + w + finalSpacingX;
            lastY = y;
        },
        [&](float x) {
            closeSelection();
            if (alignment != Alignment::Left) {
                // Only a line that received a quad is aligned, with four vertices per quad, as in
                // Print. The offsets then move on so that later lines leave these quads alone.
                if (caret && caretOffset < caret->size) Align(*caret, caretOffset, x - finalSpacingX, 4);
                if (highlight && highlightOffset < highlight->size) Align(*highlight, highlightOffset, x - finalSpacingX, 4);
            }
            if (caret) caretOffset = caret->size;
            if (highlight) highlightOffset = highlight->size;
        });
    // A caret index beyond the last visited character is not reached during the walk, so the caret
    // is drawn where the pen stood after the last visible one.
    if (caret && !caretSet) quad(caret, lastX - 1, -lastY - fs, lastX + 1, -lastY);
}

// ------------------------------------------------------------------ UTF-16

std::u16string BrimText::FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0, n = s.size();
    // Includes the bounds check, so a sequence cut off by the end of the input counts as
    // malformed.
    auto cont = [&](std::size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xE0 && cont(i + 1)) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            len = 2;
        } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
            char32_t v = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            // Refuses overlong forms and encoded surrogates. ED A0 80 would be U+D800, so the
            // length stays 1 and each of the three bytes yields its own U+FFFD.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = 3;
            }
        } else if (c >= 0xF0 && c < 0xF5 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            char32_t v = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                         ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                cp = v;
                len = 4;
            }
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits give
            // 0xD83D and lower ten bits 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

std::string BrimText::ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    auto put = [&](char32_t c) { engine::AppendUtf8(out, c); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a high and a low half into one code point and steps over the second. A half
        // without its partner becomes U+FFFD, since UTF-8 has no valid form for it.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            put(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(c);
        }
    }
    return out;
}

}  // namespace wc

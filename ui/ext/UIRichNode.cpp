/*
 * Turns the tags around a piece of rich text into the fields of a text or image node. ApplyTag
 * takes one tag at a time; it first offers the tag to ApplyCommonTag, which handles those both
 * kinds of node share, and otherwise compares it with its own names. Numbers, booleans and colours
 * pass through parsers that return an empty optional for text they can't read, and the field then
 * keeps what it held. Because tags build on one another, a later tag usually overwrites an earlier
 * one, and unknown tags or attributes change nothing.
 */
#include "ui/ext/UIRichNode.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "ui/toolkit/UIHelper.h"

namespace wc {

namespace {

using Atom = MiniHtmlParser::Atom;

bool Is(const std::u16string& s, std::u16string_view lit) { return s == lit; }

// The ASCII text of a value with the surrounding blanks dropped; empty when
// it holds anything else (such a value reads as no number).
std::string Ascii(std::u16string_view s) {
    // The value is narrowed to the range from b up to but not including e: " 12 " gives b = 1 and
    // e = 3. A value of blanks only ends with b == e and comes back empty.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    std::string out;
    out.reserve(e - b);
    for (std::size_t i = b; i < e; ++i) {
        // One character beyond ASCII voids the whole value, so a number is never half read, and
        // the cast below loses nothing.
        if (s[i] > 0x7F) return {};
        out.push_back(static_cast<char>(s[i]));
    }
    return out;
}

// Accepts both cases. The -1 has to be tested before two digits are combined, as it would
// otherwise be added into the value.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

std::string Utf8(const std::u16string& s) { return BrimText::ToUtf8(s); }

// "top", "bottom" or "center"; other words leave the alignment.
void ReadVAlign(const std::u16string& v, UIVAlign& align) {
    if (Is(v, u"top")) align = UIVAlign::UIAlign_AtTop;
    else if (Is(v, u"bottom")) align = UIVAlign::UIAlign_AtBottom;
    else if (Is(v, u"center")) align = UIVAlign::UIAlign_AtCenter;
}

// Every Read helper below ends here: out is written only when parse succeeds, so a bad attribute
// leaves the default or the setting of an outer tag in place.
template <class T, class F>
void Read(const std::u16string& v, T& out, F parse) {
    if (auto r = parse(v)) out = static_cast<T>(*r);
}

void ReadInt(const std::u16string& v, int& out) { Read(v, out, UIRichNode::ParseInt); }
void ReadFloat(const std::u16string& v, float& out) { Read(v, out, UIRichNode::ParseFloat); }
void ReadBool(const std::u16string& v, bool& out) { Read(v, out, UIRichNode::ParseBool); }
void ReadColor(const std::u16string& v, engine::Color& out) { Read(v, out, UIRichNode::GetColorFromString); }

}  // namespace

std::optional<engine::Color> UIRichNode::GetColorFromString(std::u16string_view s) {
    // A wrong length gives a colour, not an absent value, so it does overwrite the field: "#FFF"
    // makes it white, while "#GG0000" leaves it as it was.
    if (s.size() != 7 && s.size() != 9) return engine::Color::white();
    int ch[4] = {0, 0, 0, 255};
    // Takes the digits in pairs after the first character: 7 characters run i from 0 to 2, 9
    // characters from 0 to 3. "#FF8000" gives 255, 128 and 0.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        const int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        ch[i] = hi * 16 + lo;
    }
    // This is 1/255, which maps 128 to about 0.502.
    constexpr float k = 0.003921569f;
    return engine::Color{ch[0] * k, ch[1] * k, ch[2] * k, s.size() == 9 ? ch[3] * k : 1.0f};
}

std::optional<int> UIRichNode::ParseInt(std::u16string_view s) {
    std::string a = Ascii(s);
    const char* b = a.data();
    const char* e = a.data() + a.size();
    // from_chars does not accept a leading plus, so it is stepped over here.
    if (b != e && *b == '+') ++b;
    int v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v);
    // The number must fill the whole text and fit an int: "12px", "1.5", an empty text and
    // 3000000000 all count as absent.
    if (ec != std::errc() || ptr != e || b == e) return std::nullopt;
    return v;
}

std::optional<float> UIRichNode::ParseFloat(std::u16string_view s) {
    std::string a = Ascii(s);
    const char* b = a.data();
    const char* e = a.data() + a.size();
    if (b != e && *b == '+') ++b;
    // from_chars would also read words such as "inf" and "nan", so the first character must be a
    // digit, a point or a minus. "-inf" still gets past this and is stopped by the isfinite test
    // below.
    if (b == e || !(std::isdigit(static_cast<unsigned char>(*b)) || *b == '.' || *b == '-')) return std::nullopt;
    float v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::fixed | std::chars_format::scientific);
    if (ec != std::errc() || ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> UIRichNode::ParseBool(std::u16string_view s) {
    std::string a = Ascii(s);
    // Case is ignored, so "TRUE" works, but "1" and "0" are not booleans here and leave the field
    // alone.
    for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (a == "true") return true;
    if (a == "false") return false;
    return std::nullopt;
}

// The result tells whether the tag was recognised, not whether its values were readable; a true
// makes the callers stop looking at the tag.
bool UIRichNode::ApplyCommonTag(const Atom& atom) {
    const std::u16string& tag = atom.atom_name;
    if (Is(tag, u"event")) {
        for (const auto& a : atom.attr_list) {
            if (Is(a.key, u"id")) ReadInt(a.value, eventID);
            else if (Is(a.key, u"param")) param = Utf8(a.value);
            else if (Is(a.key, u"scroll")) ReadBool(a.value, canScroll);
            else if (Is(a.key, u"scale")) ReadBool(a.value, scale);
        }
        return true;
    }
    if (Is(tag, u"position")) {
        // The tag alone sets the flag, even with no readable x or y; a coordinate that is not
        // given keeps its value, 0 by default. The label then treats its text as placed by the
        // user.
        hasPosition = true;
        for (const auto& a : atom.attr_list) {
            if (Is(a.key, u"x")) {
                if (auto v = ParseInt(a.value)) position.x = static_cast<float>(*v);
            } else if (Is(a.key, u"y")) {
                if (auto v = ParseInt(a.value)) position.y = static_cast<float>(*v);
            }
        }
        return true;
    }
    if (Is(tag, u"depth")) {
        for (const auto& a : atom.attr_list)
            if (Is(a.key, u"value")) {
                ReadInt(a.value, depth);
                // Only the first "value" attribute counts, readable or not; in the other tags a
                // repeated attribute is applied again and the last readable one wins.
                break;
            }
        return true;
    }
    return false;
}

// shadowBefore says that a shadow tag was already applied to this node; only the stroke tag uses
// it.
void UIRichText::ApplyTag(const Atom& atom, bool shadowBefore) {
    if (ApplyCommonTag(atom)) return;
    const std::u16string& tag = atom.atom_name;
    const auto& attrs = atom.attr_list;
    if (Is(tag, u"font")) {
        for (const auto& a : attrs) {
            if (Is(a.key, u"color")) ReadColor(a.value, color);
            else if (Is(a.key, u"size")) {
                // Glyphs are rendered at this size: a size no screen shows
                // (chat may carry any number) counts as absent.
                if (auto v = ParseInt(a.value); v && *v >= 1 && *v <= kMaxFontSize) fontSize = *v;
            }
            else if (Is(a.key, u"name")) dynamicFontName = Utf8(a.value);
            else if (Is(a.key, u"bitmap")) {
                bitmapFontName = Utf8(a.value);
                // When only dynamic fonts are used, the label measures with dynamicFontName alone,
                // so the bitmap name has to be stored there too. If the tag has both "name" and
                // "bitmap", the one written last wins.
                if (UIHelper::OnlyUseDynamicFont) dynamicFontName = bitmapFontName;
            } else if (Is(a.key, u"shaderBold")) ReadBool(a.value, useShaderBold);
            else if (Is(a.key, u"align")) ReadVAlign(a.value, align);
        }
    } else if (Is(tag, u"gradient")) {
        useGradient = true;
        for (const auto& a : attrs) {
            if (Is(a.key, u"top")) ReadColor(a.value, topColor);
            else if (Is(a.key, u"bottom")) ReadColor(a.value, bottomColor);
        }
    } else if (Is(tag, u"tweencolor")) {
        tweenColor = true;
        // Emptied first so that an inner tag replaces the colours of an outer one and does not add
        // to them.
        tweenColorList.clear();
        for (const auto& a : attrs) {
            if (Is(a.key, u"druation")) ReadFloat(a.value, tweenColorDuration);
            else if (Is(a.key, u"type")) ReadInt(a.value, tweenColorType);
            else if (Is(a.key, u"color")) {
                if (auto c = GetColorFromString(a.value)) tweenColorList.push_back(*c);
            }
        }
        // A colour tween needs two ends. With fewer readable colours it is switched off, even if
        // an outer tag had switched it on.
        if (tweenColorList.size() < 2) tweenColor = false;
    } else if (Is(tag, u"tweenletter")) {
        tweenLetters = true;
        for (const auto& a : attrs) {
            const auto& k = a.key;
            const auto& v = a.value;
            if (Is(k, u"druation")) ReadFloat(v, tweenLettersDuration);
            else if (Is(k, u"type")) ReadInt(v, tweenLettersType);
            else if (Is(k, u"style")) {
                // Starts from the current style, so an unreadable value casts back to the same
                // one; the range test keeps other numbers, such as 7, out of the enum.
                int s = static_cast<int>(tweenLettersSl);
                ReadInt(v, s);
                if (s >= 0 && s <= 3) tweenLettersSl = static_cast<UITweener::Style>(s);
            } else if (Is(k, u"method")) ReadInt(v, tweenLettersAlo);
            else if (Is(k, u"overlap")) ReadFloat(v, tweenLettersOverlap);
            else if (Is(k, u"randomness")) {
                // Read as a number, not as a boolean: "2" switches it on, "0" off, and "true" is
                // ignored.
                if (auto r = ParseInt(v)) tweenLettersRandomDurations = *r != 0;
            } else if (Is(k, u"randomx")) ReadFloat(v, tweenLettersRandomness.x);
            else if (Is(k, u"randomy")) ReadFloat(v, tweenLettersRandomness.y);
            else if (Is(k, u"rangex")) ReadFloat(v, tweenLettersOffsetRange.x);
            else if (Is(k, u"rangey")) ReadFloat(v, tweenLettersOffsetRange.y);
            else if (Is(k, u"posx")) ReadFloat(v, tweenLettersPos.x);
            else if (Is(k, u"posy")) ReadFloat(v, tweenLettersPos.y);
            else if (Is(k, u"rotx")) ReadFloat(v, tweenLettersRot.x);
            else if (Is(k, u"roty")) ReadFloat(v, tweenLettersRot.y);
            else if (Is(k, u"rotz")) ReadFloat(v, tweenLettersRot.z);
            else if (Is(k, u"scalex")) ReadFloat(v, tweenLettersScale.x);
            else if (Is(k, u"scaley")) ReadFloat(v, tweenLettersScale.y);
            else if (Is(k, u"scalez")) ReadFloat(v, tweenLettersScale.z);
            else if (Is(k, u"alpha")) ReadFloat(v, tweenLettersAlpha);
        }
    } else if (Is(tag, u"i")) {
        // Italic adds 2 and the bold tag below adds 1, each at most once, so both tags in either
        // order give 3 and a repeated tag changes nothing.
        fontStyle = fontStyle == 0 ? 2 : fontStyle == 1 ? 3 : fontStyle;
    } else if (Is(tag, u"b")) {
        fontStyle = fontStyle == 0 ? 1 : fontStyle == 2 ? 3 : fontStyle;
    } else if (Is(tag, u"u")) {
        underLine = true;
    } else if (Is(tag, u"s")) {
        // Sets only this flag; the "stroke" tag further down is a different one and changes
        // effectStyle.
        stroke = true;
    } else if (Is(tag, u"shadow")) {
        // Here "size" sets underlaySize and "stroke" sets effectSize, while in the stroke tag
        // "size" sets effectSize. Both tags write effectColor, so the later one decides the
        // colour.
        effectStyle = LabelEffect::OutlineAndShadow;
        for (const auto& a : attrs) {
            if (Is(a.key, u"color")) ReadColor(a.value, effectColor);
            else if (Is(a.key, u"size")) ReadFloat(a.value, underlaySize);
            else if (Is(a.key, u"stroke")) ReadFloat(a.value, effectSize);
            else if (Is(a.key, u"offsetx")) ReadFloat(a.value, offsetX);
            else if (Is(a.key, u"offsety")) ReadFloat(a.value, offsetY);
        }
    } else if (Is(tag, u"stroke")) {
        // A stroke inside a shadow must not remove the shadow, hence the combined style. A
        // readable "type" below replaces this choice.
        effectStyle = shadowBefore ? LabelEffect::OutlineAndShadow : LabelEffect::Outline;
        for (const auto& a : attrs) {
            if (Is(a.key, u"color")) ReadColor(a.value, effectColor);
            else if (Is(a.key, u"size")) ReadFloat(a.value, effectSize);
            else if (Is(a.key, u"type")) {
                // Types up to 7 give Outline, 8 to 15 Outline8, 16 to 31 Outline16, and 32 or more
                // Outline32.
                if (auto t = ParseInt(a.value))
                    effectStyle = *t < 8    ? LabelEffect::Outline
                                  : *t < 16 ? LabelEffect::Outline8
                                  : *t < 32 ? LabelEffect::Outline16
                                            : LabelEffect::Outline32;
            }
        }
    } else if (Is(tag, u"bg")) {
        for (const auto& a : attrs) {
            if (Is(a.key, u"atlas")) bgAtlas = Utf8(a.value);
            else if (Is(a.key, u"sprite")) bgSprite = Utf8(a.value);
            else if (Is(a.key, u"width")) ReadInt(a.value, bgWidth);
            else if (Is(a.key, u"height")) ReadInt(a.value, bgHeight);
        }
    }
}

std::shared_ptr<UIRichText> UIRichText::Clone() const {
    auto c = std::make_shared<UIRichText>(*this);
    // MeasureBitmap gives the copy another text straight away, and the old widths would not match
    // its characters. The other fields, depth and richLabel included, are copied as they stand.
    c->textSizeList.clear();
    c->measured = false;
    c->width = 0;
    return c;
}

void UIRichImage::ApplyTag(const Atom& atom) {
    if (ApplyCommonTag(atom)) return;
    if (!Is(atom.atom_name, u"sprite")) return;
    // "sprite" may be repeated: each one appends a frame in the order written. Width and height
    // left at 0 are filled in from the atlas by the label later.
    for (const auto& a : atom.attr_list) {
        const auto& k = a.key;
        const auto& v = a.value;
        if (Is(k, u"height")) ReadInt(v, height);
        else if (Is(k, u"width")) ReadInt(v, width);
        else if (Is(k, u"atlas")) atlasName = Utf8(v);
        else if (Is(k, u"sprite")) spriteList.push_back(Utf8(v));
        else if (Is(k, u"interval")) ReadFloat(v, interval);
        else if (Is(k, u"align")) ReadVAlign(v, align);
        else if (Is(k, u"type")) {
            if (Is(v, u"simple")) fillType = UIBasicSprite::Type::Simple;
            else if (Is(v, u"sliced")) fillType = UIBasicSprite::Type::Sliced;
            else if (Is(v, u"tiled")) fillType = UIBasicSprite::Type::Tiled;
            else if (Is(v, u"filled")) fillType = UIBasicSprite::Type::Filled;
        } else if (Is(k, u"ignoreBatch")) ReadBool(v, ignoreBatch);
        else if (Is(k, u"isgray")) ReadBool(v, isgray);
    }
}

}  // namespace wc

#pragma once
// The nodes a rich-text label builds from its markup: runs of text with
// their fonts and effects, inline images (one sprite or a frame
// animation) and forced line breaks; and the value forms of the markup's
// attributes. A value that does not read as its form counts as absent: the
// attribute is ignored.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MathColor.h"
#include "engine/render/Math.h"
#include "ui/ext/MiniHtmlParser.h"
#include "ui/toolkit/BrimText.h"
#include "ui/toolkit/Tween.h"
#include "ui/toolkit/UIBasicSprite.h"
#include "ui/toolkit/UITweener.h"

namespace wc {

class UIRichlabel;

// Horizontal alignment of a rich label's lines.
enum class UIHAlign { UIAlign_AtDefault = -1, UIAlign_AtCenter = 0, UIAlign_AtLeft = 1, UIAlign_AtRight = 2 };
// Vertical alignment of a node inside its line.
enum class UIVAlign { UIAlign_AtDefault = -1, UIAlign_AtCenter = 0, UIAlign_AtTop = 1, UIAlign_AtBottom = 2 };

class UIRichNode {
public:
    enum class UIRichType { RichTypeNull = 0, RichTypeText, RichTypeImage, RichTypeNewLine, RichTypeButton };

    int width = 0;
    int height = 0;
    UIRichType richType = UIRichType::RichTypeNull;
    UIRichlabel* richLabel = nullptr;
    UIVAlign align = UIVAlign::UIAlign_AtTop;
    int eventID = -1;
    bool canScroll = false;
    bool scale = false;
    std::string param;
    bool hasPosition = false;
    engine::Vector3 position{};
    int depth = -1;

    virtual ~UIRichNode() = default;

    // "#RRGGBB" or "#RRGGBBAA" (the first character is not looked at); any
    // other length is white; a non-hexadecimal digit makes it absent.
    static std::optional<engine::Color> GetColorFromString(std::u16string_view s);
    static std::optional<int> ParseInt(std::u16string_view s);
    static std::optional<float> ParseFloat(std::u16string_view s);
    static std::optional<bool> ParseBool(std::u16string_view s);

protected:
    // The "event", "position" and "depth" tags shared by text and images;
    // false when the tag is none of them.
    bool ApplyCommonTag(const MiniHtmlParser::Atom& atom);
};

class UIRichText : public UIRichNode {
public:
    UIRichText() { richType = UIRichType::RichTypeText; }

    int fontStyle = 0;  // normal 0, bold 1, italic 2, bold and italic 3
    std::u16string text;
    engine::Color effectColor{0.5f, 0.5f, 0.5f, 1};
    engine::Color color = engine::Color::white();
    LabelEffect effectStyle = LabelEffect::None;
    static constexpr int kMaxFontSize = 512;
    int fontSize = 18;
    std::string dynamicFontName;
    std::string bitmapFontName;
    float effectSize = 6;
    float underlaySize = 1;
    float offsetX = 0, offsetY = 0;
    bool stroke = false;
    bool underLine = false;
    std::vector<float> textSizeList;  // measured: one advance per UTF-16 unit
    bool measured = false;
    std::string bgAtlas, bgSprite;
    int bgWidth = -1, bgHeight = -1;
    bool useBitmap = false;
    bool useShaderBold = false;
    bool useGradient = false;
    engine::Color topColor = engine::Color::white();
    engine::Color bottomColor = engine::Color::white();
    bool tweenColor = false;
    float tweenColorDuration = 1;
    int tweenColorType = 0;
    std::vector<engine::Color> tweenColorList;
    bool tweenLetters = false;
    float tweenLettersDuration = 1;
    int tweenLettersType = 0;
    UITweener::Style tweenLettersSl = UITweener::Style::PingPong;
    int tweenLettersAlo = 2;
    float tweenLettersOverlap = 0.5f;
    bool tweenLettersRandomDurations = false;
    engine::Vector2 tweenLettersRandomness{0.25f, 0.75f};
    engine::Vector2 tweenLettersOffsetRange{0, 0};
    engine::Vector3 tweenLettersPos{}, tweenLettersRot{}, tweenLettersScale{};
    float tweenLettersAlpha = 1;

    // Applies one tag of the segment's stack (outer tags first).
    void ApplyTag(const MiniHtmlParser::Atom& atom, bool shadowBefore);
    // Every attribute but the measured widths.
    std::shared_ptr<UIRichText> Clone() const;
};

class UIRichImage : public UIRichNode {
public:
    UIRichImage() {
        richType = UIRichType::RichTypeImage;
        align = UIVAlign::UIAlign_AtCenter;
    }

    std::string atlasName;
    std::vector<std::string> spriteList;
    float interval = 0.333f;
    UIBasicSprite::Type fillType = UIBasicSprite::Type::Simple;
    int playStyle = 1;  // carried only: frame animations always loop
    bool ignoreBatch = false;
    bool isgray = false;

    void ApplyTag(const MiniHtmlParser::Atom& atom);
};

class UIRichNewLine : public UIRichNode {
public:
    UIRichNewLine() { richType = UIRichType::RichTypeNewLine; }
};

}  // namespace wc

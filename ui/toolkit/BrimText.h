#pragma once
// The static text engine behind every text widget. A caller writes the
// settings (font, size, rectangle, alignment, colours, effect state), calls
// Update, then one operation: wrap, measure, print into vertex streams, or
// place carets and find characters. Text is UTF-16 code units; indices
// count code units. A surrogate code unit is a character without a glyph.
//
// All state is static and the operations do not nest: main thread only.
#include <cstdint>
#include <string>

#include "engine/core/MathColor.h"
#include "engine/render/Material.h"
#include "engine/render/Math.h"
#include "engine/text/DynamicFont.h"
#include "ui/toolkit/BetterList.h"

namespace engine {
class CameraComponent;
}

namespace wc {

class UIFont;
class BMSymbol;
struct SDFFontAsset;

// The effect styles of a label (also the text engine's effect state).
enum class LabelEffect { None = 0, Shadow, Outline, Outline8, Outline16, Outline32, OutlineAndShadow };

class BrimText {
public:
    enum class Alignment { Automatic = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };
    enum class SymbolStyle { None = 0, Normal = 1, Colored = 2 };

    struct GlyphInfo {
        engine::Vector2 v0, v1;
        engine::Vector2 u0, u1, u2, u3;
        float advance = 0;
        int channel = 0;
        int fontChannel = 0;
        engine::Vector2 uv0, uv1, uv2, uv3;
    };

    // Settings.
    static inline UIFont* bitmapFont = nullptr;
    static inline engine::DynamicFont* dynamicFont = nullptr;
    static inline int fontSize = 16;
    static inline float fontScale = 1;
    static inline float pixelDensity = 1;
    static inline engine::FontStyle fontStyle = engine::FontStyle::Normal;
    static inline Alignment alignment = Alignment::Left;
    static inline engine::Color tint = engine::Color::white();
    static inline int rectWidth = 1000000;
    static inline int rectHeight = 1000000;
    static inline int regionWidth = 1000000;
    static inline int regionHeight = 1000000;
    static inline int maxLines = 0;
    static inline bool boldUseShader = false;
    static inline bool gradient = false;
    static inline engine::Color gradientBottom = engine::Color::white();
    static inline engine::Color gradientTop = engine::Color::white();
    static inline bool encoding = false;
    static inline float spacingX = 0;
    static inline float spacingY = 0;
    static inline bool premultiply = false;
    static inline SymbolStyle symbolStyle = SymbolStyle::None;
    static inline float currentLabelLossyScale = 1;
    static inline engine::Vector4 effectArgs{0, 0, 0, 0};
    static inline LabelEffect effectStyle = LabelEffect::None;
    static inline engine::Color effectColor = engine::Color::black();
    static inline float lblFontSize = 16;
    static inline engine::Material* curSDFMat = nullptr;

    // Derived by Update.
    static inline int finalSize = 0;
    static inline float finalSpacingX = 0;
    static inline float finalLineHeight = 0;
    static inline float baseline = 0;
    static inline bool useSymbols = false;

    // The measuring character and string (the configuration may replace them).
    static inline char16_t standardChar = u')';
    static inline std::u16string standardString = u")_-";

    static inline bool isPrintingBoldChar = false;

    static void Update() { Update(true); }
    static void Update(bool request);
    static void Prepare(const std::u16string& text);
    static BMSymbol* GetSymbol(const std::u16string& text, int index, int textLength);
    static float GetGlyphWidth(int ch, int prev);
    static GlyphInfo* GetGlyph(int ch, int prev);

    static bool ParseSymbol(const std::u16string& text, int& index);
    static bool ParseSymbol(const std::u16string& text, int& index, BetterList<engine::Color>* colors, bool premultiply,
                            int& sub, bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor);
    static std::u16string StripSymbols(const std::u16string& text);

    static bool IsHex(char16_t ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    }
    static bool IsSpace(int ch) { return ch == 0x20 || ch == 0x200A || ch == 0x2009 || ch == 0x200B; }
    static engine::Color ParseColor(const std::u16string& text, int offset) { return ParseColor24(text, offset); }
    static engine::Color ParseColor24(const std::u16string& text, int offset);
    static engine::Color ParseColor32(const std::u16string& text, int offset);
    static std::u16string EncodeColor(engine::Color c) { return EncodeColor24(c); }
    static std::u16string EncodeColor24(engine::Color c);
    static std::u16string EncodeColor32(engine::Color c);

    static bool WrapText(const std::u16string& text, std::u16string& finalText) {
        return WrapText(text, finalText, false, false);
    }
    static bool WrapText(const std::u16string& text, std::u16string& finalText, bool wrapLineColors) {
        return WrapText(text, finalText, false, wrapLineColors);
    }
    static bool WrapText(const std::u16string& text, std::u16string& finalText, bool keepCharCount,
                         bool wrapLineColors);
    static void EndLine(std::u16string& s);
    static void ReplaceSpaceWithNewline(std::u16string& s);

    static engine::Vector2 CalculatePrintedSize(const std::u16string& text);
    static int CalculateOffsetToFit(const std::u16string& text);

    static void Print(const std::u16string& text, BetterListVector3& verts, BetterListVector2& uvs,
                      BetterListColor32& cols, BetterListVector2* uv2s = nullptr, BetterListVector4* uv3s = nullptr,
                      BetterListVector3* normals = nullptr);
    static void Align(BetterListVector3& verts, int indexOffset, float printedWidth, int elements = 4);

    static void PrintApproximateCharacterPositions(const std::u16string& text, BetterListVector3& verts,
                                                   BetterList<int>& indices);
    static void PrintExactCharacterPositions(const std::u16string& text, BetterListVector3& verts,
                                             BetterList<int>& indices);
    static int GetApproximateCharacterIndex(const BetterListVector3& verts, const BetterList<int>& indices,
                                            engine::Vector2 pos);
    static int GetExactCharacterIndex(const BetterListVector3& verts, const BetterList<int>& indices,
                                      engine::Vector2 pos);
    static void PrintCaretAndSelection(const std::u16string& text, int start, int end, BetterListVector3* caret,
                                       BetterListVector3* highlight);

    // A colour as bytes: each channel clamped to 0..1, times 255, rounded
    // half to even.
    static engine::Color32 ToColor32(engine::Color c);

    static void ResetBitmapFont() {
        bitmapFont = nullptr;
        currentLabelLossyScale = 1;
    }
    // Every setting back to its start-up value (tests; the measuring
    // character and string are kept).
    static void ResetSettings();

    // Converts between the toolkit's UTF-16 and UTF-8 (bindings, logs). An
    // unpaired surrogate is kept as a code unit going in and written as
    // U+FFFD going out; malformed UTF-8 becomes U+FFFD.
    static std::u16string FromUtf8(std::string_view s);
    static std::string ToUtf8(const std::u16string& s);

private:
    static GlyphInfo glyph;
    static BetterList<engine::Color> mColors;
    static BetterList<float> mSizes;
    static inline float mAlpha = 1;
    static inline int nesting_ = 0;
    friend struct BrimTextScope;
    static bool UiCameraIsOrthographic();
    // The distance-field table of `bitmapFont` (null for other fonts), read
    // again whenever the font changes and at every operation and Update.
    static inline const SDFFontAsset* sdf_ = nullptr;
    static inline const UIFont* sdfFor_ = nullptr;
    static void RefreshFont();
    static const SDFFontAsset* SdfTable() {
        if (bitmapFont != sdfFor_) RefreshFont();
        return sdf_;
    }
};

}  // namespace wc

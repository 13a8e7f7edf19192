#pragma once
// A FreeType font whose glyphs are rendered on request into one atlas (an
// Alpha8 texture) shared by every size and style. The atlas starts small
// and grows when a request does not fit; growing repacks every glyph, so
// texture coordinates handed out before are stale: the rebuild listeners
// hear of it and refill their meshes. Bold and italic are made from the
// regular outlines (emboldened, sheared) when the face has no such style.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/render/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Font;

enum class FontStyle : std::uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// One glyph at one size and style, in pixels: the pen advance and the
// glyph's box around the pen position on the baseline (y up), and where the
// box lies in the atlas.
struct CharacterInfo {
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    float advance = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    Vector2 uvBottomLeft, uvTopRight;
};

struct LineMetrics {
    float ascent = 0;      // above the baseline
    float descent = 0;     // below it (negative)
    float lineHeight = 0;  // baseline to baseline
};

class DynamicFont {
public:
    ~DynamicFont();
    DynamicFont(const DynamicFont&) = delete;
    DynamicFont& operator=(const DynamicFont&) = delete;

    // Null with `error` naming the file when it cannot be read or is not a font.
    static std::shared_ptr<DynamicFont> FromFile(const std::string& path, std::string& error);
    static std::shared_ptr<DynamicFont> FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                                  std::string& error);
    static std::shared_ptr<DynamicFont> FromAsset(const Font& font, std::string& error);
    // The font drawn with when another cannot be had (DejaVu Sans from the
    // system's font folder); null when even that is missing.
    static std::shared_ptr<DynamicFont> Fallback();
    // FromFile, else the fallback font with one error line naming the file.
    static std::shared_ptr<DynamicFont> LoadOrFallback(const std::string& path);

    const std::string& name() const { return name_; }
    // Renders what is missing of `text` (UTF-8) at the size and style.
    // False when the atlas cannot hold them even at its largest.
    bool RequestCharactersInTexture(std::string_view text, int size, FontStyle style = FontStyle::Normal);
    // The glyph when it has been requested (and the atlas not rebuilt without it).
    bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style = FontStyle::Normal) const;
    bool HasCharacter(char32_t ch) const;
    // Pixels to add to the advance between the two characters.
    float GetKerning(char32_t left, char32_t right, int size) const;
    LineMetrics GetLineMetrics(int size) const;

    const std::shared_ptr<Texture2D>& texture() const { return atlas_; }
    // Called after the atlas was rebuilt (grown and repacked).
    std::uint64_t AddRebuildListener(std::function<void(DynamicFont&)> listener);
    void RemoveRebuildListener(std::uint64_t id);
    int rebuildCount() const { return rebuilds_; }

    static constexpr int kInitialAtlasSide = 256;
    static constexpr int kMaxAtlasSide = 4096;

private:
    struct Impl;
    explicit DynamicFont(std::unique_ptr<Impl> impl, std::string name);
    struct Glyph {
        CharacterInfo info;
        int x = 0, y = 0, w = 0, h = 0;   // atlas rectangle (row 0 at the top)
        std::vector<std::uint8_t> pixels;  // kept for repacking
    };
    using Key = std::tuple<char32_t, int, int>;
    bool Render(char32_t ch, int size, FontStyle style, Glyph& out);
    bool Place(Glyph& g);
    bool Repack(int side);
    void Blit(const Glyph& g);
    void SetUv(Glyph& g);

    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::map<Key, Glyph> glyphs_;
    std::shared_ptr<Texture2D> atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int rebuilds_ = 0;
    std::uint64_t nextListener_ = 1;
    std::map<std::uint64_t, std::function<void(DynamicFont&)>> listeners_;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine

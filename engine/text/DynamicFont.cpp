/*
 * Renders glyphs with FreeType on request and packs them into one square alpha texture, cached by
 * character, size and style. RequestCharactersInTexture drives the work: each new glyph is
 * rendered, placed on a shelf and copied into the atlas. When the atlas is full it doubles its
 * side, all cached glyphs are placed again and the rebuild listeners are told, since texture
 * coordinates read before are then stale. GetCharacterInfo only reads the cache, so characters
 * must be requested first. Rendering, kerning and line metrics share one face, so each sets the
 * pixel size before using it.
 */
#include "engine/text/DynamicFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/assets/Font.h"
#include "engine/core/Debug.h"

namespace engine {

namespace {
// Empty pixels on every side of a glyph, so that filtered sampling at its edge does not pick up a
// neighbour. A glyph 10 wide takes 12 columns.
constexpr int kPadding = 1;
constexpr const char* kFallbackPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

// Owns the FreeType objects. The destructor body releases the face before the library, and the
// bytes, being a member, go only after both. The bytes must not be changed or reallocated while
// the face is open.
struct DynamicFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> bytes;  // FreeType reads the face from here
    int currentSize = 0;
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    void SetSize(int size) {
        if (size == currentSize) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        currentSize = size;
    }
};

// Appends one code point as one to four bytes, six bits in each byte after the first. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes strictly: a stray, truncated, overlong, surrogate or too large sequence gives U+FFFD and
// skips only its first byte, so decoding picks up again at the next valid lead byte. The bytes C0
// 80 therefore give two U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (c < 0x80) extra = 0, cp = c;
        else if ((c >> 5) == 6) extra = 1, cp = c & 0x1Fu;
        else if ((c >> 4) == 14) extra = 2, cp = c & 0x0Fu;
        else if ((c >> 3) == 30) extra = 3, cp = c & 0x07u;
        else extra = -1, cp = 0;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // The order matters: extra is -1 for a bad lead byte, and testing ok first keeps it from
        // indexing kLeast.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < kLeast[extra]) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

DynamicFont::DynamicFont(std::unique_ptr<Impl> impl, std::string name)
    : impl_(std::move(impl)), name_(std::move(name)) {
    atlas_ = std::make_shared<Texture2D>(kInitialAtlasSide, kInitialAtlasSide, TextureFormat::Alpha8);
    atlas_->set_name("Font Texture " + name_);
}

DynamicFont::~DynamicFont() = default;

std::shared_ptr<DynamicFont> DynamicFont::FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                                    std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        error = "the glyph renderer cannot start";
        return nullptr;
    }
    // The bytes move to their final place before the face is opened on them. Passing impl on later
    // moves only the pointer, so their address stays the same. On an early return ~Impl releases
    // what was opened.
    impl->bytes = std::move(bytes);
    if (impl->bytes.empty() ||
        FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                           &impl->face) != 0 ||
        !FT_IS_SCALABLE(impl->face)) {
        error = "font " + name + " is not a font file FreeType can read";
        return nullptr;
    }
    return std::shared_ptr<DynamicFont>(new DynamicFont(std::move(impl), std::move(name)));
}

std::shared_ptr<DynamicFont> DynamicFont::FromFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "font " + path + " cannot be read";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), path, error);
}

std::shared_ptr<DynamicFont> DynamicFont::FromAsset(const Font& font, std::string& error) {
    return FromBytes(font.data(), font.name(), error);
}

std::shared_ptr<DynamicFont> DynamicFont::Fallback() {
    // Loaded once, at the first call. A failure is kept as well: later calls return null without
    // trying or logging again.
    static std::shared_ptr<DynamicFont> fallback = [] {
        std::string error;
        auto f = FromFile(kFallbackPath, error);
        if (!f) Debug::LogError("the fallback font is missing: " + error);
        return f;
    }();
    return fallback;
}

std::shared_ptr<DynamicFont> DynamicFont::LoadOrFallback(const std::string& path) {
    std::string error;
    if (auto f = FromFile(path, error)) return f;
    Debug::LogError(error + "; using the fallback font");
    return Fallback();
}

bool DynamicFont::HasCharacter(char32_t ch) const { return FT_Get_Char_Index(impl_->face, ch) != 0; }

bool DynamicFont::Render(char32_t ch, int size, FontStyle style, Glyph& g) {
    FT_Face face = impl_->face;
    impl_->SetSize(size);
    // Index 0 is the font's missing-glyph shape, so an unsupported character is still rendered, as
    // that shape; HasCharacter tells the two apart.
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // Embedded bitmaps are refused so that there is an outline to embolden or slant, and without
    // hinting the advance is not rounded to whole pixels.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advanceExtra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) {
            // About a 24th of the size, the usual synthetic weight.
            FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
            FT_Outline_Embolden(&slot->outline, strength);
            advanceExtra = strength;
        }
        if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += 0.2126 y (12 degrees)
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    g.info.index = ch;
    g.info.size = size;
    g.info.style = style;
    g.info.advance = static_cast<float>(slot->advance.x + advanceExtra) / 64.0f;
    g.w = static_cast<int>(bm.width);
    g.h = static_cast<int>(bm.rows);
    // Bounds are in pixels from the pen position on the baseline, y upwards: a top of 9 with 12
    // rows gives maxY 9 and minY -3.
    g.info.minX = slot->bitmap_left;
    g.info.maxX = slot->bitmap_left + g.w;
    g.info.maxY = slot->bitmap_top;
    g.info.minY = slot->bitmap_top - g.h;
    // Rows are copied one by one because the bitmap's pitch may differ from its width. A space has
    // no pixels but is still cached for its advance.
    g.pixels.assign(static_cast<std::size_t>(g.w) * g.h, 0);
    for (int y = 0; y < g.h; ++y)
        std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, g.w,
                    g.pixels.begin() + static_cast<std::ptrdiff_t>(y) * g.w);
    return true;
}

// Fills shelves from left to right, each as high as its tallest glyph. With a side of 256 and the
// pen at 250, a padded width of 12 would reach 262, so a new shelf starts below. Returns false
// when the glyph does not fit; the caller then enlarges the atlas.
bool DynamicFont::Place(Glyph& g) {
    int side = atlas_->width();
    int w = g.w + kPadding * 2, h = g.h + kPadding * 2;
    if (w > side || h > side) return false;
    if (shelfX_ + w > side) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h > atlas_->height()) return false;
    g.x = shelfX_ + kPadding;
    g.y = shelfY_ + kPadding;
    shelfX_ += w;
    shelfH_ = std::max(shelfH_, h);
    SetUv(g);
    return true;
}

void DynamicFont::SetUv(Glyph& g) {
    // Texture coordinates have v = 0 at the bottom; the atlas's row 0 is its top.
    float s = static_cast<float>(atlas_->width()), t = static_cast<float>(atlas_->height());
    // In an atlas of side 256, a glyph at y 1 with 12 rows has v from 1 - 13/256 = 0.949 up to 1 -
    // 1/256 = 0.996.
    g.info.uvBottomLeft = {static_cast<float>(g.x) / s, 1.0f - static_cast<float>(g.y + g.h) / t};
    g.info.uvTopRight = {static_cast<float>(g.x + g.w) / s, 1.0f - static_cast<float>(g.y) / t};
}

// Writes into the texture's own pixel bytes, one per pixel, so the glyph must have been placed in
// the current atlas. RequestCharactersInTexture calls Apply once after all copies.
void DynamicFont::Blit(const Glyph& g) {
    auto& raw = const_cast<std::vector<std::uint8_t>&>(atlas_->GetRawTextureData());
    int side = atlas_->width();
    for (int y = 0; y < g.h; ++y)
        std::copy_n(g.pixels.begin() + static_cast<std::ptrdiff_t>(y) * g.w, g.w,
                    raw.begin() + static_cast<std::ptrdiff_t>(g.y + y) * side + g.x);
}

// Starts an atlas of the new side and places all cached glyphs afresh, which changes their
// positions and texture coordinates. They are copied from the pixels kept in each Glyph, so
// nothing is rendered again.
bool DynamicFont::Repack(int side) {
    atlas_->Reinitialize(side, side, TextureFormat::Alpha8);
    shelfX_ = shelfY_ = shelfH_ = 0;
    // Tallest first packs shelves tighter.
    std::vector<Glyph*> order;
    for (auto& [k, g] : glyphs_) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->h > b->h; });
    for (Glyph* g : order) {
        if (!Place(*g)) return false;
        Blit(*g);
    }
    return true;
}

bool DynamicFont::RequestCharactersInTexture(std::string_view text, int size, FontStyle style) {
    if (size <= 0 || size > 1024) return false;
    std::vector<Key> added;
    bool grew = false, ok = true;
    for (char32_t ch : DecodeUtf8(text)) {
        Key key{ch, size, static_cast<int>(style)};
        // Also covers a character repeated in the text, since each glyph is stored before the next
        // one is looked up.
        if (glyphs_.count(key)) continue;
        Glyph g;
        // A character that cannot be rendered is left out without making the result false; only
        // lack of room does that.
        if (!Render(ch, size, style, g)) continue;
        // The new glyph is not in the cache yet, so Repack leaves it out and it is tried again
        // after each growth, which may take several doublings.
        while (!Place(g)) {
            int side = atlas_->width() * 2;
            if (side > kMaxAtlasSide) {
                ok = false;
                break;
            }
            if (!Repack(side)) {
                ok = false;
                break;
            }
            grew = true;
        }
        if (!ok) break;
        Blit(g);
        glyphs_.emplace(key, std::move(g));
    }
    atlas_->Apply(false);
    if (grew) {
        ++rebuilds_;
        // Listeners run after the whole text is handled, so they can read final coordinates
        // through GetCharacterInfo. The copy lets them add or remove listeners meanwhile.
        auto listeners = listeners_;
        for (auto& [id, l] : listeners) l(*this);
    }
    return ok;
}

bool DynamicFont::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
    auto it = glyphs_.find(Key{ch, size, static_cast<int>(style)});
    if (it == glyphs_.end()) return false;
    info = it->second.info;
    return true;
}

// The pixels to add to the advance between the two characters, usually negative; 0 when the face
// has no kerning data or the lookup fails.
float DynamicFont::GetKerning(char32_t left, char32_t right, int size) const {
    FT_Face face = impl_->face;
    if (!FT_HAS_KERNING(face)) return 0;
    impl_->SetSize(size);
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_UNFITTED,
                       &k) != 0)
        return 0;
    return static_cast<float>(k.x) / 64.0f;
}

LineMetrics DynamicFont::GetLineMetrics(int size) const {
    impl_->SetSize(size);
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    // FreeType gives 64ths of a pixel. The descender is normally negative, below the baseline, and
    // the height is the distance between baselines.
    return {static_cast<float>(m.ascender) / 64.0f, static_cast<float>(m.descender) / 64.0f,
            static_cast<float>(m.height) / 64.0f};
}

std::uint64_t DynamicFont::AddRebuildListener(std::function<void(DynamicFont&)> listener) {
    // Ids are not reused, so removing an old id again cannot take away a later listener.
    std::uint64_t id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void DynamicFont::RemoveRebuildListener(std::uint64_t id) { listeners_.erase(id); }

}  // namespace engine

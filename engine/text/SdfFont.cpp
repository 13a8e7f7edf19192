/*
 * Builds, stores and reloads distance-field fonts. MakeSdfFont renders outlines through FreeType
 * and packs them into a square atlas, WriteSdfFont turns the result into bytes closed by a
 * checksum, and ReadSdfFont checks such bytes and rebuilds the font. Making and reading both fill
 * a local SdfFont and move it to the caller as the last step, so a failure leaves `out` as it was.
 * The lookups scale the stored metrics from emSize to the requested size.
 */
#include "engine/text/SdfFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Checked before the tables are walked, so a header cannot demand endless work. Two sides of 8192
// limit the unpacked atlas to 64 MiB; MakeSdfFont stops growing at the same side.
constexpr std::uint32_t kMaxGlyphs = 1u << 16;
constexpr std::uint32_t kMaxKerning = 1u << 20;
constexpr std::uint32_t kMaxSide = 8192;

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Stores the bit pattern, not a converted number: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void PutF(std::vector<std::uint8_t>& b, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
void PutI16(std::vector<std::uint8_t>& b, int v) {
    auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    b.push_back(static_cast<std::uint8_t>(u));
    b.push_back(static_cast<std::uint8_t>(u >> 8));
}

// Failure is sticky: after one short read every later read returns 0 and `at` stays put. Callers
// can therefore read a group of fields and test `ok` once, before using any of them.
struct Reader {
    std::span<const std::uint8_t> b;
    std::size_t at = 0;
    bool ok = true;
    bool Need(std::size_t n) {
        // `at` never passes the end, so the subtraction cannot wrap, whereas `at + n` could for a
        // huge n.
        if (!ok || b.size() - at < n) ok = false;
        return ok;
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[at + static_cast<std::size_t>(i)]) << (8 * i);
        at += 4;
        return v;
    }
    float F() {
        std::uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    int I16() {
        if (!Need(2)) return 0;
        // The cast restores the sign: bytes FE FF give 0xFFFE, which becomes -2.
        auto v = static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
        at += 2;
        return v;
    }
};

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

// Leaves `info` untouched when the glyph is absent. The uv stay valid at every size because only
// the metrics scale. From em 48 to size 24, a minX of -3 becomes -1.5 and rounds away from zero to
// -2, while an advance of 25 stays fractional at 12.5.
bool SdfFont::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size) const {
    auto it = glyphs.find(ch);
    if (it == glyphs.end() || emSize <= 0) return false;
    info = it->second;
    float k = static_cast<float>(size) / static_cast<float>(emSize);
    info.size = size;
    info.advance *= k;
    info.minX = static_cast<int>(std::lround(info.minX * k));
    info.maxX = static_cast<int>(std::lround(info.maxX * k));
    info.minY = static_cast<int>(std::lround(info.minY * k));
    info.maxY = static_cast<int>(std::lround(info.maxY * k));
    return true;
}

float SdfFont::GetKerning(char32_t left, char32_t right, int size) const {
    auto it = kerning.find({left, right});
    if (it == kerning.end() || emSize <= 0) return 0;
    return it->second * static_cast<float>(size) / static_cast<float>(emSize);
}

bool LooksLikeSdfFont(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kSdfFontMagic, 4) == 0;
}

// Layout (little-endian): magic, version, em size, spread, ascent, descent,
// line height (f32), atlas width, height, glyph count, kerning count; the
// glyphs (code point, advance f32, minX, maxX, minY, maxY i16, atlas x, y
// u32 of the box's top left); the pairs (left, right, amount f32); the
// atlas as a zlib stream (u32 length first); CRC-32 of all before it.
std::vector<std::uint8_t> WriteSdfFont(const SdfFont& f) {
    std::vector<std::uint8_t> b(kSdfFontMagic, kSdfFontMagic + 4);
    Put32(b, kSdfFontVersion);
    Put32(b, static_cast<std::uint32_t>(f.emSize));
    Put32(b, static_cast<std::uint32_t>(f.spread));
    PutF(b, f.ascent);
    PutF(b, f.descent);
    PutF(b, f.lineHeight);
    // Without an atlas both sides are written as 0, which ReadSdfFont refuses.
    int w = f.atlas ? f.atlas->width() : 0, h = f.atlas ? f.atlas->height() : 0;
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(h));
    Put32(b, static_cast<std::uint32_t>(f.glyphs.size()));
    Put32(b, static_cast<std::uint32_t>(f.kerning.size()));
    // The maps iterate in ascending key order, so the tables do not depend on the order in which
    // glyphs were added.
    for (const auto& [ch, g] : f.glyphs) {
        Put32(b, ch);
        PutF(b, g.advance);
        PutI16(b, g.minX);
        PutI16(b, g.maxX);
        PutI16(b, g.minY);
        PutI16(b, g.maxY);
        // Turns uv back into texels, rounding away the error of the earlier division. The file
        // counts rows from the top while uv run upwards: in a 256 atlas a top edge of 0.75 gives
        // row (1 - 0.75) * 256 = 64. The box size is not stored, as the reader derives it from min
        // and max.
        Put32(b, static_cast<std::uint32_t>(std::lround(g.uvBottomLeft.x * static_cast<float>(w))));
        Put32(b, static_cast<std::uint32_t>(std::lround((1.0f - g.uvTopRight.y) * static_cast<float>(h))));
    }
    for (const auto& [pair, amount] : f.kerning) {
        Put32(b, pair.first);
        Put32(b, pair.second);
        PutF(b, amount);
    }
    std::vector<std::uint8_t> raw = f.atlas ? f.atlas->GetRawTextureData() : std::vector<std::uint8_t>{};
    // compressBound gives the worst-case size, so compress2 has room even for data that does not
    // shrink. packedSize goes in as the capacity and comes back as the length used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    Put32(b, static_cast<std::uint32_t>(packedSize));
    b.insert(b.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    // The checksum is computed before Put32 appends it, so it covers everything but itself.
    Put32(b, static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))));
    return b;
}

bool ReadSdfFont(std::span<const std::uint8_t> bytes, SdfFont& out, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "not a readable SDF font: " + what;
        return false;
    };
    if (!LooksLikeSdfFont(bytes)) return fail("no WSDF signature");
    if (bytes.size() < 8 + 4) return fail("truncated");
    // The reader's span ends before the checksum, so no table or atlas length can reach into those
    // last four bytes.
    Reader r{bytes.subspan(0, bytes.size() - 4)};
    Reader crcReader{bytes.subspan(bytes.size() - 4)};
    if (crcReader.U32() != static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4))))
        return fail("checksum mismatch (damaged or truncated)");
    r.at = 4;
    if (r.U32() != kSdfFontVersion) return fail("unknown version");
    SdfFont f;
    f.emSize = static_cast<int>(r.U32());
    f.spread = static_cast<int>(r.U32());
    f.ascent = r.F();
    f.descent = r.F();
    f.lineHeight = r.F();
    std::uint32_t w = r.U32(), h = r.U32(), glyphs = r.U32(), pairs = r.U32();
    if (!r.ok) return fail("truncated header");
    if (!Finite(f.ascent) || !Finite(f.descent) || !Finite(f.lineHeight))
        return fail("a line metric is not a finite number");
    // A stored value of 2^31 or more turns negative in the cast to int and is refused here too.
    if (f.emSize <= 0 || f.emSize > 1024 || f.spread < 0 || f.spread > 128) return fail("header values out of range");
    // Zero sides must be refused before the glyph loop, which divides by them.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return fail("atlas size out of range");
    if (glyphs > kMaxGlyphs || pairs > kMaxKerning) return fail("too many glyphs or kerning pairs");
    for (std::uint32_t i = 0; i < glyphs; ++i) {
        CharacterInfo g;
        g.index = r.U32();
        g.size = f.emSize;
        g.advance = r.F();
        g.minX = r.I16();
        g.maxX = r.I16();
        g.minY = r.I16();
        g.maxY = r.I16();
        std::uint32_t x = r.U32(), y = r.U32();
        if (!r.ok) return fail("truncated glyph table");
        const std::string which = "glyph " + std::to_string(i) + " (code point " + std::to_string(g.index) + ")";
        if (g.index > 0x10FFFF) return fail(which + ": code point beyond U+10FFFF");
        if (f.glyphs.count(g.index) != 0) return fail(which + ": duplicate glyph of a code point already listed");
        if (!Finite(g.advance)) return fail(which + ": advance is not a finite number");
        // The sign test comes first because the bounds test below converts these to unsigned. A
        // box from -3 to 20 is 23 wide: in a 256 atlas it fits at x = 233 but not at 234.
        int gw = g.maxX - g.minX, gh = g.maxY - g.minY;
        if (gw < 0 || gh < 0) return fail(which + ": box with a negative size");
        // In 64 bits: a position near 2^32 must not wrap back into the atlas.
        if (std::uint64_t{x} + static_cast<std::uint64_t>(gw) > w ||
            std::uint64_t{y} + static_cast<std::uint64_t>(gh) > h)
            return fail(which + ": glyph outside the atlas");
        // The bounds test has passed, so these 32-bit sums cannot wrap. A box 32 high at row 64 of
        // a 256 atlas gets a bottom of 1 - 96/256 = 0.625 and a top of 1 - 64/256 = 0.75.
        g.uvBottomLeft = {static_cast<float>(x) / static_cast<float>(w),
                          1.0f - static_cast<float>(y + static_cast<std::uint32_t>(gh)) / static_cast<float>(h)};
        g.uvTopRight = {static_cast<float>(x + static_cast<std::uint32_t>(gw)) / static_cast<float>(w),
                        1.0f - static_cast<float>(y) / static_cast<float>(h)};
        f.glyphs[g.index] = g;
    }
    for (std::uint32_t i = 0; i < pairs; ++i) {
        char32_t a = r.U32(), b = r.U32();
        float k = r.F();
        if (!r.ok) return fail("truncated kerning table");
        if (!Finite(k)) return fail("kerning amount is not a finite number");
        // A repeated pair is accepted and the last amount wins, unlike a repeated glyph.
        f.kerning[{a, b}] = k;
    }
    std::uint32_t packed = r.U32();
    // Must precede uncompress, which reads `packed` bytes straight from the input.
    if (!r.Need(packed)) return fail("truncated atlas");
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * h);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // The buffer has the size the header promises: a longer stream fails in zlib, and a shorter
    // one is caught by comparing rawSize.
    if (uncompress(raw.data(), &rawSize, bytes.data() + r.at, packed) != Z_OK || rawSize != raw.size())
        return fail("atlas does not decompress to its size");
    r.at += packed;
    if (r.at != r.b.size()) return fail("bytes after the atlas");
    f.atlas = std::make_shared<Texture2D>(static_cast<int>(w), static_cast<int>(h), TextureFormat::Alpha8);
    f.atlas->LoadRawTextureData(raw);
    f.atlas->Apply(false);
    out = std::move(f);
    return true;
}

bool MakeSdfFont(std::span<const std::uint8_t> fontFile, const SdfMakeOptions& options, SdfFont& out,
                 std::string& error) {
    // The default set is 32 to 126 and 160 to 255, 191 characters in all; the control codes
    // between them are left out.
    std::u32string chars = options.characters;
    if (chars.empty())
        for (char32_t c = 32; c < 256; ++c)
            if (c < 127 || c >= 160) chars.push_back(c);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        error = "the glyph renderer cannot start";
        return false;
    }
    // The face goes before the library that owns it, and is still null when opening it failed.
    auto done = [&] {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    };
    // FreeType reads from fontFile without copying it, so the bytes must stay alive until done().
    if (fontFile.empty() ||
        FT_New_Memory_Face(lib, fontFile.data(), static_cast<FT_Long>(fontFile.size()), 0, &face) != 0 ||
        !FT_IS_SCALABLE(face)) {
        done();
        error = "not a font file FreeType can read";
        return false;
    }
    // FreeType accepts spreads from 2 to 32 only. The clamped value is the one stored in the font,
    // so it matches the rendered fields.
    FT_Int spread = std::clamp(options.spread, 2, 32);
    FT_Property_Set(lib, "sdf", "spread", &spread);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.emSize));
    SdfFont f;
    f.emSize = options.emSize;
    f.spread = spread;
    // FreeType metrics are in 1/64 pixel: 2880 means 45 pixels.
    f.ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    f.descent = static_cast<float>(face->size->metrics.descender) / 64.0f;
    f.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    struct Bitmap {
        CharacterInfo info;
        int w = 0, h = 0, x = 0, y = 0;
        std::vector<std::uint8_t> px;
    };
    std::vector<Bitmap> bitmaps;
    for (char32_t ch : chars) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        // Index 0 means the face lacks the character. Embedded bitmaps are refused because the
        // field needs an outline, and hinting is off because it would fit the shape to the pixel
        // grid of this one size.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
        Bitmap b;
        b.info.index = ch;
        b.info.size = options.emSize;
        b.info.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        // A space has no outline points: it keeps its advance and an empty box.
        if (face->glyph->outline.n_points > 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            b.w = static_cast<int>(bm.width);
            b.h = static_cast<int>(bm.rows);
            b.px.resize(static_cast<std::size_t>(b.w) * b.h);
            // Rows are copied singly because FreeType's pitch can differ from the width.
            for (int y = 0; y < b.h; ++y)
                std::memcpy(b.px.data() + static_cast<std::size_t>(y) * b.w,
                            bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, static_cast<std::size_t>(b.w));
            b.info.minX = face->glyph->bitmap_left;
            b.info.maxY = face->glyph->bitmap_top;
        }
        b.info.maxX = b.info.minX + b.w;
        b.info.minY = b.info.maxY - b.h;
        bitmaps.push_back(std::move(b));
    }
    // Tries every ordered pair, so the work grows with the square of the character count: 191
    // characters make 36481 lookups. Zero amounts are not stored, since GetKerning returns 0 for
    // an absent pair.
    if (FT_HAS_KERNING(face))
        for (const auto& a : bitmaps)
            for (const auto& c : bitmaps) {
                FT_Vector k{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.info.index), FT_Get_Char_Index(face, c.info.index),
                                   FT_KERNING_UNFITTED, &k) == 0 && k.x != 0)
                    f.kerning[{a.info.index, c.info.index}] = static_cast<float>(k.x) / 64.0f;
            }
    done();
    // Shelf packing into the smallest power-of-two square that holds them.
    std::vector<Bitmap*> order;
    // These point into `bitmaps`, which must not grow or be reordered from here on.
    for (auto& b : bitmaps) order.push_back(&b);
    // Tallest first keeps the heights on a shelf similar, so little space is lost above short
    // glyphs.
    std::stable_sort(order.begin(), order.end(), [](const Bitmap* a, const Bitmap* b) { return a->h > b->h; });
    int side = 64;
    for (;; side *= 2) {
        if (side > static_cast<int>(kMaxSide)) {
            error = "the glyphs do not fit an atlas of the largest size";
            return false;
        }
        int x = 0, y = 0, shelf = 0;
        bool fits = true;
        for (Bitmap* b : order) {
            // The extra texel keeps neighbours apart under filtering. Two 40x50 glyphs at side 64:
            // the second would end at 41 + 41 = 82, so it opens a shelf at y = 51, where 51 + 51 =
            // 102 does not fit either. At side 128 both stand on the first shelf, at x = 0 and 41.
            if (x + b->w + 1 > side) y += shelf, x = 0, shelf = 0;
            if (b->w + 1 > side || y + b->h + 1 > side) {
                fits = false;
                break;
            }
            b->x = x, b->y = y;
            x += b->w + 1;
            shelf = std::max(shelf, b->h + 1);
        }
        if (fits) break;
    }
    // Zero is the far outside of the field, so gaps and unused space draw nothing.
    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(side) * side, 0);
    for (auto& b : bitmaps) {
        for (int y = 0; y < b.h; ++y)
            std::memcpy(atlas.data() + static_cast<std::size_t>(b.y + y) * side + b.x,
                        b.px.data() + static_cast<std::size_t>(y) * b.w, static_cast<std::size_t>(b.w));
        float s = static_cast<float>(side);
        b.info.uvBottomLeft = {static_cast<float>(b.x) / s, 1.0f - static_cast<float>(b.y + b.h) / s};
        b.info.uvTopRight = {static_cast<float>(b.x + b.w) / s, 1.0f - static_cast<float>(b.y) / s};
        f.glyphs[b.info.index] = b.info;
    }
    f.atlas = std::make_shared<Texture2D>(side, side, TextureFormat::Alpha8);
    f.atlas->LoadRawTextureData(atlas);
    f.atlas->Apply(false);
    out = std::move(f);
    return true;
}

}  // namespace engine

// Dynamic fonts against FreeType's own rendering, the growing atlas and its
// rebuild event, synthetic styles, kerning and line metrics, bad font files;
// the SDF font asset made, written, read back and refused when damaged; the
// wfont tool's interface.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Debug.h"
#include "engine/text/DynamicFont.h"
#include "engine/text/SdfFont.h"

namespace {

using namespace engine;

// The tests read this font from the machine itself, so without it at this path they fail with the
// loader's error rather than being skipped.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Stream buffer iterators copy raw bytes, so no whitespace is skipped. A file that can't be opened
// gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FreeType's own answer for one glyph, rendered plainly.
struct FtGlyph {
    // In whole and fractional pixels, already converted from FreeType's 26.6 fixed point.
    float advance;
    // left is the bitmap's offset from the pen position and top its height above the baseline,
    // both in pixels.
    int left, top, width, rows;
    // Tightly packed coverage bytes, width times rows of them, top row first, so that they compare
    // directly with what AtlasPixels returns.
    std::vector<std::uint8_t> pixels;
};
// Each call opens its own library and face, so the expected values share no state with the font
// under test.
FtGlyph Reference(char32_t ch, int size) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Face(lib, kDejaVu, 0, &face);
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // The pixels are compared byte for byte, so these flags matter: a hinted outline or an
    // embedded bitmap would differ from the plain rendering the atlas is held to.
    FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
    // The advance is in 1/64 pixel units: a raw value of 1400 becomes 21.875 pixels.
    FtGlyph g{static_cast<float>(face->glyph->advance.x) / 64.0f, face->glyph->bitmap_left, face->glyph->bitmap_top,
              static_cast<int>(face->glyph->bitmap.width), static_cast<int>(face->glyph->bitmap.rows), {}};
    // pitch is the distance in bytes between rows and may be larger than the width, so copying row
    // by row drops the padding.
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) g.pixels.push_back(face->glyph->bitmap.buffer[y * face->glyph->bitmap.pitch + x]);
    // The glyph slot belongs to the face, so everything needed has to be copied into g before
    // this, and the face goes before its library.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return g;
}

// The atlas texels under a glyph's uv rectangle, top row first.
std::vector<std::uint8_t> AtlasPixels(const Texture2D& atlas, const CharacterInfo& info) {
    // Rounding, not truncating, because the uv value times the side can land just below the whole
    // texel it stands for.
    int x0 = static_cast<int>(std::lround(info.uvBottomLeft.x * atlas.width()));
    // v grows upwards while texel rows are counted from the top, hence the 1 - v. In an atlas 256
    // high, a top edge at v = 0.75 starts at row 64.
    int y0 = static_cast<int>(std::lround((1 - info.uvTopRight.y) * atlas.height()));
    std::vector<std::uint8_t> out;
    // The box size comes from the glyph's metrics, not from its uv rectangle, so an empty box such
    // as a space's gives no pixels. The coverage is held in alpha.
    for (int y = 0; y < info.maxY - info.minY; ++y)
        for (int x = 0; x < info.maxX - info.minX; ++x) out.push_back(atlas.GetPixel32(x0 + x, y0 + y).a);
    return out;
}

// Requests five glyphs at size 32, forces the atlas to grow with a big request at size 48, then
// checks that the first five still have the right metrics and texels without asking for them
// again.
TEST(DynamicFont, GlyphsMatchFreeTypeAndSurviveAtlasGrowth) {
    std::string error;
    auto font = DynamicFont::FromFile(kDejaVu, error);
    ASSERT_TRUE(font) << error;
    int rebuilt = 0;
    // Registered before the first request, so the counter sees each rebuild from the start and can
    // be compared with the font's own count.
    font->AddRebuildListener([&](DynamicFont&) { ++rebuilt; });
    ASSERT_TRUE(font->RequestCharactersInTexture("Ag\xC3\x89\xCE\xA9\xD0\x96", 32));  // A g É Ω Ж
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(font->texture()->width(), DynamicFont::kInitialAtlasSide);
    // Enough Latin, Greek and Cyrillic at a large size to outgrow the first atlas.
    std::string many;
    // Three runs of 60 code points, 180 in all: U+0021 to U+005C, U+0391 to U+03CC and U+0410 to
    // U+044B.
    for (char32_t c : {U'\x21', U'\x391', U'\x410'})
        for (char32_t k = 0; k < 60; ++k) {
            char32_t cp = c + k;
            // Two bytes are enough for the rest, as all of them lie below U+0800. U+0391 becomes
            // 0xC0 | 0x0E and 0x80 | 0x11, which is CE 91.
            if (cp < 0x80) many.push_back(static_cast<char>(cp));
            else { many.push_back(static_cast<char>(0xC0 | (cp >> 6))); many.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        }
    ASSERT_TRUE(font->RequestCharactersInTexture(many, 48));
    EXPECT_GE(rebuilt, 1);
    // The listener must be called exactly once for each rebuild.
    EXPECT_EQ(font->rebuildCount(), rebuilt);
    EXPECT_GT(font->texture()->width(), DynamicFont::kInitialAtlasSide);
    for (char32_t ch : {U'A', U'g', U'\xC9', U'\x3A9', U'\x416'}) {
        CharacterInfo info;
        ASSERT_TRUE(font->GetCharacterInfo(ch, info, 32)) << static_cast<unsigned>(ch);
        FtGlyph ref = Reference(ch, 32);
        EXPECT_FLOAT_EQ(info.advance, ref.advance);
        EXPECT_EQ(info.minX, ref.left);
        EXPECT_EQ(info.maxY, ref.top);
        EXPECT_EQ(info.maxX - info.minX, ref.width);
        EXPECT_EQ(info.maxY - info.minY, ref.rows);
        // After the repack the uv rectangle still frames this glyph's pixels.
        EXPECT_EQ(AtlasPixels(*font->texture(), info), ref.pixels) << static_cast<unsigned>(ch);
    }
    CharacterInfo none;
    // Size is part of a glyph's key, and a lookup adds nothing: size 33 was never requested, so it
    // fails although 32 is present.
    EXPECT_FALSE(font->GetCharacterInfo(U'A', none, 33));
}

// The face is a regular one, so bold and italic here are made from its outlines, and the checks
// are relations between styles rather than exact pixels.
TEST(DynamicFont, StylesKerningAndLineMetrics) {
    std::string error;
    auto font = DynamicFont::FromFile(kDejaVu, error);
    ASSERT_TRUE(font) << error;
    // The same character and size in three styles must give three separate entries, otherwise the
    // comparisons below would read one glyph three times.
    for (auto style : {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic})
        ASSERT_TRUE(font->RequestCharactersInTexture("H", 40, style));
    CharacterInfo normal, bold, italic;
    font->GetCharacterInfo(U'H', normal, 40, FontStyle::Normal);
    font->GetCharacterInfo(U'H', bold, 40, FontStyle::Bold);
    font->GetCharacterInfo(U'H', italic, 40, FontStyle::Italic);
    EXPECT_GT(bold.advance, normal.advance);
    EXPECT_GT(bold.maxX - bold.minX, normal.maxX - normal.minX);
    // Slanting moves the top of the glyph sideways but must leave the pen step alone, so italic
    // text takes the same width as normal text.
    EXPECT_FLOAT_EQ(italic.advance, normal.advance);
    EXPECT_GT(italic.maxX, normal.maxX);  // the top leans right
    // Negative kerning draws the pair together. A pair without an entry must give exactly zero.
    EXPECT_LT(font->GetKerning(U'A', U'V', 40), 0.0f);
    EXPECT_EQ(font->GetKerning(U'H', U'H', 40), 0.0f);
    LineMetrics m = font->GetLineMetrics(40);
    EXPECT_GT(m.ascent, 0);
    EXPECT_LT(m.descent, 0);
    // descent is negative, below the baseline, so subtracting it adds its depth: ascent 37 and
    // descent -9 would make 46. The two pixels of slack allow for rounding of each metric.
    EXPECT_NEAR(m.lineHeight, m.ascent - m.descent, 2.0f);
}

TEST(DynamicFont, NotAFontIsRefusedAndTheFallbackStandsIn) {
    std::string path = ::testing::TempDir() + "/not_a_font.ttf";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(path) << "definitely not a font";
    std::string error;
    EXPECT_FALSE(DynamicFont::FromFile(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(DynamicFont::FromFile(path + ".missing", error));
    std::vector<std::string> lines;
    // The receiver holds a reference to the local vector, so it must be removed before the test
    // ends. It is in place only around the one call whose messages are counted.
    auto id = Debug::AddReceiver([&](const std::string& t, const std::string&, LogType) { lines.push_back(t); });
    auto font = DynamicFont::LoadOrFallback(path);
    Debug::RemoveReceiver(id);
    ASSERT_TRUE(font);
    // Pointer equality: the fallback is one shared font, not a new one for each failed load.
    EXPECT_EQ(font, DynamicFont::Fallback());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos);
    EXPECT_TRUE(font->RequestCharactersInTexture("ok", 16));
}

// Each byte that can't be decoded becomes its own U+FFFD, and decoding resumes at the next byte.
// So C0 AF, an overlong form of '/', gives two marks, and ED A0 80, which would be the surrogate
// U+D800, gives three.
TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Case { std::string in; std::u32string out; };
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"\xC3", U"\uFFFD"},                // truncated
        {"\x80x", U"\uFFFDx"},              // stray continuation
        {"\xC0\xAF", U"\uFFFD\uFFFD"},      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

// The font is made once and shared by the tests of this suite. They must treat font_ and bytes_ as
// read-only and damage copies, or the result would depend on test order.
class SdfAsset : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SdfMakeOptions o;
        o.emSize = 32;
        // A and V are there for their kerning pair, and the space for a glyph with an empty box.
        // Seven characters in all.
        o.characters = U"AVag\u03A9\u0416 ";
        std::string error;
        ASSERT_TRUE(MakeSdfFont(ReadAll(kDejaVu), o, font_, error)) << error;
        bytes_ = WriteSdfFont(font_);
    }
    static SdfFont font_;
    static std::vector<std::uint8_t> bytes_;
};
SdfFont SdfAsset::font_;
std::vector<std::uint8_t> SdfAsset::bytes_;

TEST_F(SdfAsset, RoundTripsThroughItsFile) {
    // The space counts too, though it has nothing to draw.
    EXPECT_EQ(font_.glyphs.size(), 7u);
    SdfFont back;
    std::string error;
    ASSERT_TRUE(ReadSdfFont(bytes_, back, error)) << error;
    EXPECT_EQ(back.emSize, 32);
    EXPECT_EQ(back.spread, font_.spread);
    EXPECT_EQ(back.glyphs.size(), font_.glyphs.size());
    EXPECT_EQ(back.kerning, font_.kerning);
    // Kerning is asked at 64 from a font made at 32, so it has to work at sizes other than the
    // stored one.
    EXPECT_LT(back.GetKerning(U'A', U'V', 64), 0.0f);
    EXPECT_EQ(back.atlas->GetRawTextureData(), font_.atlas->GetRawTextureData());
    CharacterInfo a, b;
    ASSERT_TRUE(back.GetCharacterInfo(U'A', a, 32));
    font_.GetCharacterInfo(U'A', b, 32);
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.maxY, b.maxY);
    EXPECT_NEAR(a.uvBottomLeft.x, b.uvBottomLeft.x, 1e-6);
    EXPECT_NEAR(a.uvTopRight.y, b.uvTopRight.y, 1e-6);
    // The field: inside the strokes above the edge value 128, outside below it.
    std::vector<std::uint8_t> px = AtlasPixels(*back.atlas, a);
    // The limits keep well away from 128 on both sides, so a flat or nearly flat field would fail.
    EXPECT_GT(*std::max_element(px.begin(), px.end()), 140);
    EXPECT_LT(*std::min_element(px.begin(), px.end()), 60);
    // Scaled to twice the size.
    CharacterInfo big;
    back.GetCharacterInfo(U'A', big, 64);
    // One stored glyph serves all sizes: asking at 64 scales the metrics by 64 / 32.
    EXPECT_FLOAT_EQ(big.advance, a.advance * 2);
}

TEST_F(SdfAsset, DamagedFilesAreRefusedWithAReason) {
    // Replaces the last four bytes with the CRC-32 of all before them, low byte first. Without it
    // an edited copy would be refused for its checksum and the check meant by the case would never
    // run.
    auto withCrc = [](const std::vector<std::uint8_t>& whole) {
        std::vector<std::uint8_t> b(whole.begin(), whole.end() - 4);
        auto c = static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
        return b;
    };
    auto flipped = bytes_;
    // The checksum is left stale on purpose, as this case tests the checksum itself.
    flipped[flipped.size() / 2] ^= 0x40;
    auto badMagic = bytes_;
    // Also left with a stale checksum, which shows that the signature is checked first: the reason
    // expected is the signature.
    badMagic[0] = 'X';
    auto newer = bytes_;
    newer[4] = 2;
    auto hugeAtlas = bytes_;
    hugeAtlas[32] = 0xFF, hugeAtlas[33] = 0xFF;  // atlas width
    auto glyphOutside = bytes_;
    // Glyph records begin at byte 44 and take 24 bytes each, with the atlas x at offset 16 in the
    // record.
    std::memset(glyphOutside.data() + 44 + 16, 0xF0, 4);  // first glyph's atlas x
    // A glyph record's fields, by the record's place in the table.
    auto glyphAt = [](std::vector<std::uint8_t>& b, std::size_t i) { return b.data() + 44 + 24 * i; };
    auto put32 = [](std::uint8_t* at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // Joins two bytes, low one first, and restores the sign: FE FF reads as -2.
    auto i16 = [](const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] | (at[1] << 8)); };
    auto duplicate = bytes_;
    std::memcpy(glyphAt(duplicate, 1), glyphAt(duplicate, 0), 4);  // the second glyph takes the first's code point
    auto beyondUnicode = bytes_;
    // One above the last valid code point, U+10FFFF.
    put32(glyphAt(beyondUnicode, 0), 0x110000);
    auto nanAdvance = bytes_;
    // The bit pattern of a quiet NaN. Comparisons with NaN are false, so a plain range check could
    // let it pass.
    put32(glyphAt(nanAdvance, 0) + 4, 0x7FC00000u);
    auto inverted = bytes_;
    std::memcpy(glyphAt(inverted, 0) + 8, "\x10\x00\x00\x00", 4);  // minX 16, maxX 0
    // A glyph with a box whose atlas x is so large that x + width wraps to 0.
    auto wrapping = bytes_;
    // Looks for the first glyph with a real width. With width 0 the position could not wrap, so
    // the space would not test anything.
    for (std::size_t i = 0; i < font_.glyphs.size(); ++i) {
        std::uint8_t* g = glyphAt(wrapping, i);
        const int width = i16(g + 10) - i16(g + 8);
        if (width <= 0) continue;
        // For a width of 20 this writes 0xFFFFFFEC. Added in 32 bits, x + width is then 0, which
        // looks inside the atlas unless the sum is made wider or the check is arranged otherwise.
        put32(g + 16, static_cast<std::uint32_t>(0x100000000ull - static_cast<std::uint64_t>(width)));
        break;
    }
    auto nanKerning = bytes_;
    // The kerning records follow the glyph table. With seven glyphs they start at 44 + 168 = 212,
    // and the first amount is 8 bytes further on. The value is infinity, so the reader must test
    // for finite numbers and not only for NaN.
    put32(nanKerning.data() + 44 + 24 * font_.glyphs.size() + 8, 0x7F800000u);
    auto nanAscent = bytes_;
    put32(nanAscent.data() + 16, 0x7FC00000u);
    struct Case { const char* name; std::vector<std::uint8_t> bytes; const char* reason; };
    const Case cases[] = {
        {"duplicate glyph", withCrc(duplicate), "glyph 1 (code point "},
        {"duplicate glyph's reason", withCrc(duplicate), "duplicate glyph"},
        {"code point beyond Unicode", withCrc(beyondUnicode), "code point beyond U+10FFFF"},
        {"advance not a number", withCrc(nanAdvance), "advance is not a finite number"},
        {"box of negative size", withCrc(inverted), "box with a negative size"},
        {"atlas position that wraps", withCrc(wrapping), "outside the atlas"},
        {"kerning amount not a number", withCrc(nanKerning), "kerning amount is not a finite number"},
        {"line metric not a number", withCrc(nanAscent), "line metric is not a finite number"},
        {"empty", {}, "signature"},
        {"truncated", std::vector<std::uint8_t>(bytes_.begin(), bytes_.begin() + 40), "checksum"},
        {"flipped byte", flipped, "checksum"},
        {"bad magic", badMagic, "signature"},
        {"newer version", withCrc(newer), "version"},
        {"atlas too large", withCrc(hugeAtlas), "atlas size"},
        {"glyph outside the atlas", withCrc(glyphOutside), "outside the atlas"},
        {"cut atlas", withCrc(std::vector<std::uint8_t>(bytes_.begin(), bytes_.end() - 40)), "atlas"},
    };
    for (const auto& c : cases) {
        SdfFont out;
        // A marker that no file here holds: if it is still there after the refusal, the reader has
        // not written to the caller's font.
        out.emSize = 99;
        std::string error;
        EXPECT_FALSE(ReadSdfFont(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.emSize, 99) << c.name;  // untouched
    }
    SdfFont out;
    std::string error;
    EXPECT_FALSE(MakeSdfFont(std::vector<std::uint8_t>(100, 7), {}, out, error));
}

// Runs the tool through the shell and returns its exit code. Output and errors go to one file,
// which each run overwrites, so tests see both streams together.
int RunWfont(const std::string& args, std::string* out = nullptr) {
    std::string file = ::testing::TempDir() + "/wfont_out.txt";
    // The arguments are pasted in unquoted and split at spaces, so paths passed here must not
    // contain any.
    int rc = std::system((std::string(WFONT_PATH) + " " + args + " >" + file + " 2>&1").c_str());
    if (out) {
        auto bytes = ReadAll(file);
        out->assign(bytes.begin(), bytes.end());
    }
    // std::system returns a wait status, not the exit code itself, so the code has to be
    // extracted.
    return WEXITSTATUS(rc);
}

// The exit codes checked are 0 for success, 2 for a wrong command line and 1 for input that can't
// be used.
TEST(Wfont, MakesChecksAndAnswersItsOptions) {
    namespace fs = std::filesystem;
    std::string dir = ::testing::TempDir() + "/wfont";
    fs::create_directories(dir);
    std::string out;
    EXPECT_EQ(RunWfont("--help", &out), 0);
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(out.rfind("usage:", 0), 0u);
    EXPECT_EQ(RunWfont("make", &out), 2);
    EXPECT_EQ(RunWfont("--bogus", &out), 2);
    EXPECT_EQ(out, "wfont: unknown option --bogus (see wfont --help)\n");
    EXPECT_EQ(RunWfont(std::string("make ") + kDejaVu + " " + dir + "/f.wsdf --size 3", &out), 2);
    std::ofstream(dir + "/chars.txt") << "Hello \xCE\xA9";
    ASSERT_EQ(RunWfont(std::string("make ") + kDejaVu + " " + dir + "/f.wsdf --size 24 --chars " + dir + "/chars.txt", &out),
              0) << out;
    // No partial file may remain beside the finished one.
    EXPECT_FALSE(fs::exists(dir + "/f.wsdf.part"));
    ASSERT_EQ(RunWfont("info " + dir + "/f.wsdf", &out), 0) << out;
    // The text has seven characters, but the repeated l is stored once.
    EXPECT_NE(out.find("6 glyphs"), std::string::npos) << out;  // H e l o space Ω
    std::ofstream(dir + "/bad.ttf") << "nope";
    EXPECT_EQ(RunWfont("make " + dir + "/bad.ttf " + dir + "/g.wsdf", &out), 1);
    // A failed run must not leave an output file that looks finished.
    EXPECT_FALSE(fs::exists(dir + "/g.wsdf"));
    EXPECT_EQ(RunWfont("info " + dir + "/bad.ttf", &out), 1);
    EXPECT_NE(out.find("not a readable SDF font"), std::string::npos) << out;
}

}  // namespace

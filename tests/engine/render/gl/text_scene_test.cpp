// Text in each font kind drawn offscreen and compared with stored pictures:
// a dynamic font through "Unlit/Text" and the SDF asset through the SDF
// program with an outline.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/text/DynamicFont.h"
#include "engine/text/SdfFont.h"
#include "tests/engine/render/gl/GlFixture.h"

namespace {

using namespace engine;
using wctest::Image;
using wctest::Item;
using wctest::MaterialOf;

// Read from the machine, not from the test data: when no font can be made from it, the test fails
// rather than being skipped.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Quads of one line of glyphs from the pen position (x, y) on the baseline.
template <class GetInfo>
std::shared_ptr<Mesh> Line(const std::u32string& text, float x, float y, GetInfo get) {
    auto m = std::make_shared<Mesh>();
    std::vector<std::int32_t> idx;
    for (char32_t ch : text) {
        CharacterInfo g;
        // A character the font cannot supply leaves no quad and no gap, since the pen stays where
        // it was.
        if (!get(ch, g)) continue;
        float x0 = x + static_cast<float>(g.minX), x1 = x + static_cast<float>(g.maxX);
        float y0 = y + static_cast<float>(g.minY), y1 = y + static_cast<float>(g.maxY);
        // Taken before the four corners are appended, so it is the index of this glyph's bottom
        // left; the second glyph drawn starts at 4.
        int b = static_cast<int>(m->vertices.size());
        // Corners run counter-clockwise from the bottom left, and the uvs below must keep the same
        // order or the glyph is drawn distorted.
        m->vertices.insert(m->vertices.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
        m->uv.insert(m->uv.end(), {g.uvBottomLeft, {g.uvTopRight.x, g.uvBottomLeft.y}, g.uvTopRight,
                                   {g.uvBottomLeft.x, g.uvTopRight.y}});
        m->colors32.insert(m->colors32.end(), 4, Color32{255, 255, 255, 255});
        idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
        x += g.advance;
    }
    m->SetTriangles(idx);
    return m;
}

class TextScene : public wctest::GlScene {};

TEST_F(TextScene, DynamicAndSdfText) {
    std::string error;
    auto font = DynamicFont::FromFile(kDejaVu, error);
    ASSERT_TRUE(font) << error;
    // Glyphs are requested before the line is laid out, at the same size 16 that the lookup uses.
    // The bytes CE A9 are the UTF-8 form of U+03A9.
    ASSERT_TRUE(font->RequestCharactersInTexture("Ag\xCE\xA9", 16));
    auto dynamicLine = Line(U"Ag\u03A9", -30, 8, [&](char32_t c, CharacterInfo& g) {
        return font->GetCharacterInfo(c, g, 16);
    });

    std::ifstream in(kDejaVu, std::ios::binary);
    std::vector<std::uint8_t> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SdfMakeOptions o;
    o.emSize = 24;
    o.characters = U"Ag";
    SdfFont sdf;
    ASSERT_TRUE(MakeSdfFont(ttf, o, sdf, error)) << error;
    // Laid out at 28 from an atlas made at 24, so the glyphs are scaled up. Baseline -26 falls on
    // screen row 58 and the dynamic line's 8 on row 24, which keeps the lines in separate halves.
    auto sdfLine = Line(U"Ag", -30, -26, [&](char32_t c, CharacterInfo& g) { return sdf.GetCharacterInfo(c, g, 28); });

    auto text = MaterialOf("Unlit/Text", font->texture());
    auto outlined = MaterialOf("Glyfkit/Mobile/SDF_Outline", sdf.atlas);
    outlined->SetColor("_FaceColor", {1, 0.9f, 0.2f, 1});
    outlined->SetColor("_OutlineColor", {0.9f, 0.1f, 0.1f, 1});
    outlined->SetFloat("_OutlineWidth", 0.4f);
    RenderQueue q;
    q.Submit(Item(dynamicLine, text, "dynamic"));
    q.Submit(Item(sdfLine, outlined, "sdf"));
    auto cam = MakeCamera("main", {0.1f, 0.1f, 0.3f, 1});
    Image image = Render({cam.get()}, q);
    // Some pixels of each line are lit (white text; yellow face, red rim).
    int white = 0, yellow = 0, red = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Color32 c = image.At(x, y);
            // The background, about (26, 26, 77), passes none of the three tests. The face is
            // about (255, 230, 51) and the rim (230, 26, 26), so green tells them apart.
            if (y < 32 && c.r > 200 && c.g > 200 && c.b > 200) ++white;
            if (y >= 32 && c.r > 200 && c.g > 180 && c.b < 120) ++yellow;
            if (y >= 32 && c.r > 180 && c.g < 90 && c.b < 120) ++red;
        }
    EXPECT_GT(white, 15);
    EXPECT_GT(yellow, 15);
    EXPECT_GT(red, 10);
    ExpectMatches(image, "text");
}

}  // namespace

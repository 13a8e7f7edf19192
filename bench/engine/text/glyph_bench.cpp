// The glyph atlas: 2,000 new glyphs of DejaVu Sans (Latin, Greek, Cyrillic
// at a few sizes) rendered into a fresh dynamic font's atlas, which grows
// and repacks as it fills, then uploaded to the offscreen OpenGL device;
// against FreeType's own rendering of the same glyphs in the same run.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/Shader.h"
#include "engine/render/gl/GlDevice.h"
#include "engine/text/DynamicFont.h"

namespace {

using namespace engine;

// Both benchmarks take the same list of characters and sizes from Work and the same font bytes
// from FontBytes, prepared before timing. One renders each glyph straight through FreeType and
// keeps nothing but a sum; the other requests them one at a time from a new font in each
// iteration, then draws its texture and reads the screen back. The gap between them therefore
// covers font creation, atlas packing, upload and readback as well as glyph rendering.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<char32_t> Characters() {
    std::vector<char32_t> out;
    auto range = [&](char32_t a, char32_t b) {
        for (char32_t c = a; c <= b; ++c) out.push_back(c);
    };
    range(0x21, 0x7E);    // Basic Latin
    range(0xA1, 0xFF);    // Latin-1
    range(0x100, 0x17F);  // Latin Extended-A
    range(0x391, 0x3C9);  // Greek
    range(0x400, 0x4FF);  // Cyrillic
    return out;
}

// 2,000 (character, size) pairs, none repeated.
std::vector<std::pair<char32_t, int>> Work() {
    std::vector<std::pair<char32_t, int>> w;
    auto chars = Characters();
    for (int size : {16, 24, 32, 40})
        for (char32_t c : chars)
            if (w.size() < 2000) w.emplace_back(c, size);
    return w;
}

// Encodes one code point in one to three bytes, which is enough up to 0xFFFF. For example, 0x391
// becomes 0xCE 0x91. The characters used here stop at 0x4FF, so they need at most two.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) s.push_back(static_cast<char>(c));
    else if (c < 0x800) s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    else s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return s;
}

std::vector<std::uint8_t> FontBytes() {
    std::ifstream in(kDejaVu, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_FreeTypeRender(benchmark::State& state) {
    auto work = Work();
    auto bytes = FontBytes();
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    // FreeType reads from this memory without copying it, so bytes must outlive the face.
    FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    std::size_t sum = 0;
    for (auto _ : state) {
        // The face still has size 40 from the previous pass. Starting from 0, which no entry uses,
        // makes the first glyph set 16 again.
        int size = 0;
        for (auto [c, s] : work) {
            if (s != size) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size = s));
            // Each load overwrites the face's single glyph slot, so the result is used before the
            // next one. Embedded bitmaps and hinting are off, so outlines are rendered unhinted.
            FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
            sum += face->glyph->bitmap.rows;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(work.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeRender)->Unit(benchmark::kMillisecond);

void BM_DynamicFontAtlas(benchmark::State& state) {
    auto work = Work();
    auto bytes = FontBytes();
    gl::GlDeviceOptions o;
    o.width = o.height = 64;
    std::string error;
    auto device = gl::CreateGlDevice(o, error);
    if (!device) return state.SkipWithError("no offscreen OpenGL device");
    // One quad showing the atlas makes the device upload it.
    auto quad = std::make_shared<Mesh>();
    quad->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad->SetTriangles({0, 1, 2, 2, 3, 0});
    Camera cam;
    cam.orthographic = true;
    // A half height of 1 on a square target shows -1 to 1, exactly the quad's extent.
    cam.orthographicSize = 1;
    cam.nearClipPlane = -1;
    cam.farClipPlane = 1;
    const Camera* cams[] = {&cam};
    auto shader = Shader::Create("Unlit/Text", 3000);
    std::vector<std::pair<std::string, int>> texts;
    // Converted ahead of the loop, so the encoding isn't timed.
    for (auto [c, s] : work) texts.emplace_back(Utf8(c), s);
    std::int64_t frame = 0;
    for (auto _ : state) {
        // A new font for each iteration starts with no glyphs, so no pass profits from the one
        // before. The device is kept, and its creation isn't timed.
        auto font = DynamicFont::FromBytes(bytes, "DejaVuSans", error);
        for (const auto& [t, s] : texts) font->RequestCharactersInTexture(t, s);
        auto mat = std::make_shared<Material>(shader);
        // Taken after all the requests, so the quad shows the atlas as it stands once filled.
        mat->set_mainTexture(font->texture());
        RenderQueue q;
        DrawItem d;
        d.mesh = quad;
        d.material = mat;
        q.Submit(d);
        RenderFrame(*device, ++frame, cams, q, 64, 64);
        std::vector<std::uint8_t> px;
        int w, h;
        device->ReadScreen(px, w, h);  // waits for the upload and draw
        state.counters["atlas side"] = font->texture()->width();
        state.counters["rebuilds"] = font->rebuildCount();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(work.size()));
}
BENCHMARK(BM_DynamicFontAtlas)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

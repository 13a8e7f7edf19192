// usage: wc_builtin_fonts OUTDIR
// Writes the sources of the client's built-in resource bundle into OUTDIR:
// the "semibold" distance-field font made from DejaVu Sans (its asset and
// atlas picture), the digits art font drawn from DejaVu Sans Bold (atlas
// picture and glyph list) and builtin.json, the bundle tool's manifest
// holding them with their font templates. Exit 0 done, 1 a fault (one line
// on stderr), 2 wrong arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Texture.h"
#include "engine/text/DynamicFont.h"
#include "engine/text/SdfFont.h"

namespace {

using nlohmann::json;

const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// The size of the default font's template: labels of this size draw the
// glyphs at scale 1 and lines as high as the size.
constexpr int kSemiboldTemplateSize = 20;
constexpr int kSemiboldEm = 48;
constexpr int kDigitsSize = 32;
const char* kDigits = "0123456789+-%.,:/x";

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !out.empty();
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

int Fail(const std::string& what) {
    std::cerr << "wc_builtin_fonts: " << what << "\n";
    return 1;
}

json FontRecord(int size, int base, int width, int height) {
    // The header record of a glyph list: size, base line, texture width and
    // height in the first four columns.
    return json{{"name", "font"}, {"index", size}, {"x", base}, {"y", width}, {"width", height}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << "usage: wc_builtin_fonts OUTDIR\n";
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: wc_builtin_fonts OUTDIR\n";
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    // The distance-field "semibold" font.
    std::vector<std::uint8_t> sans;
    if (!ReadFile(std::string(kFontDir) + "DejaVuSans.ttf", sans)) return Fail("cannot read DejaVuSans.ttf");
    engine::SdfMakeOptions o;
    o.emSize = kSemiboldEm;
    o.spread = 6;
    engine::SdfFont sdf;
    std::string error;
    if (!engine::MakeSdfFont(sans, o, sdf, error)) return Fail(error);
    if (!WriteFile(out / "semibold_sdf_fa.wsdf", engine::WriteSdfFont(sdf))) return Fail("cannot write the font asset");
    if (!sdf.atlas || !WriteFile(out / "semibold_sdf_t.png", sdf.atlas->EncodeToPNG()))
        return Fail("cannot write the font atlas");

    // The digits art font: glyphs of DejaVu Sans Bold in one row, gold with
    // a dark rim, alpha from the glyph coverage.
    std::vector<std::uint8_t> bold;
    if (!ReadFile(std::string(kFontDir) + "DejaVuSans-Bold.ttf", bold)) return Fail("cannot read DejaVuSans-Bold.ttf");
    auto dyn = engine::DynamicFont::FromBytes(bold, "digits", error);
    if (!dyn) return Fail(error);
    dyn->RequestCharactersInTexture(kDigits, kDigitsSize);
    const auto& atlas = dyn->texture();
    const int texW = 512, texH = 64;
    engine::Texture2D pic(texW, texH, engine::TextureFormat::RGBA32);
    for (int y = 0; y < texH; ++y)
        for (int x = 0; x < texW; ++x) pic.SetPixel32(x, y, {0, 0, 0, 0});
    engine::LineMetrics lm = dyn->GetLineMetrics(kDigitsSize);
    int base = static_cast<int>(lm.ascent + 0.5f);
    json glyphs = json::array();
    glyphs.push_back(FontRecord(kDigitsSize, base, texW, texH));
    int penX = 2;
    for (const char* p = kDigits; *p; ++p) {
        engine::CharacterInfo info;
        if (!dyn->GetCharacterInfo(static_cast<char32_t>(*p), info, kDigitsSize)) continue;
        int w = info.maxX - info.minX, h = info.maxY - info.minY;
        int sx = static_cast<int>(info.uvBottomLeft.x * static_cast<float>(atlas->width()) + 0.5f);
        int sy = static_cast<int>((1 - info.uvTopRight.y) * static_cast<float>(atlas->height()) + 0.5f);
        int top = base - info.maxY + 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t a = atlas->GetPixel32(sx + x, sy + y).a;
                if (!a) continue;
                float t = static_cast<float>(y) / static_cast<float>(h > 1 ? h - 1 : 1);
                auto r = static_cast<std::uint8_t>(255);
                auto g = static_cast<std::uint8_t>(230 - 90 * t);
                auto b = static_cast<std::uint8_t>(90 - 70 * t);
                pic.SetPixel32(penX + x, top + y, {r, g, b, a});
            }
        glyphs.push_back({{"name", std::string("g") + *p},
                          {"index", static_cast<int>(*p)},
                          {"x", penX},
                          {"y", top},
                          {"width", w},
                          {"height", h},
                          {"offsetX", info.minX},
                          {"offsetY", top},
                          {"advance", static_cast<int>(info.advance + 0.5f)},
                          {"channel", 0},
                          {"fontChannel", 0}});
        penX += w + 4;
        if (penX >= texW) return Fail("the digits do not fit their picture");
    }
    if (!WriteFile(out / "rsl_num_t7.png", pic.EncodeToPNG())) return Fail("cannot write the digits picture");

    json manifest = {
        {"manifest", "builtin.manifest"},
        {"bundles",
         json::array({{{"name", "builtin.mirel3d"},
                       {"assets",
                        json::array({
                            {{"name", "Font/semibold_sdf_fa"}, {"type", "font"}, {"file", "semibold_sdf_fa.wsdf"},
                             {"size", kSemiboldEm}},
                            {{"name", "Font/semibold_sdf_t"}, {"type", "texture"}, {"file", "semibold_sdf_t.png"},
                             {"filter", "bilinear"}},
                            {{"name", "Font/semibold_sdf"},
                             {"type", "template"},
                             {"root",
                              {{"name", "semibold_sdf"},
                               {"components",
                                json::array({{{"type", "UIFont"},
                                              {"fields",
                                               {{"mFont", json::array({FontRecord(kSemiboldTemplateSize, 0, 0, 0)})}}}}})}}}},
                            {{"name", "Font/rsl_num_t7"}, {"type", "texture"}, {"file", "rsl_num_t7.png"}},
                            {{"name", "Font/ArtFont_num_m"},
                             {"type", "material"},
                             {"shader", "Unlit/Transparent Colored"},
                             {"properties", {{"_MainTex", "Font/rsl_num_t7"}}}},
                            {{"name", "Font/ArtFont_num_bitmap"},
                             {"type", "template"},
                             {"root",
                              {{"name", "ArtFont_num_bitmap"},
                               {"components",
                                json::array({{{"type", "UIFont"},
                                              {"fields", {{"mMat", "Font/ArtFont_num_m"}, {"mFont", glyphs}}}}})}}}},
                        })}}})}};
    std::string text = manifest.dump(1);
    if (!WriteFile(out / "builtin.json", std::vector<std::uint8_t>(text.begin(), text.end())))
        return Fail("cannot write the manifest");
    return 0;
}

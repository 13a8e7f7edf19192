// usage: wc_builtin_fonts OUTDIR
//        wc_builtin_fonts chars OUT DIR...
// Writes the sources of the client's built-in resource bundle into OUTDIR:
// the "semibold" distance-field font made from DejaVu Sans (its asset and
// atlas picture), the digits art font drawn from DejaVu Sans Bold (atlas
// picture and glyph list) and builtin.json, the bundle tool's manifest
// holding them with their font templates and the "microhei" font, whose
// asset wfont makes into OUTDIR beforehand. `chars` writes the characters
// that font takes: printable ASCII, Latin-1 and every character from
// U+2000 on in the C++ sources under the DIRs (the system's own texts);
// OUT keeps its date when its content stays the same, so the font is made
// again only when a text brings a new character. Exit 0 done, 1 a fault
// (one line on stderr), 2 wrong arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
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
// The system's own texts' font (CJK included), made by wfont at this em size.
constexpr int kMicroheiEm = 32;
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

int WriteChars(const std::filesystem::path& out, const std::vector<std::filesystem::path>& dirs) {
    std::set<char32_t> chars;
    for (char32_t c = 0x20; c < 0x7F; ++c) chars.insert(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) chars.insert(c);
    for (const auto& dir : dirs) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const auto ext = it->path().extension();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::vector<std::uint8_t> bytes;
            if (!ReadFile(it->path().string(), bytes)) continue;
            for (char32_t c : engine::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
                if (c >= 0x2000 && c != 0xFFFD && (c < 0xD800 || c > 0xDFFF) && c <= 0x10FFFF) chars.insert(c);
        }
        if (ec) return Fail("cannot read " + dir.string() + ": " + ec.message());
    }
    std::string text;
    for (char32_t c : chars) engine::AppendUtf8(text, c);
    text += '\n';
    std::vector<std::uint8_t> old;
    if (ReadFile(out.string(), old) && std::string(old.begin(), old.end()) == text) return 0;
    if (!WriteFile(out, std::vector<std::uint8_t>(text.begin(), text.end()))) return Fail("cannot write " + out.string());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: wc_builtin_fonts OUTDIR\n       wc_builtin_fonts chars OUT DIR...\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::cout << usage;
        return 0;
    }
    if (argc >= 4 && std::string(argv[1]) == "chars")
        return WriteChars(argv[2], std::vector<std::filesystem::path>(argv + 3, argv + argc));
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::exists(out / "microhei_sdf_fa.wsdf")) return Fail("no microhei_sdf_fa.wsdf (made by wfont)");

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
                            {{"name", "Font/microhei_sdf_fa"}, {"type", "font"}, {"file", "microhei_sdf_fa.wsdf"},
                             {"size", kMicroheiEm}},
                            {{"name", "Font/microhei_sdf"},
                             {"type", "template"},
                             {"root",
                              {{"name", "microhei_sdf"},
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

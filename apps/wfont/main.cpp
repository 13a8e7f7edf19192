// wfont: makes and checks signed-distance-field font assets.
//   wfont make FONT.ttf OUT [--size N] [--spread N] [--chars FILE]
//   wfont info FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/text/SdfFont.h"

namespace {

const char* kUsage =
    "usage: wfont make FONT.ttf OUT [--size N] [--spread N] [--chars FILE]\n"
    "       wfont info FILE\n"
    "  make   renders the font's glyphs as distance fields into OUT (our SDF font\n"
    "         asset): --size pixels per em (8..256, default 48), --spread pixels\n"
    "         of distance (2..32, default 6), --chars a UTF-8 file of the\n"
    "         characters to take (default printable ASCII and Latin-1)\n"
    "  info   checks an SDF font asset and prints its sizes\n"
    "  --help this text\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ParseInt(const std::string& text, int low, int high, int& out) {
    try {
        std::size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < low || v > high) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

int Make(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    engine::SdfMakeOptions options;
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage();
        const std::string& name = args[i];
        const std::string& value = args[i + 1];
        if (name == "--size") {
            if (!ParseInt(value, 8, 256, options.emSize)) return Usage();
        } else if (name == "--spread") {
            if (!ParseInt(value, 2, 32, options.spread)) return Usage();
        } else if (name == "--chars") {
            std::vector<std::uint8_t> text;
            if (!ReadFile(value, text)) {
                std::cerr << "wfont: cannot read " << value << "\n";
                return 1;
            }
            options.characters = engine::DecodeUtf8(std::string(text.begin(), text.end()));
        } else {
            return Usage();
        }
    }
    std::vector<std::uint8_t> ttf;
    if (!ReadFile(args[0], ttf)) {
        std::cerr << "wfont: cannot read " << args[0] << "\n";
        return 1;
    }
    engine::SdfFont font;
    std::string error;
    if (!engine::MakeSdfFont(ttf, options, font, error)) {
        std::cerr << "wfont: " << args[0] << ": " << error << "\n";
        return 1;
    }
    std::vector<std::uint8_t> bytes = engine::WriteSdfFont(font);
    // Whole or not at all: beside the target, then renamed.
    const std::string temp = args[1] + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            out.close();
            std::remove(temp.c_str());
            std::cerr << "wfont: cannot write " << args[1] << "\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, args[1], ec);
    if (ec) {
        std::remove(temp.c_str());
        std::cerr << "wfont: cannot write " << args[1] << ": " << ec.message() << "\n";
        return 1;
    }
    std::cout << args[1] << ": " << font.glyphs.size() << " glyphs, atlas " << font.atlas->width() << "x"
              << font.atlas->height() << "\n";
    return 0;
}

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return Usage();
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(args[0], bytes)) {
        std::cerr << "wfont: cannot read " << args[0] << "\n";
        return 1;
    }
    engine::SdfFont font;
    std::string error;
    if (!engine::ReadSdfFont(bytes, font, error)) {
        std::cerr << "wfont: " << args[0] << ": " << error << "\n";
        return 1;
    }
    std::cout << "em " << font.emSize << " px, spread " << font.spread << " px, " << font.glyphs.size()
              << " glyphs, " << font.kerning.size() << " kerning pairs, atlas " << font.atlas->width() << "x"
              << font.atlas->height() << ", line height " << font.lineHeight << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "make") return Make(rest);
    if (args[0] == "info") return Info(rest);
    return Usage();
}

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

#include "apps/common/Cli.h"
#include "engine/text/SdfFont.h"

namespace {

const char* kUsage =
    "usage: wfont make FONT.ttf OUT [--size N] [--spread N] [--chars FILE]\n"
    "       wfont info FILE\n";

// False means the file could not be opened. An empty file gives true with out empty, and it is
// left to the font code to judge the contents; whatever out held before is replaced.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The three strings are paths, chars included: it names a file whose text Make decodes into
// options.characters.
struct MakeArgs {
    std::string font, out, chars;
    engine::SdfMakeOptions options;
};

// Reads the inputs, renders the font and encodes it in memory, and only then touches the disk, so
// a bad font or character file leaves an existing OUT as it was. The arguments are not const
// because the decoded characters are stored into them.
int Make(MakeArgs& args) {
    // Without --chars the character set stays as SdfMakeOptions sets it.
    if (!args.chars.empty()) {
        std::vector<std::uint8_t> text;
        if (!ReadFile(args.chars, text)) {
            std::cerr << "wfont: cannot read " << args.chars << "\n";
            return 1;
        }
        args.options.characters = engine::DecodeUtf8(std::string(text.begin(), text.end()));
    }
    const engine::SdfMakeOptions& options = args.options;
    std::vector<std::uint8_t> ttf;
    if (!ReadFile(args.font, ttf)) {
        std::cerr << "wfont: cannot read " << args.font << "\n";
        return 1;
    }
    engine::SdfFont font;
    std::string error;
    if (!engine::MakeSdfFont(ttf, options, font, error)) {
        std::cerr << "wfont: " << args.font << ": " << error << "\n";
        return 1;
    }
    std::vector<std::uint8_t> bytes = engine::WriteSdfFont(font);
    // Whole or not at all: beside the target, then renamed.
    const std::string temp = args.out + ".part";
    {
        // The inner block ends the stream's life before the rename, so its buffered bytes have
        // been handed over and the file is closed when it gets its final name.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) {
            // Closed before it is removed, because some platforms refuse to delete an open file. A
            // temporary file that could not be opened at all takes this path too, and the removal
            // then finds nothing.
            out.close();
            std::remove(temp.c_str());
            std::cerr << "wfont: cannot write " << args.out << "\n";
            return 1;
        }
    }
    std::error_code ec;
    // The temporary name is OUT plus a suffix, so both lie in the same folder and the rename need
    // not cross file systems. An existing OUT is replaced, and the error_code form reports a
    // failure without throwing.
    std::filesystem::rename(temp, args.out, ec);
    if (ec) {
        std::remove(temp.c_str());
        std::cerr << "wfont: cannot write " << args.out << ": " << ec.message() << "\n";
        return 1;
    }
    std::cout << args.out << ": " << font.glyphs.size() << " glyphs, atlas " << font.atlas->width() << "x"
              << font.atlas->height() << "\n";
    return 0;
}

// The check is the parse itself: a file ReadSdfFont refuses ends with 1 and its reason, so the
// exit code alone tells a script whether the asset can be read.
int Info(const std::string& file) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(file, bytes)) {
        std::cerr << "wfont: cannot read " << file << "\n";
        return 1;
    }
    engine::SdfFont font;
    std::string error;
    if (!engine::ReadSdfFont(bytes, font, error)) {
        std::cerr << "wfont: " << file << ": " << error << "\n";
        return 1;
    }
    std::cout << "em " << font.emSize << " px, spread " << font.spread << " px, " << font.glyphs.size()
              << " glyphs, " << font.kerning.size() << " kerning pairs, atlas " << font.atlas->width() << "x"
              << font.atlas->height() << ", line height " << font.lineHeight << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes and checks signed-distance-field font assets (docs/formats/sdf-font.md).", "wfont"};
    wc::cli::Prepare(app, kUsage);
    // Exactly one subcommand must be given, which is why the end of main can take anything that is
    // not "make" as "info".
    app.require_subcommand(1);
    MakeArgs make;
    auto* makeCmd = app.add_subcommand("make", "render the font's glyphs as distance fields into OUT (our SDF font asset)");
    makeCmd->add_option("FONT.ttf", make.font, "a TrueType or OpenType font")->required();
    makeCmd->add_option("OUT", make.out, "the asset to write")->required();
    // The value goes straight into the options, so leaving --size out keeps their default. The
    // range is checked while parsing and Make does not test it again: 300 is refused here, before
    // any file is read.
    makeCmd->add_option("--size", make.options.emSize, "pixels per em, 8 to 256 (default 48)")
        ->type_name("N")
        ->check(wc::cli::WholeNumber(8, 256));
    makeCmd->add_option("--spread", make.options.spread, "pixels of distance, 2 to 32 (default 6)")
        ->type_name("N")
        ->check(wc::cli::WholeNumber(2, 32));
    makeCmd->add_option("--chars", make.chars, "a UTF-8 file of the characters to take\n(default printable ASCII and Latin-1)")
        ->type_name("FILE");
    std::string infoFile;
    auto* info = app.add_subcommand("info", "check an SDF font asset and print its sizes");
    info->add_option("FILE", infoFile, "an SDF font asset")->required();
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    if (makeCmd->parsed()) return Make(make);
    return Info(infoFile);
}

// wmap: makes and dumps map data files (docs/formats/map-data.md).
//
//   wmap make DESC.json OUT     the file described by DESC.json
//   wmap dump [--cell N] FILE   the file as the client's reader sees it
//
// Exit status: 0 done, 1 refused or failed, 2 wrong usage.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/common/Cli.h"
#include "apps/common/JsonText.h"
#include "scene/MapFileWriter.h"
#include "scene/TerrainLoader.h"

namespace fs = std::filesystem;

namespace {

// Turns a JSON description into a map data file, or prints what such a file holds. Make reads and
// checks the description, builds the whole file in memory and only then touches the disk. Dump
// goes the other way: it loads the file, hands the bytes to TerrainLoader and prints the header,
// records and grids from the result. Both report failure through Fail, whose return value becomes
// the exit status.
constexpr const char* kUsage =
    "usage: wmap make DESC.json OUT\n"
    "       wmap dump [--cell N] FILE\n";

int Fail(const std::string& what) {
    std::fprintf(stderr, "wmap: %s\n", what.c_str());
    return 1;
}

// An empty file counts as read: out is left with no bytes and the result is true, so the caller
// has to judge it. False means the file would not open or reading broke off.
bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Make(const fs::path& descPath, const fs::path& out) {
    std::vector<std::uint8_t> text;
    if (!ReadFile(descPath, text)) return Fail(descPath.string() + ": cannot read the file");
    nlohmann::json j;
    std::string error;
    if (!wc::ParseJsonText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), descPath.string(), j,
                           error))
        return Fail(error);
    wc::MapFileDesc desc;
    if (!wc::MapFileWriter::FromJson(j, desc, error)) return Fail(descPath.string() + ": " + error);
    const std::vector<std::uint8_t> bytes = wc::MapFileWriter::File(desc);
    // Written under a temporary name and renamed, so a failed run leaves no
    // half-written file.
    const fs::path tmp = out.string() + ".tmp";
    {
        // For "a.map" the temporary name is "a.map.tmp" in the same folder, which keeps the rename
        // within one folder. A leftover from an earlier run is overwritten.
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o) return Fail(out.string() + ": cannot write the file");
        o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing writes out what is still buffered, so a full disk may show up only here; testing
        // the stream before this would miss it.
        o.close();
        if (!o) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return Fail(out.string() + ": cannot write the file");
        }
    }
    std::error_code ec;
    // An existing OUT is replaced in this one step; a run that fails earlier leaves it as it was.
    fs::rename(tmp, out, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return Fail(out.string() + ": cannot write the file");
    }
    return 0;
}

// Searches backwards through LegendValue, so the value of each character is defined only by the
// writer. A result of 0 means no character in the list stands for v, which makes PrintGrid fall
// back to numbers.
char LegendChar(std::uint8_t v) {
    static const char kChars[] = ".#wshofj~";
    for (const char* c = kChars; *c; ++c)
        if (wc::MapFileWriter::LegendValue(*c) == v) return *c;
    return 0;
}

void PrintGrid(const char* title, const wc::ZoneGrid& g) {
    // The form is chosen once for the whole grid: a single value without a character switches
    // every cell to numbers. Numbers need the space between them, so cells 0 and 12 print as "0
    // 12", not "012".
    bool legend = true;
    for (std::uint8_t v : g.cells) legend = legend && LegendChar(v) != 0;
    std::printf("%s (%d x %d, top row first):\n", title, g.width, g.height);
    for (int y = 0; y < g.height; ++y) {
        std::string row = "  ";
        for (int x = 0; x < g.width; ++x) {
            if (legend) {
                row += LegendChar(g.at(x, y));
            } else {
                if (x) row += ' ';
                row += std::to_string(g.at(x, y));
            }
        }
        std::printf("%s\n", row.c_str());
    }
}

int Dump(const fs::path& file, int cell) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(file, bytes)) return Fail(file.string() + ": cannot read the file");
    const wc::MapFileResult r = wc::TerrainLoader::Analyse(bytes, cell, cell, true);
    // Each status listed here except Ok returns, so the printing below runs only on a file that
    // was accepted. ReadFile has already turned away an unreadable file, which is why NoFile is
    // reported as an empty one.
    switch (r.status) {
    case wc::MapFileStatus::NoFile: return Fail(file.string() + ": empty file");
    case wc::MapFileStatus::FormatError: return Fail(file.string() + ": not a map data file (tag)");
    case wc::MapFileStatus::NeedUpdate:
        return Fail(file.string() + ": version " + std::to_string(r.content.header.version) + ", only 11 is read");
    case wc::MapFileStatus::InflateFailed: return Fail(file.string() + ": the compressed body is damaged");
    case wc::MapFileStatus::Error: return Fail(file.string() + ": " + r.error);
    case wc::MapFileStatus::Ok: break;
    }
    const wc::MapFileContent& c = r.content;
    std::printf("version %u, body %u bytes\n", c.header.version, c.header.orient_length);
    std::printf("map %d x %d units, tile size %d, tile path \"%s\", tile level %d\n", c.scene.map_width,
                c.scene.map_height, c.scene.tile_size, c.scene.tile_path.c_str(), c.scene.tile_level);
    std::printf("minimap %d x %d \"%s\"; background \"%s\"\n", c.minimap.minimap_width, c.minimap.minimap_height,
                c.minimap.minimap_path.c_str(), c.background.base_map.c_str());
    std::printf("grid records %d, tile sprites %zu, particles %zu, waters %zu\n", c.scene.grid_count,
                c.tileSprites.size(), c.particles.size(), c.waters.size());
    for (const auto& s : c.tileSprites) std::printf("  tile sprite \"%s\" at %d,%d\n", s.name.c_str(), s.pos_x, s.pos_y);
    for (const auto& s : c.particles) std::printf("  particle \"%s\" at %d,%d\n", s.name.c_str(), s.pos_x, s.pos_y);
    for (const auto& w : c.waters) std::printf("  water \"%s\"\n", w.texture_name.c_str());
    std::printf("cells of %d units: %d x %d\n", cell, c.width, c.height);
    PrintGrid("zone grid", *c.zone);
    if (c.area) PrintGrid("area grid", *c.area);
    else std::printf("no area grid\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Map data files (docs/formats/map-data.md).\nExit codes: 0 done, 1 refused or failed, 2 wrong arguments.",
                 "wmap"};
    wc::cli::Prepare(app, kUsage);
    app.require_subcommand(1);
    // first holds DESC.json for make and FILE for dump. Sharing it works because exactly one
    // subcommand is accepted per run.
    std::string first, second;
    int cell = 32;
    auto* make = app.add_subcommand("make", "write the map data file described by DESC.json");
    make->add_option("DESC.json", first, "the description")->required();
    make->add_option("OUT", second, "the file to write")->required();
    auto* dump = app.add_subcommand("dump", "print the header, the records and the grids as the client reads them");
    // The check keeps zero and negative cell sizes from reaching the reader.
    dump->add_option("--cell", cell, "the reader's cell size in map units (default 32)")
        ->type_name("N")
        ->check(wc::cli::WholeNumber(1, std::numeric_limits<int>::max()));
    dump->add_option("FILE", first, "a map data file")->required();
    if (auto code = wc::cli::Parse(app, argc, argv)) return *code;
    // Parse has let through exactly one subcommand, so anything but make is dump.
    if (make->parsed()) return Make(first, second);
    return Dump(first, cell);
}

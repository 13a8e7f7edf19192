/*
 * Builds the binary map file from a description and fills such a description from JSON. For
 * writing, one growing byte buffer is handed to the shared field lists of the records, so their
 * order is the file order; the grids follow, and the whole body is then deflated behind a 12-byte
 * plain header. The JSON side checks keys, types and shapes as it goes and throws a Fault at the
 * first problem, which the public entry points turn into false and a text. Section counts are
 * computed while writing, so a description needs only its lists filled.
 */
#include "scene/MapFileWriter.h"

#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "core/text/Format.h"

namespace wc {
namespace {

// Byte sink that doubles as the visitor of the record field lists: the type of each field picks
// the call operator. The lists must get it as an lvalue, as Body does, so that one buffer collects
// all sections.
class Out {
public:
    // Shifting puts the low byte first whatever the byte order of the machine: 0x0102 becomes 02
    // 01 00 00.
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    // Copies the bit pattern instead of converting the value, so 1.0f goes out as 00 00 80 3F.
    void F32(float f) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        U32(u);
    }
    // The length counts bytes, not characters, and no terminator follows: "ab" takes six bytes, an
    // empty string four zero bytes.
    void Str(const std::string& s) {
        I32(static_cast<std::int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void Raw(const std::vector<std::uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // One record field, as the record's field list hands it over.
    void operator()(std::int32_t v) { I32(v); }
    void operator()(std::uint32_t v) { U32(v); }
    void operator()(float v) { F32(v); }
    void operator()(const std::string& s) { Str(s); }
    std::vector<std::uint8_t> bytes;
};

// Carries the finished message from the nested helpers up to GridFromRows or FromJson. It is not a
// std::exception, so it has to be caught by its own type.
struct Fault {
    std::string text;
};

// The pointer refers into j and must not outlive it. A key holding null is still found, so it is
// not the same as a missing one.
const nlohmann::json* Get(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// A missing key leaves out untouched, so callers set the default or derived value first. A key
// that is present must have the right type; null is refused too.
template <class T>
void Take(const nlohmann::json& j, const char* key, T& out, const std::string& at) {
    const nlohmann::json* v = Get(j, key);
    if (!v) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!v->is_string()) throw Fault{at + key + ": text expected"};
        out = v->get<std::string>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v->is_number()) throw Fault{at + key + ": number expected"};
        out = v->get<T>();
    } else {
        // The value is compared in 64 bits before it is narrowed: 4294967295 fits an unsigned
        // field but is refused for a signed one, and -1 the other way round.
        if (!v->is_number_integer()) throw Fault{at + key + ": integer expected"};
        const auto n = v->get<std::int64_t>();
        if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            throw Fault{at + key + ": out of range"};
        out = static_cast<T>(n);
    }
}

// Refuses unknown keys, so that a misspelt one is reported instead of quietly leaving a default in
// place. The prefix at is empty for the root or ends in a dot, which is cut for the object
// message: "waters[0]." gives "waters[0]: object expected".
void CheckKeys(const nlohmann::json& j, std::initializer_list<const char*> keys, const std::string& at) {
    if (!j.is_object()) throw Fault{(at.empty() ? std::string("(root)") : at.substr(0, at.size() - 1)) + ": object expected"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) throw Fault{at + it.key() + ": unknown key"};
    }
}

// Row i of the input becomes y = i and the position in the row becomes x: the single row "..#"
// gives a grid 3 wide and 1 high with at(2, 0) = 1. Text rows and number rows may be mixed in one
// grid.
ZoneGrid Grid(const nlohmann::json& rows, const std::string& at) {
    if (!rows.is_array() || rows.empty()) throw Fault{at + ": non-empty list of rows expected"};
    std::vector<std::vector<int>> cells;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto& row = rows[y];
        const std::string rat = FormatText("{0}[{1}]", at, y);
        std::vector<int> line;
        if (row.is_string()) {
            for (char c : row.get<std::string>()) {
                const int v = MapFileWriter::LegendValue(c);
                if (v < 0) throw Fault{rat + ": '" + std::string(1, c) + "' is not a legend character"};
                line.push_back(v);
            }
        } else if (row.is_array()) {
            for (const auto& v : row) {
                if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 255)
                    throw Fault{rat + ": zone bytes are integers 0..255"};
                line.push_back(v.get<int>());
            }
        } else {
            throw Fault{rat + ": text or list of integers expected"};
        }
        // Together with the test for an empty list above, this keeps width and height at 1 or
        // more.
        if (line.empty()) throw Fault{rat + ": empty row"};
        if (!cells.empty() && line.size() != cells[0].size())
            throw Fault{FormatText("{0}: {1} cells, row 0 has {2}", rat, line.size(), cells[0].size())};
        cells.push_back(std::move(line));
    }
    // The input is indexed row first while at takes the column first, hence the swapped indices in
    // the copy.
    ZoneGrid g(static_cast<std::int32_t>(cells[0].size()), static_cast<std::int32_t>(cells.size()));
    for (std::int32_t y = 0; y < g.height; ++y)
        for (std::int32_t x = 0; x < g.width; ++x) g.at(x, y) = static_cast<std::uint8_t>(cells[y][x]);
    return g;
}

// Serves particles as well, since they share the record. Missing keys keep the zero defaults.
void SpriteFromJson(const nlohmann::json& j, TileSpriteBase& r, const std::string& at) {
    CheckKeys(j, {"type", "name", "level", "posX", "posY", "startX", "startY", "endX", "endY", "degree", "scaleX",
                  "scaleY", "shieldLevel"},
              at);
    Take(j, "type", r.type, at);
    Take(j, "name", r.name, at);
    Take(j, "level", r.level, at);
    Take(j, "posX", r.pos_x, at);
    Take(j, "posY", r.pos_y, at);
    Take(j, "startX", r.start_x, at);
    Take(j, "startY", r.start_y, at);
    Take(j, "endX", r.end_x, at);
    Take(j, "endY", r.end_y, at);
    Take(j, "degree", r.degree, at);
    Take(j, "scaleX", r.scale_x, at);
    Take(j, "scaleY", r.scale_y, at);
    Take(j, "shieldLevel", r.shield_level, at);
}

}  // namespace

// Every value except that of '.' is a single bit, so a character names one flag; a combination
// such as 5 (block and safe) needs a row of numbers. -1 lies outside the byte range and cannot be
// mistaken for a zone.
int MapFileWriter::LegendValue(char c) {
    switch (c) {
    case '.': return 0;
    case '#': return 1;
    case 'w': return 2;
    case 's': return 4;
    case 'h': return 8;
    case 'o': return 16;
    case 'f': return 32;
    case 'j': return 64;
    case '~': return 128;
    default: return -1;
    }
}

// Goes through a JSON array so that both inputs obey the same checks. The grid is assigned only
// after all rows passed, so it keeps its old content on failure.
bool MapFileWriter::GridFromRows(const std::vector<std::string>& rows, ZoneGrid& grid, std::string& error) {
    try {
        grid = Grid(nlohmann::json(rows), "rows");
        return true;
    } catch (const Fault& f) {
        error = f.text;
        return false;
    }
}

// The order of the sections is the format: scene, minimap, background, the reserved block,
// sprites, particles, waters, then the grids and the tail.
std::vector<std::uint8_t> MapFileWriter::Body(const MapFileDesc& d) {
    Out o;
    // The counts are those of the lists that follow.
    SceneBase s = d.scene;
    // These overwrite whatever counts the description holds, in a copy because d is const. Sprites
    // and particles have the same layout and no separator, so only the counts tell where one list
    // ends.
    s.tile_sprite_count = static_cast<std::int32_t>(d.tileSprites.size());
    s.particle_count = static_cast<std::int32_t>(d.particles.size());
    s.water_count = static_cast<std::int32_t>(d.waters.size());
    SceneFields(std::as_const(s), o);
    MiniMapFields(d.minimap, o);
    BackGroundFields(d.background, o);
    // Appends 16 zero bytes for each counted grid, 48 for a count of 3; zero or a negative count
    // adds nothing.
    if (s.grid_count > 0) o.bytes.resize(o.bytes.size() + 16u * static_cast<std::size_t>(s.grid_count), 0);
    for (const auto& r : d.tileSprites) TileSpriteFields(r, o);
    for (const auto& r : d.particles) TileSpriteFields(r, o);
    for (const auto& w : d.waters) WaterObjectFields(w, o);
    // The cells go out as they are stored, without a size in front.
    o.Raw(d.zone.cells);
    if (d.area) o.Raw(d.area->cells);
    o.Raw(d.tail);
    // The explicit move is needed because bytes is a member, not a local variable, and would
    // otherwise be copied.
    return std::move(o.bytes);
}

// The announced length is written as given and is not compared with the body, so a caller can
// produce a header that disagrees with it.
std::vector<std::uint8_t> MapFileWriter::Wrap(const std::vector<std::uint8_t>& body, std::uint32_t announced,
                                              std::uint32_t fourcc, std::uint32_t version) {
    // size is the capacity on entry to compress2 and the bytes really used afterwards; the bound
    // covers the worst case, and the buffer is cut to the true length below.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<std::uint8_t> out(12 + size);
    compress2(out.data() + 12, &size, body.data(), static_cast<uLong>(body.size()), Z_BEST_COMPRESSION);
    out.resize(12 + size);
    // Three little-endian words at offsets 0, 4 and 8; version 11 gives 0B 00 00 00 at offset 4.
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(fourcc >> (8 * i));
        out[4 + i] = static_cast<std::uint8_t>(version >> (8 * i));
        out[8 + i] = static_cast<std::uint8_t>(announced >> (8 * i));
    }
    return out;
}

// Announces the length of the body before compression, which is what the header field holds.
std::vector<std::uint8_t> MapFileWriter::File(const MapFileDesc& desc) {
    const std::vector<std::uint8_t> body = Body(desc);
    return Wrap(body, static_cast<std::uint32_t>(body.size()), desc.fourcc, desc.version);
}

// Fills d step by step and appends to its lists, so pass a fresh description and discard it when
// the result is false. The fourcc, version and tail have no key and keep their values.
bool MapFileWriter::FromJson(const nlohmann::json& j, MapFileDesc& d, std::string& error) {
    try {
        CheckKeys(j, {"cellSize", "mapWidth", "mapHeight", "zone", "area", "tileSize", "tilePath", "tileLevel",
                      "terrainTextures", "gridCount", "minimap", "background", "tileSprites", "particles", "waters"},
                  "");
        std::int32_t cell = 32;
        Take(j, "cellSize", cell, "");
        if (cell < 1) throw Fault{"cellSize: must be 1 or more"};
        const nlohmann::json* zone = Get(j, "zone");
        if (!zone) throw Fault{"zone: missing"};
        d.zone = Grid(*zone, "zone");
        if (const nlohmann::json* area = Get(j, "area")) {
            // Both grids must match in shape, since the body stores no separate size for the area
            // grid.
            d.area = Grid(*area, "area");
            if (d.area->width != d.zone.width || d.area->height != d.zone.height)
                throw Fault{"area: shape differs from zone"};
        }
        // Derived before the two Take calls, so an explicit mapWidth or mapHeight wins. A zone 10
        // cells wide with cells of 32 gives 320.
        d.scene.map_width = d.zone.width * cell;
        d.scene.map_height = d.zone.height * cell;
        Take(j, "mapWidth", d.scene.map_width, "");
        Take(j, "mapHeight", d.scene.map_height, "");
        Take(j, "tileSize", d.scene.tile_size, "");
        Take(j, "tilePath", d.scene.tile_path, "");
        Take(j, "tileLevel", d.scene.tile_level, "");
        Take(j, "terrainTextures", d.scene.terrain_texture_list, "");
        Take(j, "gridCount", d.scene.grid_count, "");
        // Bounds the zero block that Body appends to 16 MiB.
        if (d.scene.grid_count < 0 || d.scene.grid_count > (1 << 20)) throw Fault{"gridCount: 0 .. 1048576"};
        if (const nlohmann::json* m = Get(j, "minimap")) {
            CheckKeys(*m, {"width", "height", "path"}, "minimap.");
            Take(*m, "width", d.minimap.minimap_width, "minimap.");
            Take(*m, "height", d.minimap.minimap_height, "minimap.");
            Take(*m, "path", d.minimap.minimap_path, "minimap.");
        }
        if (const nlohmann::json* b = Get(j, "background")) {
            const std::string at = "background.";
            CheckKeys(*b, {"map", "camX", "camY", "camRatio", "mapWidth", "mapHeight", "oriWidth", "oriHeight"}, at);
            Take(*b, "map", d.background.base_map, at);
            Take(*b, "camX", d.background.base_cam_x, at);
            Take(*b, "camY", d.background.base_cam_y, at);
            Take(*b, "camRatio", d.background.base_cam_ratio, at);
            Take(*b, "mapWidth", d.background.base_map_width, at);
            Take(*b, "mapHeight", d.background.base_map_height, at);
            Take(*b, "oriWidth", d.background.ori_map_width, at);
            Take(*b, "oriHeight", d.background.ori_map_height, at);
        }
        for (const char* key : {"tileSprites", "particles"}) {
            const nlohmann::json* list = Get(j, key);
            if (!list) continue;
            if (!list->is_array()) throw Fault{std::string(key) + ": list expected"};
            // Compared as std::string because comparing the key pointers would test addresses, not
            // text.
            auto& out = std::string(key) == "tileSprites" ? d.tileSprites : d.particles;
            for (std::size_t i = 0; i < list->size(); ++i) {
                out.emplace_back();
                SpriteFromJson((*list)[i], out.back(), FormatText("{0}[{1}].", key, i));
            }
        }
        if (const nlohmann::json* list = Get(j, "waters")) {
            if (!list->is_array()) throw Fault{"waters: list expected"};
            for (std::size_t i = 0; i < list->size(); ++i) {
                const std::string at = FormatText("waters[{0}].", i);
                const auto& w = (*list)[i];
                CheckKeys(w, {"texture", "alpha", "grids", "speed"}, at);
                d.waters.emplace_back();
                Take(w, "texture", d.waters.back().texture_name, at);
                Take(w, "alpha", d.waters.back().alpha, at);
                Take(w, "grids", d.waters.back().water_grid_list, at);
                Take(w, "speed", d.waters.back().water_speed, at);
            }
        }
        return true;
    } catch (const Fault& f) {
        error = f.text;
        return false;
    }
}

}  // namespace wc

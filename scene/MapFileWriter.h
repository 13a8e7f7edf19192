#pragma once
// Writer of the map data file (docs/formats/map-data.md), for the `wmap`
// tool, the demo and tests. It writes the layout the reader expects: the
// header, then one zlib stream of the body (records, zone grid column by
// column, optional area grid, optional trailing bytes).
//
// A description in JSON (what `wmap make` reads) gives the grid as rows of
// cells, top row first; each row is a text of legend characters or a list of
// zone bytes:
//   '.' 0 free, '#' 1 block, 'w' 2 way, 's' 4 safe, 'h' 8 shadow,
//   'o' 16 obstruction, 'f' 32 fly, 'j' 64 jump, '~' 128 swim.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "scene/MapFileRecords.h"
#include "scene/ZoneGrid.h"

namespace wc {

struct MapFileDesc {
    std::uint32_t fourcc = 0x534D4150;
    std::uint32_t version = 11;
    SceneBase scene;  // counts are taken from the lists below
    MiniMapBase minimap;
    BackGroundBase background;
    std::vector<TileSpriteBase> tileSprites;
    std::vector<TileSpriteBase> particles;
    std::vector<WaterObjectBase> waters;
    ZoneGrid zone;
    std::optional<ZoneGrid> area;
    std::vector<std::uint8_t> tail;  // bytes after the grids
};

class MapFileWriter {
public:
    // The inflated body.
    static std::vector<std::uint8_t> Body(const MapFileDesc& desc);
    // Header and compressed body: the file.
    static std::vector<std::uint8_t> File(const MapFileDesc& desc);
    // The file for a compressed body as given (any bytes), announcing
    // `announced` body bytes.
    static std::vector<std::uint8_t> Wrap(const std::vector<std::uint8_t>& body, std::uint32_t announced,
                                          std::uint32_t fourcc = 0x534D4150, std::uint32_t version = 11);

    // Fills desc from a JSON description; false with the faulty field and the
    // reason in error.
    static bool FromJson(const nlohmann::json& j, MapFileDesc& desc, std::string& error);
    // The zone byte of a legend character; -1 for one outside the legend.
    static int LegendValue(char c);
    // Rows of legend text (top row first) as a grid; false on uneven rows or
    // unknown characters.
    static bool GridFromRows(const std::vector<std::string>& rows, ZoneGrid& grid, std::string& error);
};

}  // namespace wc

#pragma once
// The map data file reader. One file gives the zone grid (one byte of zone
// bits per cell) and, when present, the area-number grid of the same shape;
// the records in front of them are read and dropped. The layout is in
// docs/formats/map-data.md.
//
// A file is read whole before anything is kept: the sizes and both grids are
// committed together, so a refused or damaged file leaves the previous
// file's state in place. Bodies above kMaxBodyBytes (or above what zlib can
// possibly inflate from the compressed size) and grids above kMaxGridCells
// (16 Mi cells, 4096 x 4096) are refused before anything is allocated.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scene/MapFileRecords.h"
#include "scene/ZoneGrid.h"

namespace wc {

enum class MapFileStatus {
    Ok,
    NoFile,         // "No map file set!"
    FormatError,    // "TerrianFile Format Error!"
    NeedUpdate,     // "TerrianFile Need Update!"
    InflateFailed,  // no line
    Error,          // "TerrainLoader AnalyseFileToMgr Error ! ..." with the reason
};

// Everything one file holds, as the reader saw it.
struct MapFileContent {
    TerFileHeader header;
    SceneBase scene;
    MiniMapBase minimap;
    BackGroundBase background;
    // Kept only when asked for (the dump); the loader drops them.
    std::vector<TileSpriteBase> tileSprites;
    std::vector<TileSpriteBase> particles;
    std::vector<WaterObjectBase> waters;
    std::int32_t width = 0;   // W, columns
    std::int32_t height = 0;  // H, rows
    ZoneGridPtr zone;
    ZoneGridPtr area;  // null when the file has none
};

struct MapFileResult {
    MapFileStatus status = MapFileStatus::Ok;
    std::string error;  // the reason, for MapFileStatus::Error
    MapFileContent content;
};

class TerrainLoader {
public:
    static constexpr std::uint32_t kMaxBodyBytes = 64u << 20;
    // 4096 x 4096 cells.
    static constexpr std::int64_t kMaxGridCells = std::int64_t{16} << 20;
    // No deflate stream inflates to more than this many bytes per input byte.
    static constexpr std::uint64_t kMaxInflateRatio = 1032;

    TerrainLoader() = default;
    static TerrainLoader& GetInstance();

    // Cell size in map units for later files; values below 1 are refused.
    void SetGridSize(std::int32_t x, std::int32_t y);
    // Reads one file and, when it is sound, installs its sizes and grids in
    // the fields below. Logs what went wrong; true when installed.
    bool loadMapFile(std::span<const std::uint8_t> bytes);

    // The reading itself, without logging or changing anything.
    static MapFileResult Analyse(std::span<const std::uint8_t> bytes, std::int32_t gridX, std::int32_t gridY,
                                 bool keepRecords = false);

    std::int32_t grid_size_x = 32;
    std::int32_t grid_size_y = 32;
    std::int32_t mask_width = 0;   // W of the last installed file
    std::int32_t mask_height = 0;  // H of the last installed file
    ZoneGridPtr m_v;               // zone grid, m_v->at(x, y)
    ZoneGridPtr m_area_no;         // area numbers, or null
};

}  // namespace wc

#pragma once
// The record of an object-template map: its zone grid (row by row), jump
// points and the size of its picture-tile grid. Read from JSON text with
// JsonHelper (deciphered first when it is an encrypted container).
//
// Records arrive by download, so Read refuses a record whose grids cannot be
// what it claims: negative sizes, a zone grid above kMaxCells, more than
// kMaxTiles tiles, a "pathInfo" shorter than rows x columns or holding values
// outside 0..255, a "pathInfoArray" of another shape, jump points that are
// not pairs of integers.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/MathVector.h"
#include "scene/ZoneGrid.h"

namespace wc {

class MapInfoJson {
public:
    static constexpr std::int64_t kMaxCells = std::int64_t{16} << 20;
    static constexpr std::int64_t kMaxTiles = 1 << 16;

    std::int32_t mapID = 0;
    std::int32_t mapGridRow = 0;
    std::int32_t mapGridCol = 0;
    std::int32_t tileGridRow = 0;
    std::int32_t tileGridCol = 0;
    // Zone bytes row by row; dropped once the grid is built.
    std::vector<std::uint8_t> pathInfo;
    // Jump point cells as (column, row); entries 0 and 1, 2 and 3, ... pair up.
    std::vector<std::vector<std::int32_t>> jumpPoints;
    // The grid [row][column]: a grid of mapGridRow columns of mapGridCol
    // bytes in the zone-grid shape, so rows are x and columns are y.
    ZoneGridPtr pathInfoArray;
    // Every cell whose zone byte is 0, as (row, column), row by row.
    std::vector<engine::Vector2> allWayPoints;
    // Built on the first IsWayPoint.
    std::optional<std::set<std::pair<float, float>>> allWayPointDict;

    // The record of a JSON text; nothing with the reason in error.
    static std::optional<MapInfoJson> Read(std::string_view text, std::string& error);
    // Builds pathInfoArray and allWayPoints from pathInfo and drops it; does
    // nothing when the grid is already there.
    void InitPathInfo();
    bool IsWayPoint(engine::Vector2 point);
};

}  // namespace wc

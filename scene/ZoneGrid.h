#pragma once
// A grid of one byte per cell, addressed by column x and row y, stored as
// the map data file stores it: column by column (the H bytes of column 0,
// then column 1, ...), so cell (x, y) is byte x * height + y. Zone grids and
// area-number grids share this shape; a grid is made once and then shared
// read-only by whoever installed it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wc {

struct ZoneGrid {
    ZoneGrid() = default;
    ZoneGrid(std::int32_t w, std::int32_t h)
        : width(w), height(h), cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}

    std::int32_t width = 0;   // columns
    std::int32_t height = 0;  // rows
    std::vector<std::uint8_t> cells;

    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)];
    }
    std::uint8_t& at(std::int32_t x, std::int32_t y) {
        return cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)];
    }
    bool Contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

using ZoneGridPtr = std::shared_ptr<const ZoneGrid>;

}  // namespace wc

#pragma once
// Small map data files and grids for the scene tests.
#include <string>
#include <vector>

#include "scene/MapFileWriter.h"
#include "scene/ZoneGrid.h"

namespace scenetest {

// Rows of legend text, top row first ('.' free, '#' block, 's' safe, ...).
inline wc::ZoneGrid Grid(const std::vector<std::string>& rows) {
    wc::ZoneGrid g;
    std::string error;
    if (!wc::MapFileWriter::GridFromRows(rows, g, error)) throw std::runtime_error(error);
    return g;
}

inline wc::ZoneGridPtr Shared(wc::ZoneGrid g) { return std::make_shared<const wc::ZoneGrid>(std::move(g)); }

// An open grid of w x h cells.
inline wc::ZoneGrid Open(int w, int h) { return wc::ZoneGrid(w, h); }

// A map description of the given map size whose zone grid is the given grid.
inline wc::MapFileDesc Desc(int mapWidth, int mapHeight, wc::ZoneGrid zone) {
    wc::MapFileDesc d;
    d.scene.map_width = mapWidth;
    d.scene.map_height = mapHeight;
    d.zone = std::move(zone);
    return d;
}

}  // namespace scenetest

// Writes the sources of the demo's object-template map "1001" into the
// folder given as argv[1]: its record (10 x 10 zone cells with a wall in
// row 5 over columns 0 to 7, and 3 x 3 picture tiles), one 64 x 64 PNG per
// tile, and the bundle tool's manifest for the record bundle and the tile
// bundles.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Png.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    constexpr int kRows = 10, kCols = 10, kTiles = 3, kSide = 64;
    std::vector<int> path(kRows * kCols, 0);
    for (int col = 0; col <= 7; ++col) path[5 * kCols + col] = 1;
    const nlohmann::json record = {{"mapID", 1001},          {"mapGridRow", kRows}, {"mapGridCol", kCols},
                                   {"tileGridRow", kTiles},  {"tileGridCol", kTiles}, {"pathInfo", path},
                                   {"jumpPoints", nlohmann::json::array()}};
    std::ofstream(dir + "/map1001.json") << record.dump();

    nlohmann::json bundles = nlohmann::json::array();
    bundles.push_back({{"name", "2dmap/1001/map1001.mirel3d"},
                       {"assets", {{{"name", "map1001"}, {"type", "text"}, {"file", "map1001.json"}}}}});
    for (int row = 0; row < kTiles; ++row) {
        for (int col = 0; col < kTiles; ++col) {
            const std::string key = "1001_" + std::to_string(row) + "_" + std::to_string(col);
            std::vector<std::uint8_t> rgba(kSide * kSide * 4);
            for (int i = 0; i < kSide * kSide; ++i) {
                rgba[i * 4 + 0] = static_cast<std::uint8_t>(80 * row);
                rgba[i * 4 + 1] = static_cast<std::uint8_t>(80 * col);
                rgba[i * 4 + 2] = 160;
                rgba[i * 4 + 3] = 255;
            }
            const std::vector<std::uint8_t> png = engine::EncodePng(kSide, kSide, rgba);
            std::ofstream(dir + "/" + key + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            bundles.push_back({{"name", "2dmap/1001/" + key + ".mirel3d"},
                               {"assets", {{{"name", key}, {"type", "texture"}, {"file", key + ".png"}}}}});
        }
    }
    std::ofstream(dir + "/bundles.json") << nlohmann::json{{"manifest", "maps.manifest"}, {"bundles", bundles}}.dump(1);
    return 0;
}

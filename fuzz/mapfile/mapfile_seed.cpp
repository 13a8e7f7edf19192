// Seeds: a few small maps, as whole files (mode 0) and as bodies (mode 1).
#include <fstream>
#include <string>
#include <vector>

#include "scene/MapFileWriter.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    std::vector<wc::MapFileDesc> maps(3);
    maps[0].zone = wc::ZoneGrid(4, 3);
    maps[0].scene.map_width = 100;
    maps[0].scene.map_height = 70;
    maps[1].zone = wc::ZoneGrid(10, 10);
    // Marks column 5 in rows 0 to 7 and leaves rows 8 and 9 as they were, so the corner-to-corner
    // search meets a grid that is not uniform.
    for (int y = 0; y < 8; ++y) maps[1].zone.at(5, y) = 1;
    maps[1].scene.map_width = maps[1].scene.map_height = 320;
    maps[1].area = wc::ZoneGrid(10, 10);
    // Copied only after maps[0] is filled; the sprite, water and tile fields are then added to the
    // copy alone.
    maps[2] = maps[0];
    maps[2].scene.tile_path = "tiles";
    maps[2].scene.grid_count = 2;
    maps[2].tileSprites.resize(1);
    maps[2].waters.resize(1);
    int i = 0;
    for (const auto& m : maps) {
        std::vector<std::uint8_t> file = wc::MapFileWriter::File(m);
        // Mode 0 makes the target read the rest as a whole file.
        file.insert(file.begin(), 0);
        std::ofstream(dir + "/file" + std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        std::vector<std::uint8_t> body = wc::MapFileWriter::Body(m);
        // Mode 1 makes the target wrap the body itself, announced at its true length.
        body.insert(body.begin(), 1);
        // The counter advances only here, so file0 and body0 come from the same map.
        std::ofstream(dir + "/body" + std::to_string(i++), std::ios::binary)
            .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    }
    return 0;
}

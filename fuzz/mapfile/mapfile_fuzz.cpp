// The map data file reader on outside bytes, and the finder on whatever grid
// it installs. The first byte picks the shape of the input: a whole file as
// given, or a body that is compressed here (so the fuzzer reaches the
// records and grids behind the zlib stream), announced at its own length or
// at a length taken from the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/log/ZLog.h"
#include "scene/MapFileWriter.h"
#include "scene/MapInstance.h"
#include "scene/TerrainLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> in(data + 1, data + size);
    std::vector<std::uint8_t> file;
    if (mode % 3 == 0) {
        file = in;
    } else {
        std::uint32_t announced = static_cast<std::uint32_t>(in.size());
        if (mode % 3 == 2 && in.size() >= 4) {
            announced = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
                        (static_cast<std::uint32_t>(in[2]) << 16);
            in.erase(in.begin(), in.begin() + 4);
        }
        file = wc::MapFileWriter::Wrap(in, announced);
    }
    static wc::TerrainLoader loader;
    loader.SetGridSize(1 + (mode >> 4), 1 + (mode >> 4));
    if (!loader.loadMapFile(file)) return 0;
    wc::MapInstance& map = wc::MapInstance::GetInstance();
    if (!map.CreateZoneInfo(loader.m_v, loader.mask_width, loader.mask_height)) __builtin_trap();
    map.CreateAreaNoInfo(loader.m_area_no, loader.mask_width, loader.mask_height);
    if (static_cast<std::int64_t>(loader.mask_width) * loader.mask_height <= 4096) {
        map.LegendFindWay(engine::Vector2(0, 0),
                          engine::Vector2(static_cast<float>(loader.mask_width - 1),
                                          static_cast<float>(loader.mask_height - 1)),
                          static_cast<float>(mode & 7), true);
        map.GetPathWithJumpPoint(nullptr);
    }
    return 0;
}

// Reading a 1024 x 1024-cell map data file against zlib's uncompress of its
// body into a buffer of the same size, in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <zlib.h>

#include "scene/MapFileWriter.h"
#include "scene/TerrainLoader.h"

namespace {

// Builds one map file in memory, then times the terrain loader on it against a bare zlib
// decompression of the same body. The file is made once, on the first call, and shared by
// reference, so neither benchmark times its creation. Both rates count the bytes of the compressed
// file, not of the decompressed body.
const std::vector<std::uint8_t>& File() {
    static const std::vector<std::uint8_t> file = [] {
        wc::MapFileDesc d;
        d.zone = wc::ZoneGrid(1024, 1024);
        d.area = wc::ZoneGrid(1024, 1024);
        std::mt19937 rng(3);
        // Walls in runs and a few area numbers, as drawn maps have.
        for (int x = 0; x < 1024; ++x)
            for (int y = 0; y < 1024; ++y) {
                // Blocks of 16 by 24 cells form the runs: x 80, y 0 gives 5 + 0, a multiple of 5,
                // so a wall. Other cells become walls about once in 50.
                d.zone.at(x, y) = ((x / 16 + y / 24) % 5 == 0 || rng() % 50 == 0) ? 1 : 0;
                // Gives 0 to 63, which fits a byte: the last cell has 7 + 8 * 7 = 63.
                d.area->at(x, y) = static_cast<std::uint8_t>(x / 128 + 8 * (y / 128));
            }
        d.scene.map_width = d.scene.map_height = 1024 * 32;
        d.scene.tile_path = "tiles/big";
        d.tileSprites.resize(200);
        return wc::MapFileWriter::File(d);
    }();
    return file;
}

void BM_LoadMapFile(benchmark::State& state) {
    const auto& file = File();
    wc::TerrainLoader loader;
    for (auto _ : state) {
        if (!loader.loadMapFile(file)) state.SkipWithError("not read");
        benchmark::DoNotOptimize(loader.m_v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void BM_ZlibUncompress(benchmark::State& state) {
    const auto& file = File();
    // The decompressed size, stored low byte first at offset 8; the zlib stream starts at 12. Each
    // byte is widened before its shift.
    const uLongf announced = static_cast<uLongf>(file[8]) | (static_cast<uLongf>(file[9]) << 8) |
                             (static_cast<uLongf>(file[10]) << 16) | (static_cast<uLongf>(file[11]) << 24);
    for (auto _ : state) {
        // Allocated inside the loop, so the baseline also pays for making its output buffer.
        std::vector<std::uint8_t> body(announced);
        // Capacity on entry and bytes written on return, so it is set again for each call.
        uLongf len = announced;
        if (uncompress(body.data(), &len, file.data() + 12, static_cast<uLong>(file.size() - 12)) != Z_OK)
            state.SkipWithError("uncompress");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

}  // namespace

BENCHMARK(BM_LoadMapFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

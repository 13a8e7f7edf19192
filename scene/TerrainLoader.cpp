/*
 * Turns the bytes of one map file into grids in two steps. Analyse checks the 12-byte header,
 * inflates what follows and walks the body front to back, gathering everything in a result of its
 * own and turning exceptions into a status. loadMapFile then logs a failure or moves the sizes and
 * grids into the loader's fields. The cell size from SetGridSize must be in place before
 * loadMapFile, because it decides how many cells are read.
 */
#include "scene/TerrainLoader.h"

#include <exception>
#include <memory>
#include <new>

#include "core/crypto/DataDeflate.h"
#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "scene/SceneConfig.h"

namespace wc {
namespace {

constexpr std::size_t kHeaderBytes = 12;

// bytesToInt gives 0 when fewer than four bytes are left, which looks like a stored 0, so the
// header length is tested before this is used.
std::uint32_t U32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(WReadStream::bytesToInt(b, at));
}

// Cells needed to cover `size` map units with cells of `cell` units, in
// 64-bit arithmetic so that no size can overflow.
std::int64_t Cells(std::int32_t size, std::int32_t cell) {
    // Rounds up: 100 units with cells of 32 give 131 / 32 = 4 cells. A size of 0 gives 0 cells,
    // which ReadBody refuses.
    return (static_cast<std::int64_t>(size) + cell - 1) / cell;
}

// Allocates w * h cells, so both sizes must have passed the cell limit first. A body that ends
// early does not throw here: the read fills only the leading cells.
std::shared_ptr<ZoneGrid> ReadGrid(WReadStream& reader, std::int32_t w, std::int32_t h) {
    auto grid = std::make_shared<ZoneGrid>(w, h);
    reader.Read(*grid);
    return grid;
}

// The body has no offsets to jump to, so each part must be consumed in file order to reach the
// next. The counts read into out.scene drive the loops below.
void ReadBody(std::span<const std::uint8_t> body, std::int32_t gridX, std::int32_t gridY, bool keepRecords,
              MapFileContent& out) {
    WReadStream reader(body);
    SceneInfo::readFromStream(reader, out.scene);
    MiniMapInfo::readFromStream(reader, out.minimap);
    BackGroundInfo::readFromStream(reader, out.background);
    // Passes over 16 bytes for each counted entry without reading them; a count of 3 skips 48
    // bytes.
    reader.Seek(16u * static_cast<std::uint32_t>(out.scene.grid_count));
    TileSpriteBase sprite;
    // Records are parsed even when they are not kept, since parsing is what moves the reader on. A
    // count of zero or below runs no pass.
    for (std::int32_t i = 0; i < out.scene.tile_sprite_count; ++i) {
        TileSpriteInfo::readFromStream(reader, sprite);
        if (keepRecords) out.tileSprites.push_back(sprite);
    }
    // Particles share the tile sprite record layout, hence the same reader and the same scratch
    // record.
    for (std::int32_t i = 0; i < out.scene.particle_count; ++i) {
        TileSpriteInfo::readFromStream(reader, sprite);
        if (keepRecords) out.particles.push_back(sprite);
    }
    WaterObjectBase water;
    for (std::int32_t i = 0; i < out.scene.water_count; ++i) {
        WaterObjectInfo::readFromStream(reader, water);
        if (keepRecords) out.waters.push_back(water);
    }
    const std::int64_t w = Cells(out.scene.map_width, gridX);
    const std::int64_t h = Cells(out.scene.map_height, gridY);
    // Tested before ReadGrid allocates and before the sizes are narrowed to 32 bits. The signs are
    // tested first, so the product is only formed from positive values below 2^31 and fits in 64
    // bits.
    if (w <= 0 || h <= 0 || w * h > TerrainLoader::kMaxGridCells) {
        throw MapReadError(FormatText("grid of {0} x {1} cells (map {2} x {3}) is outside 1 .. {4} cells", w, h,
                                      out.scene.map_width, out.scene.map_height, TerrainLoader::kMaxGridCells));
    }
    out.width = static_cast<std::int32_t>(w);
    out.height = static_cast<std::int32_t>(h);
    out.zone = ReadGrid(reader, out.width, out.height);
    // No flag announces the area grid; it is recognised by exactly one more grid's worth of bytes
    // being left. For 4 x 3 cells that is 12 bytes; with any other remainder area stays null.
    if (static_cast<std::int64_t>(reader.GetSpace()) == w * h) out.area = ReadGrid(reader, out.width, out.height);
}

}  // namespace

TerrainLoader& TerrainLoader::GetInstance() {
    static TerrainLoader instance;
    return instance;
}

// Both values are accepted or neither: (16, 0) leaves the previous pair. Cells divides by them, so
// zero must not get in. Grids already installed keep the cell size they were read with.
void TerrainLoader::SetGridSize(std::int32_t x, std::int32_t y) {
    if (x < 1 || y < 1) {
        ZLog::LogError("TerrainLoader SetGridSize refused: {0} x {1}", x, y);
        return;
    }
    grid_size_x = x;
    grid_size_y = y;
}

MapFileResult TerrainLoader::Analyse(std::span<const std::uint8_t> bytes, std::int32_t gridX, std::int32_t gridY,
                                     bool keepRecords) {
    MapFileResult r;
    if (bytes.empty()) {
        r.status = MapFileStatus::NoFile;
        return r;
    }
    try {
        // Repeated here because callers can pass their own cell size without going through
        // SetGridSize.
        if (gridX < 1 || gridY < 1) throw MapReadError(FormatText("cell size {0} x {1}", gridX, gridY));
        if (bytes.size() < kHeaderBytes) {
            throw MapReadError(FormatText("file of {0} bytes is shorter than the 12-byte header", bytes.size()));
        }
        TerFileHeader& head = r.content.header;
        head.fourcc = U32At(bytes, 0);
        head.version = U32At(bytes, 4);
        head.orient_length = U32At(bytes, 8);
        // The file kind is tested before the version, so a foreign file is reported as a format
        // error whatever its version field holds.
        if (head.fourcc != static_cast<std::uint32_t>(SceneConfig::WINCLIENT_SCENE_FILE)) {
            r.status = MapFileStatus::FormatError;
            return r;
        }
        if (head.version != static_cast<std::uint32_t>(SceneConfig::SCENE_FILE_VERSION)) {
            r.status = MapFileStatus::NeedUpdate;
            return r;
        }
        const std::size_t compressed = bytes.size() - kHeaderBytes;
        // orient_length comes from the file and sizes the allocation below. With 1000 compressed
        // bytes, at most 1,032,000 bytes may be announced. The fixed cap also keeps the body size
        // within the int that Inflate takes.
        if (head.orient_length > kMaxBodyBytes ||
            head.orient_length > static_cast<std::uint64_t>(compressed) * kMaxInflateRatio) {
            throw MapReadError(FormatText("announced body of {0} bytes is above the limit for {1} compressed bytes",
                                          head.orient_length, compressed));
        }
        if (compressed > static_cast<std::size_t>(INT32_MAX)) throw MapReadError("compressed body too large");
        std::vector<std::uint8_t> body(head.orient_length);
        // An empty vector may return a null data pointer; this byte gives Inflate a real address
        // to go with the length 0.
        static std::uint8_t none = 0;
        int consumed = 0;
        if (DataDeflate::Inflate(bytes.data() + kHeaderBytes, static_cast<int>(compressed),
                                 body.empty() ? &none : body.data(), static_cast<int>(body.size()), nullptr,
                                 &consumed) < 0) {
            r.status = MapFileStatus::InflateFailed;
            return r;
        }
        // The stream runs to the end of the file: anything after it is not
        // part of a map this reader knows.
        if (static_cast<std::size_t>(consumed) != compressed)
            throw MapReadError(FormatText("{0} bytes after the zlib stream", compressed - consumed));
        ReadBody(body, gridX, gridY, keepRecords, r.content);
    } catch (const std::bad_alloc&) {
        r.status = MapFileStatus::Error;
        r.error = "out of memory for the grid";
    } catch (const std::exception& ex) {
        r.status = MapFileStatus::Error;
        r.error = ex.what();
    }
    // An exception in ReadBody can leave records or a zone grid half gathered. Only the header
    // survives, so a caller can still see what the file claimed to be.
    if (r.status != MapFileStatus::Ok) {
        const TerFileHeader head = r.content.header;
        r.content = MapFileContent{};
        r.content.header = head;
    }
    return r;
}

bool TerrainLoader::loadMapFile(std::span<const std::uint8_t> bytes) {
    MapFileResult r = Analyse(bytes, grid_size_x, grid_size_y);
    switch (r.status) {
    case MapFileStatus::NoFile:
        ZLog::LogWarning("No map file set!");
        return false;
    case MapFileStatus::FormatError:
        ZLog::LogWarning("TerrianFile Format Error!");
        return false;
    case MapFileStatus::NeedUpdate:
        ZLog::LogWarning("TerrianFile Need Update!");
        return false;
    case MapFileStatus::InflateFailed:
        return false;
    case MapFileStatus::Error:
        ZLog::LogError("TerrainLoader AnalyseFileToMgr Error ! Please check the map file! {0}", r.error);
        return false;
    case MapFileStatus::Ok:
        break;
    }
    // Reached only with status Ok. A file without an area grid sets m_area_no to null, so the
    // previous map's areas never sit beside the new zone grid.
    mask_width = r.content.width;
    mask_height = r.content.height;
    m_v = std::move(r.content.zone);
    m_area_no = std::move(r.content.area);
    return true;
}

}  // namespace wc

// The map data file reader against files made by the writer and damaged by
// hand: what it installs, what it refuses with which line, and that a refusal
// leaves the previous file's sizes and grids in place.
#include <gtest/gtest.h>

#include <functional>

#include "scene/SceneConfig.h"
#include "scene/TerrainLoader.h"
#include "tests/scene/MapFixtures.h"
#include "tests/support/LogCapture.h"

namespace scenetest {
namespace {

using wc::MapFileDesc;
using wc::MapFileWriter;
using wc::TerrainLoader;
using Bytes = std::vector<std::uint8_t>;

// A 100 x 70 map (4 x 3 cells of 32) whose cell (x, y) holds 10 x + y + 1.
MapFileDesc Map4x3() {
    wc::ZoneGrid g(4, 3);
    // The cells hold 1 to 3, 11 to 13, 21 to 23 and 31 to 33: all different and none zero, so a
    // swapped axis or an unread cell shows.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y) g.at(x, y) = static_cast<std::uint8_t>(10 * x + y + 1);
    // Partial cells count: 100 / 32 is 3.125 and gives 4 columns, 70 / 32 gives 3 rows.
    return Desc(100, 70, g);
}

// Overwrites four bytes in place, lowest byte first; the buffer must already reach at + 4.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The body with its last `cut` bytes removed, announced at its cut length.
Bytes Cut(const MapFileDesc& d, std::size_t cut) {
    Bytes body = MapFileWriter::Body(d);
    body.erase(body.end() - static_cast<std::ptrdiff_t>(cut), body.end());
    // Announcing the shortened length keeps header and stream in agreement, so the missing bytes
    // are met only when the body is parsed.
    return MapFileWriter::Wrap(body, static_cast<std::uint32_t>(body.size()));
}

// The line is matched as a part of the log text, and "" demands that nothing is logged at all.
struct Outcome {
    bool installed;
    const char* line;  // expected log text, or "" for none
    int w, h;          // installed sizes (when installed)
};

struct Case {
    const char* name;
    std::function<Bytes()> file;
    Outcome want;
};

class MapFileTest : public ::testing::Test {
protected:
    // Installs a valid file first, so that a refused load has sizes and a grid to preserve.
    void SetUp() override {
        // The previous file: 2 x 2 cells, all safe.
        wc::ZoneGrid g(2, 2);
        for (auto& c : g.cells) c = wc::SceneConfig::ZONE_TYPE_SAFE;
        ASSERT_TRUE(loader.loadMapFile(MapFileWriter::File(Desc(64, 64, g))));
    }
    void ExpectPrevious() {
        EXPECT_EQ(loader.mask_width, 2);
        EXPECT_EQ(loader.mask_height, 2);
        // The pointer is checked fatally because the next check reads through it.
        ASSERT_TRUE(loader.m_v);
        EXPECT_EQ(loader.m_v->at(1, 1), wc::SceneConfig::ZONE_TYPE_SAFE);
        EXPECT_EQ(loader.m_area_no, nullptr);
    }
    TerrainLoader loader;
};

TEST_F(MapFileTest, FilesAsATable) {
    const std::vector<Case> cases = {
        {"empty input", [] { return Bytes{}; }, {false, "No map file set!", 0, 0}},
        {"shorter than the header", [] { return Bytes{0x50, 0x41, 0x4D, 0x53, 11, 0}; },
         {false, "TerrainLoader AnalyseFileToMgr Error ! Please check the map file! file of 6 bytes", 0, 0}},
        {"wrong tag",
         [] {
             MapFileDesc d = Map4x3();
             d.fourcc = 0x50414D53;
             return MapFileWriter::File(d);
         },
         {false, "TerrianFile Format Error!", 0, 0}},
        {"version 10",
         [] {
             // With the version 12 case below, this shows that the version must match exactly:
             // older and newer files are refused alike.
             MapFileDesc d = Map4x3();
             d.version = 10;
             return MapFileWriter::File(d);
         },
         {false, "TerrianFile Need Update!", 0, 0}},
        {"version 12",
         [] {
             MapFileDesc d = Map4x3();
             d.version = 12;
             return MapFileWriter::File(d);
         },
         {false, "TerrianFile Need Update!", 0, 0}},
        {"damaged stream (no line)",
         [] {
             Bytes f = MapFileWriter::File(Map4x3());
             // Starts at 12 to leave the header intact, so the damage is met in the compressed
             // stream and not by the header checks.
             for (std::size_t i = 12; i < f.size(); ++i) f[i] ^= 0x5A;
             return f;
         },
         {false, "", 0, 0}},
        {"body announced beyond the limit",
         [] {
             Bytes f = MapFileWriter::File(Map4x3());
             // Byte 8 of the header holds the announced body length. The value must be treated as
             // unsigned: as a signed number it would be -16 and slip under an upper limit.
             PutU32(f, 8, 0xFFFFFFF0u);
             return f;
         },
         {false, "announced body of 4294967280 bytes is above the limit", 0, 0}},
        {"body announced beyond what its compressed size can hold",
         [] {
             Bytes f = MapFileWriter::File(Map4x3());
             // Deflate expands at most about 1032 to 1, so this announces one byte more than the
             // compressed part could yield. For 50 compressed bytes that is 51601.
             PutU32(f, 8, static_cast<std::uint32_t>((f.size() - 12) * 1032 + 1));
             return f;
         },
         {false, "is above the limit for", 0, 0}},
        {"map width 0",
         [] {
             MapFileDesc d = Map4x3();
             d.scene.map_width = 0;
             return MapFileWriter::File(d);
         },
         {false, "grid of 0 x 3 cells (map 0 x 70)", 0, 0}},
        {"negative map height",
         [] {
             MapFileDesc d = Map4x3();
             // A negative height must count as 0 rows, not as a negative number of cells.
             d.scene.map_height = -40;
             return MapFileWriter::File(d);
         },
         {false, "grid of 4 x 0 cells", 0, 0}},
        {"grid above the cell limit",
         [] {
             MapFileDesc d = Map4x3();
             // 2147483647 / 32 rounds up to 67108864. Rounding by adding 31 first would overflow
             // 32 bits, and so would the product of both sides, 2^52.
             d.scene.map_width = 2147483647;
             d.scene.map_height = 2147483647;
             return MapFileWriter::File(d);
         },
         {false, "grid of 67108864 x 67108864 cells", 0, 0}},
        {"negative string count",
         [] {
             MapFileDesc d = Map4x3();
             Bytes body = MapFileWriter::Body(d);
             // The body is patched before Wrap compresses it, since its fields can't be reached in
             // the finished file.
             PutU32(body, 4, 0xFFFFFFFFu);  // tile_path's count
             return MapFileWriter::Wrap(body, static_cast<std::uint32_t>(body.size()));
         },
         {false, "negative string count -1 at byte 4", 0, 0}},
        {"string count past the end of the body",
         [] {
             Bytes body = MapFileWriter::Body(Map4x3());
             // Still positive as a signed number, so it passes the negative check and has to be
             // stopped by the bytes left.
             PutU32(body, 4, 0x7FFFFFF0u);
             return MapFileWriter::Wrap(body, static_cast<std::uint32_t>(body.size()));
         },
         {false, "read past the end of the body", 0, 0}},
        {"body ending inside a fixed-width field",
         [] {
             Bytes body = MapFileWriter::Body(Map4x3());
             // The empty tile_path takes bytes 4 to 7 for its count, so the next four-byte field
             // starts at 8 and finds only two bytes.
             body.resize(10);
             return MapFileWriter::Wrap(body, 10);
         },
         {false, "read past the end of the body at byte 8 (4 bytes wanted, 2 left)", 0, 0}},
        {"bytes after the zlib stream",
         [] {
             Bytes f = MapFileWriter::File(Map4x3());
             // The stream itself is whole here; only the leftover input makes the file refused.
             f.insert(f.end(), {1, 2, 3});
             return f;
         },
         {false, "Please check the map file! 3 bytes after the zlib stream", 0, 0}},
        {"a second stream after the first",
         [] {
             Bytes f = MapFileWriter::File(Map4x3());
             const Bytes again = MapFileWriter::File(Map4x3());
             // Skipping the 12 header bytes leaves a valid zlib stream, which must be refused as
             // extra data and not read as a continuation.
             f.insert(f.end(), again.begin() + 12, again.end());
             return f;
         },
         {false, "bytes after the zlib stream", 0, 0}},
        {"100 x 70 with 32 x 32 cells", [] { return MapFileWriter::File(Map4x3()); }, {true, "", 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalls the 2 x 2 file for each row, before the log capture starts, so neither an
        // earlier row nor this load affects the checks.
        SetUp();
        wctest::LogCapture log;
        const bool ok = loader.loadMapFile(c.file());
        EXPECT_EQ(ok, c.want.installed);
        // Tests the first character, so "" takes the branch that expects silence.
        if (*c.want.line) {
            EXPECT_TRUE(log.Has(c.want.line)) << log.Text();
            // A refusal logs exactly one line; a second message for the same fault would fail
            // here.
            EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
        } else {
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
        if (!c.want.installed) {
            ExpectPrevious();
            continue;
        }
        EXPECT_EQ(loader.mask_width, c.want.w);
        EXPECT_EQ(loader.mask_height, c.want.h);
    }
}

TEST_F(MapFileTest, ZoneGridIsStoredColumnByColumn) {
    // Without a tail the zone grid ends the body, which is what makes it reachable from the end.
    const Bytes body = MapFileWriter::Body(Map4x3());
    // The grid is the last 12 bytes: column 0 (rows 0..2) first.
    const Bytes grid(body.end() - 12, body.end());
    EXPECT_EQ(grid[0], 1);
    EXPECT_EQ(grid[1], 2);
    EXPECT_EQ(grid[2], 3);
    // Cell (1, 0) follows the three rows of column 0, so (x, y) sits at byte 3 x + y. Stored row
    // by row, 11 would be at byte 1.
    EXPECT_EQ(grid[3], 11);
    ASSERT_TRUE(loader.loadMapFile(MapFileWriter::File(Map4x3())));
    EXPECT_EQ(loader.m_v->at(0, 2), 3);
    EXPECT_EQ(loader.m_v->at(3, 0), 31);
    EXPECT_EQ(loader.m_v->at(3, 2), 33);
}

TEST_F(MapFileTest, AreaGridExactlyWhenTheBytesLeftEqualTheGrid) {
    struct Tail {
        std::size_t bytes;
        bool area;
    };
    // The grid has 4 x 3 = 12 one-byte cells. The 13-byte case runs after the 12-byte one on the
    // same loader, so it also shows that an earlier area grid is dropped.
    for (const Tail t : {Tail{11, false}, Tail{12, true}, Tail{13, false}}) {
        SCOPED_TRACE(t.bytes);
        MapFileDesc d = Map4x3();
        for (std::size_t i = 0; i < t.bytes; ++i) d.tail.push_back(static_cast<std::uint8_t>(100 + i));
        // A tail of the wrong length is no reason to refuse the file.
        ASSERT_TRUE(loader.loadMapFile(MapFileWriter::File(d)));
        EXPECT_EQ(loader.m_v->at(1, 0), 11);  // the zone grid is kept either way
        ASSERT_EQ(loader.m_area_no != nullptr, t.area);
        if (t.area) {
            EXPECT_EQ(loader.m_area_no->at(0, 0), 100);
            EXPECT_EQ(loader.m_area_no->at(0, 2), 102);
            // The area grid is column by column too: (1, 0) is byte 3 of the tail, 100 + 3.
            EXPECT_EQ(loader.m_area_no->at(1, 0), 103);
        }
    }
}

TEST_F(MapFileTest, BodyEndingInsideTheZoneGridLeavesTheRestZero) {
    // Seven of the 12 grid bytes remain. Unlike a body cut inside a fixed-width field, this one
    // still loads.
    ASSERT_TRUE(loader.loadMapFile(Cut(Map4x3(), 5)));
    EXPECT_EQ(loader.mask_width, 4);
    EXPECT_EQ(loader.m_v->at(2, 0), 21);  // byte 7 of the grid: still read
    EXPECT_EQ(loader.m_v->at(2, 1), 0);   // byte 8: past the end
    EXPECT_EQ(loader.m_v->at(3, 2), 0);
    EXPECT_EQ(loader.m_area_no, nullptr);
}

TEST_F(MapFileTest, TheReadersCellSizeCutsTheGrid) {
    // Must come before the load, because the cell size decides how many grid bytes are read.
    loader.SetGridSize(16, 16);
    MapFileDesc d = Map4x3();
    d.zone = wc::ZoneGrid(7, 5);  // 100 / 16 -> 7 columns, 70 / 16 -> 5 rows
    // The last of 35 cells, so it is found only if both dimensions are right.
    d.zone.at(6, 4) = 9;
    ASSERT_TRUE(loader.loadMapFile(MapFileWriter::File(d)));
    EXPECT_EQ(loader.mask_width, 7);
    EXPECT_EQ(loader.mask_height, 5);
    EXPECT_EQ(loader.m_v->at(6, 4), 9);

    wctest::LogCapture log;
    // A cell size of 0 can't divide the map; the refused call leaves the earlier 16 in place.
    loader.SetGridSize(0, 16);
    EXPECT_EQ(loader.grid_size_x, 16);
    EXPECT_TRUE(log.Has("SetGridSize refused"));
}

TEST_F(MapFileTest, RecordsInFrontOfTheGridsAreSkippedByTheirLayout) {
    MapFileDesc d = Map4x3();
    // Strings of different lengths shift everything behind them, so the zone grid is found only if
    // each record is walked by its exact size.
    d.scene.tile_path = "tiles/a";
    d.scene.terrain_texture_list = "";  // count 0: four bytes
    d.scene.grid_count = 3;
    d.minimap.minimap_path = "mini";
    d.background.base_map = "bg";
    d.background.ori_map_width = 640;
    d.background.ori_map_height = 480;
    d.tileSprites.resize(2);
    // Naming the second sprite and not the first shows that the reader steps over a whole record
    // to reach it.
    d.tileSprites[1].name = "tree";
    d.tileSprites[1].scale_y = 1.5f;
    d.particles.resize(1);
    d.waters.resize(2);
    d.waters[1].water_grid_list = "1,2,3";
    // Analyse returns its result without touching the loader, so the checks read r.content.
    const wc::MapFileResult r = TerrainLoader::Analyse(MapFileWriter::File(d), 32, 32, true);
    ASSERT_EQ(r.status, wc::MapFileStatus::Ok) << r.error;
    EXPECT_EQ(r.content.tileSprites.size(), 2u);
    EXPECT_EQ(r.content.tileSprites[1].name, "tree");
    EXPECT_EQ(r.content.waters[1].water_grid_list, "1,2,3");
    EXPECT_EQ(r.content.background.ori_map_width, 640);
    EXPECT_EQ(r.content.zone->at(3, 2), 33);

    // Negative counts read no record of that kind.
    Bytes body = MapFileWriter::Body(Map4x3());
    // The offset holds only while the strings in front are empty, as in Map4x3.
    PutU32(body, 28, 0xFFFFFFFFu);  // tile_sprite_count
    ASSERT_EQ(wc::WReadStream::bytesToInt(body, 28), -1);
    const wc::MapFileResult neg =
        TerrainLoader::Analyse(MapFileWriter::Wrap(body, static_cast<std::uint32_t>(body.size())), 32, 32);
    ASSERT_EQ(neg.status, wc::MapFileStatus::Ok) << neg.error;
    // The body has no sprite records, so a count of -1 must act like 0 for the grid to stay
    // aligned. A negative string count, by contrast, refuses the file.
    EXPECT_EQ(neg.content.zone->at(3, 2), 33);
}

}  // namespace
}  // namespace scenetest

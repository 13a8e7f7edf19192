// The map tool as a program: a description becomes a file the client's
// reader installs, the dump shows it, faults name their field, and the
// usage follows the programs' convention.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scene/TerrainLoader.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out;
};

// The command goes through the shell, which splits args at spaces, so "make onlyone" reaches the
// tool as two arguments. Because 2>&1 folds stderr into the pipe, out holds normal output and
// error messages together. Reading runs to end of file before pclose, so the tool can finish
// writing.
Result Wmap(const std::string& args) {
    const std::string cmd = std::string(WMAP_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose gives a wait status, not the exit code itself; WEXITSTATUS takes the code out of it.
    const int status = pclose(p);
    return {WEXITSTATUS(status), out};
}

class WmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("wmap_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool is asked to read it.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(WmapTest, MakeThenDumpThenLoad) {
    // Two rows of four cells, with area in the same shape. The sprite gives posX only, and the
    // dump is expected to show it at 3,0, so a position left out counts as 0.
    const std::string desc = Write("m.json", R"({"zone": ["..#.", "s..o"], "area": [[1,2,3,4],[5,6,7,8]],
        "tileSprites": [{"name": "tree", "posX": 3}], "waters": [{"texture": "sea"}], "gridCount": 2})");
    const std::string out = (dir / "m.map").string();
    ASSERT_EQ(Wmap("make " + desc + " " + out).code, 0);
    const Result dump = Wmap("dump " + out);
    EXPECT_EQ(dump.code, 0);
    EXPECT_NE(dump.out.find("cells of 32 units: 4 x 2"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("  ..#.\n  s..o\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("  5 6 7 8\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("tile sprite \"tree\" at 3,0"), std::string::npos) << dump.out;

    std::ifstream in(out, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    wc::TerrainLoader loader;
    ASSERT_TRUE(loader.loadMapFile(bytes));
    // at takes the column first, then the row: (2, 0) is the '#' of "..#.", stored as 1, and (3,
    // 1) is the 'o' of "s..o", stored as 16.
    EXPECT_EQ(loader.m_v->at(2, 0), 1);
    EXPECT_EQ(loader.m_v->at(3, 1), 16);
    EXPECT_EQ(loader.m_area_no->at(1, 1), 6);
}

TEST_F(WmapTest, FaultsAndUsage) {
    struct Case {
        const char* desc;
        const char* message;
    };
    // Each description has one fault, and its message is matched as a substring. Rows count from
    // 0, so "..." after ".." is reported as zone[1], and 256 is one past the largest zone byte.
    const Case cases[] = {
        {R"({"zone": ["..", "..."]})", "zone[1]: 3 cells, row 0 has 2"},
        {R"({"zone": [".x"]})", "zone[0]: 'x' is not a legend character"},
        {R"({"zone": [[0, 256]]})", "zone[0]: zone bytes are integers 0..255"},
        {R"({"zone": ["."], "colour": 1})", "colour: unknown key"},
        {R"({"zone": [".."], "area": ["."]})", "area: shape differs from zone"},
        {R"({"mapWidth": 3})", "zone: missing"},
        {"not json", "bad.json:1:2: not valid JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        const std::string out = (dir / "bad.map").string();
        const Result r = Wmap("make " + Write("bad.json", c.desc) + " " + out);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // A refused description must leave no output file. The cases share the name bad.map, so a
        // file left by one would fail the later ones too.
        EXPECT_FALSE(fs::exists(out));
    }
    const std::string junk = Write("junk.map", "PAMS\x0b\x00\x00\x00junk");
    const Result damaged = Wmap("dump " + junk);
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.out.find("wmap: "), std::string::npos);

    const Result help = Wmap("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage:", 0), 0u);
    // Usage errors exit with 2, while bad input above exits with 1. The empty string runs the tool
    // with no arguments at all.
    for (const char* bad : {"--frob", "make onlyone", "dump --cell 0 x", ""}) {
        SCOPED_TRACE(bad);
        const Result r = Wmap(bad);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out.rfind("wmap: ", 0), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with(" (see wmap --help)\n")) << r.out;
    }
}

}  // namespace

// The draw-list reader: damaged lists are refused with their line, and the
// client's own list of the demo's last frame reads back whole.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "apps/wclient/DrawListReader.h"

namespace {

namespace fs = std::filesystem;

// Checks the draw-list reader on text held in memory, first well-formed and then damaged, and last
// on a file that a forked client process writes. The in-memory input is mostly built from the
// one-record string below, which leaves out "sources", "texts" and "rect" so that tests can splice
// them in. Parsing returns a bool, fills the caller's vector on success and puts the reason in the
// error string on failure.
const std::string kGood =
    R"({"cameras":["Camera"],"indices":6,"layer":5,"material":"[Brim] Unlit/Transparent Colored","object":"UIDrawCall",)"
    R"("queue":3000,"shader":"Hidden/Unlit/Transparent Colored 1","sorting":0,"texture":"",)"
    R"("vectors":{"_ClipArgs0":[37.5,25.0,-0.0,1.0],"_ClipRange0":[-0.0667,0.05,0.00667,0.01]},"vertices":4})";

TEST(DrawListReader, ReadsAGoodListWhole) {
    std::vector<wc::DrawListRecord> out;
    std::string error;
    // Each record needs its closing newline, the last one too: a final line without one is refused
    // as cut off.
    ASSERT_TRUE(wc::ParseDrawList(kGood + "\n" + kGood + "\n", "f", out, error)) << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].object, "UIDrawCall");
    EXPECT_EQ(out[0].layer, 5);
    EXPECT_EQ(out[0].queue, 3000);
    EXPECT_EQ(out[0].shader, "Hidden/Unlit/Transparent Colored 1");
    EXPECT_EQ(out[0].vertices, 4);
    EXPECT_EQ(out[0].indices, 6);
    EXPECT_EQ(out[0].cameras, std::vector<std::string>{"Camera"});
    ASSERT_EQ(out[0].vectors.count("_ClipArgs0"), 1u);
    EXPECT_DOUBLE_EQ(out[0].vectors["_ClipArgs0"][0], 37.5);
    EXPECT_TRUE(out[0].sources.empty());  // a list from before sources were kept
    EXPECT_FALSE(out[0].hasRect);
    // Cutting the last character drops the closing brace, so more keys can follow; the appended
    // text brings its own brace.
    const std::string described = kGood.substr(0, kGood.size() - 1) +
                                  R"(,"sources":["UI Root/panel/label","UI Root/panel/icon"],"texts":["确定"],)"
                                  R"("rect":[10,20,300,40]})";
    // The vector still holds the two records of the first call, so a size of 1 afterwards shows
    // that a successful parse replaces the contents instead of appending.
    ASSERT_TRUE(wc::ParseDrawList(described + "\n", "f", out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sources, (std::vector<std::string>{"UI Root/panel/label", "UI Root/panel/icon"}));
    EXPECT_EQ(out[0].texts, std::vector<std::string>{"确定"});
    EXPECT_TRUE(out[0].hasRect);
    EXPECT_EQ(out[0].rect, (std::array<long long, 4>{10, 20, 300, 40}));
    ASSERT_TRUE(wc::ParseDrawList(kGood.substr(0, kGood.size() - 1) + R"(,"rect":null})" + "\n", "f", out, error));
    EXPECT_FALSE(out[0].hasRect);  // no camera saw it
    // One record is left from the call before, so the empty result shows that an empty text is a
    // success that clears the vector.
    EXPECT_TRUE(wc::ParseDrawList("", "f", out, error));  // a frame without draws
    EXPECT_TRUE(out.empty());
}

TEST(DrawListReader, RefusesDamagedListsNamingTheLine) {
    // Swaps the first match in a copy of the good record. If the snippet is not there, find gives
    // npos and replace throws, so a stale case fails instead of testing the undamaged record.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string s = kGood;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {kGood + "\n" + kGood.substr(0, 40) + "\n", "draw list: f:2: not valid JSON"},
        {kGood + "\n" + kGood.substr(0, 40), "draw list: f: the last line is cut off"},
        {kGood + "\n\n" + kGood + "\n", "draw list: f:2: empty line"},
        {"[1,2]\n", "draw list: f:1: not a JSON object"},
        {replaced(R"("queue":3000,)", "") + "\n", "draw list: f:1: missing key \"queue\""},
        {replaced(R"("layer":5)", R"("layer":32)") + "\n", "draw list: f:1: \"layer\" out of range: 32"},
        {replaced(R"("vertices":4)", R"("vertices":-4)") + "\n", "draw list: f:1: \"vertices\" out of range: -4"},
        {replaced(R"("indices":6)", R"("indices":"6")") + "\n", "draw list: f:1: \"indices\" is not an integer"},
        {replaced(R"("cameras":["Camera"])", R"("cameras":[1])") + "\n", "draw list: f:1: \"cameras\" holds a non-string"},
        {replaced(R"([37.5,25.0,-0.0,1.0])", "[37.5,25.0]") + "\n",
         "draw list: f:1: vector \"_ClipArgs0\" is not four numbers"},
        {replaced(R"("object":"UIDrawCall")", R"("object":null)") + "\n", "draw list: f:1: \"object\" is not a string"},
        {replaced(R"("vertices":4)", R"("vertices":4,"sources":"UI Root")") + "\n",
         "draw list: f:1: \"sources\" is not an array"},
        {replaced(R"("vertices":4)", R"("vertices":4,"texts":[7])") + "\n", "draw list: f:1: \"texts\" holds a non-string"},
        {replaced(R"("vertices":4)", R"("vertices":4,"rect":[1,2,3])") + "\n",
         "draw list: f:1: \"rect\" is not four integers"},
        {replaced(R"("vertices":4)", R"("vertices":4,"rect":[1,2,3.5,4])") + "\n",
         "draw list: f:1: \"rect\" is not four integers"},
        {replaced(R"("vertices":4)", R"("vertices":4,"rect":[1,2,-3,4])") + "\n",
         "draw list: f:1: \"rect\" has a negative size"},
    };
    for (const Case& c : cases) {
        // Starts with one default record, so a size still at 1 after the refusal shows the vector
        // was neither cleared nor added to.
        std::vector<wc::DrawListRecord> out{wc::DrawListRecord{}};
        std::string error;
        EXPECT_FALSE(wc::ParseDrawList(c.text, "f", out, error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out.size(), 1u);  // untouched: nothing half-read
    }
    std::vector<wc::DrawListRecord> out;
    std::string error;
    EXPECT_FALSE(wc::ReadDrawList("/nonexistent/list.jsonl", out, error));
    EXPECT_EQ(error, "draw list: /nonexistent/list.jsonl: cannot be read");
}

// The demo's last frame as the client writes it.
TEST(DrawListReader, ReadsTheClientsListOfTheDemo) {
    // The process id keeps test processes running at the same time apart; the removal clears what
    // an earlier process with the same id may have left.
    fs::path dir = fs::path(testing::TempDir()) / ("draw_list_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string list = (dir / "list.jsonl").string();
    std::string writable = (dir / "writable").string();
    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves with _exit so that it does not run the exit handlers or flush the stdio
        // buffers copied from the test process. Codes 126 and 127 both fail the parent's check for
        // 0.
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execl(WCLIENT_PATH, WCLIENT_PATH, "--frames", "130", "--writable", writable.c_str(), "--draw-list",
              list.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // After a clean exit the list stands under its final name with no temporary file beside it.
    EXPECT_FALSE(fs::exists(list + ".tmp"));
    std::vector<wc::DrawListRecord> out;
    std::string error;
    ASSERT_TRUE(wc::ReadDrawList(list, out, error)) << error;
    // The demo's first screen: its panels' draw calls, seen by a camera,
    // in queues from 3000 on in steps of 5.
    int drawCalls = 0;
    for (const auto& r : out) {
        // Handled before the quad rules, which six vertices would fail: 6 % 4 is 2.
        if (r.object == "radar") {
            // The polygon widget's own mesh: two triangles of three points.
            EXPECT_EQ(r.vertices, 6);
            EXPECT_EQ(r.indices, 6);
            continue;
        }
        EXPECT_EQ(r.vertices % 4, 0) << r.object;
        // Quads have four vertices and six indices each, so 4 vertices give 4 / 2 * 3 = 6 indices
        // and 8 give 12.
        EXPECT_EQ(r.indices, r.vertices / 2 * 3) << r.object;
        if (r.object != "UIDrawCall") continue;
        ++drawCalls;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.material.rfind("[Brim] ", 0), 0u) << r.material;
        EXPECT_FALSE(r.cameras.empty()) << r.material;
        EXPECT_GE(r.queue, 3000);
        // Queues 3000 and 3005 pass, 3002 leaves a remainder of 2 and fails.
        EXPECT_EQ((r.queue - 3000) % 5, 0) << r.queue;
    }
    EXPECT_GE(drawCalls, 2);
    // The fire on the game screen: instanced particle quads of its spark
    // texture, seen by a camera.
    int sparks = 0;
    for (const auto& r : out)
        if (r.texture == "demo_spark" && !r.cameras.empty()) ++sparks;
    EXPECT_GE(sparks, 1);
    fs::remove_all(dir);
}

}  // namespace

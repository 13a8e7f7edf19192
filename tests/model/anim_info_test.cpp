// The split clip map of an animation bundle: clip names to bundle paths,
// every path kept under the asset folder or the whole map refused.
#include <gtest/gtest.h>

#include "model/AnimInfo.h"

namespace {

TEST(AnimInfo, MapsClipsToBundlesOrRefusesTheWholeText) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t clips;
        const char* why;  // part of the line when refused
    };
    const Case cases[] = {
        {R"({"stat": "", "walk": "model/anim/knight_walk.mirel3d"})", true, 2, ""},
        {"{}", true, 0, ""},
        {R"({"walk": "/etc/walk.mirel3d"})", false, 0, "clip 'walk' leaves the asset folder"},
        {R"({"walk": "model/../../walk"})", false, 0, "clip 'walk' leaves the asset folder"},
        {R"({"walk": "model\\walk"})", false, 0, "clip 'walk' leaves the asset folder"},
        {"{\"walk\": \"a\\u0000b\"}", false, 0, "clip 'walk' leaves the asset folder"},
        {R"({"walk": 3})", false, 0, "clip 'walk' is not a text"},
        {"[1, 2]", false, 0, "is not a JSON object"},
        {"{\"walk\": ", false, 0, "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unordered_map<std::string, std::string> map{{"old", "x"}};
        std::string error;
        EXPECT_EQ(wc::ReadAnimInfo(c.text, "knight_anim", map, error), c.ok);
        EXPECT_EQ(map.size(), c.clips);
        if (!c.ok) {
            EXPECT_NE(error.find("animinfo 'knight_anim'"), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

}  // namespace

// Seeds: placement streams made by the writer.
#include <fstream>
#include <string>
#include <vector>

#include "scene/ComponentPlacements.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // No entries, one entry, and three where "tree" comes back after "rock", so the corpus has
    // both an empty stream and a repeated name.
    const std::vector<std::vector<wc::PrefabTransformInfoProto>> lists = {
        {},
        {{"tree", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1}},
        {{"tree", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1}, {"rock", -4, 0, 6, 0.7f, 0, 0.7f, 0, 2, 2, 2},
         {"tree", 7, 8, 9, 1, 0, 0, 0, 3, 3, 3}},
    };
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto bytes = wc::ComponentPlacements::Write(lists[i]);
        // Binary mode and an explicit length keep zero bytes and newline values in the stream as
        // they are.
        std::ofstream(argv[1] + std::string("/seed") + std::to_string(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

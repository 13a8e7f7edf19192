// Seeds: a few small object-template map records.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // The first record has twelve flat cells for its 3 by 4 grid. The second nests its rows and
    // gives way points both as a pair and as an object. The third has no cells at all.
    const std::vector<std::string> seeds = {
        R"({"mapID": 1001, "mapGridRow": 3, "mapGridCol": 4, "tileGridRow": 2, "tileGridCol": 2,
            "pathInfo": [0,0,1,0, 0,1,0,0, 0,0,0,0], "jumpPoints": [[0,0],[3,2]]})",
        R"({"mapID": 7, "mapGridRow": 2, "mapGridCol": 2, "pathInfoArray": [[0,1],[0,0]],
            "allWayPoints": [[0,0],{"x":1,"y":1}]})",
        R"({"mapID": 8, "mapGridRow": 0, "mapGridCol": 0})",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) std::ofstream(argv[1] + std::string("/seed") + std::to_string(i)) << seeds[i];
    return 0;
}

// Seeds: split clip maps as animation bundles carry them.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // In a raw string both backslashes reach the file, where JSON reads them as one.
    const std::vector<std::string> seeds = {
        "{}",
        R"({"stat": "", "walk": "model/anim/knight_walk.mirel3d"})",
        R"({"attack": "model/anim/../secret.mirel3d"})",
        R"({"attack": "C:\\anim.mirel3d", "run": 3})",
        "[1, 2]",
    };
    // The folder must already exist, since ofstream creates files but not folders.
    for (std::size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i) + ".json", std::ios::binary) << seeds[i];
    return 0;
}

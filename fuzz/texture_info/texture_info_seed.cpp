// Seeds: a few small texture lists of model materials.
#include <fstream>
#include <string>
#include <vector>

// Writes seed0 to seed3 into the folder argv[1]. They cover empty keys and paths, an empty map,
// and valid JSON that is an array instead.
int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::vector<std::string> seeds = {
        R"({"_MainTex": "m01_body_png", "_MaskTex": "tex/m01_mask.tga"})",
        R"({"": "skipped", "_BumpMap": ""})",
        R"({})",
        R"(["not", "a", "map"])",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) std::ofstream(argv[1] + std::string("/seed") + std::to_string(i)) << seeds[i];
    return 0;
}

// Seeds: the list shapes the shader registry reads.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // The second seed repeats "A" and puts one name in both arrays; the third lists one shader
    // with and without a keyword, giving two variants of a single shader.
    const std::vector<std::string> seeds = {
        R"({"shader": ["model_a", "dependencies_shader"], "other": ["x"]})",
        R"({"shaderNames": ["Z/Scene/SpriteOrder2", "A", "A"], "shaderPaths": ["Z/Scene/SpriteOrder2", "p"]})",
        R"({"variants": [{"shader": "Z/Scene/Rain", "keywords": ["K"]}, {"shader": "Z/Scene/Rain"}]})",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) std::ofstream(argv[1] + std::string("/seed") + std::to_string(i)) << seeds[i];
    return 0;
}

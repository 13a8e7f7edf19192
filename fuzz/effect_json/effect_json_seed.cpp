// Seeds: the dependency file's shapes (dependencies of dependencies, a
// cycle, shared names, the shader list).
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::vector<std::string> seeds = {
        R"({"m_ResourcesInfo": {"fire_prefab": ["fire_mat", "fire_png"], "fire_mat": ["dependencies_shader"]}})",
        R"({"m_ResourcesInfo": {"a_prefab": ["b"], "b": ["c"], "c": ["b"]}})",
        R"({"m_ResourcesInfo": {"x_prefab": ["s", "t"], "s": ["u"], "t": ["u"], "Shader": ["dependencies_shader"]}})",
        R"({"m_ResourcesInfo": {}})",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) std::ofstream(argv[1] + std::string("/seed") + std::to_string(i)) << seeds[i];
    return 0;
}

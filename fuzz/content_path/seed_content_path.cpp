// Request paths as clients and attackers send them.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // Link names match the tree built by the fuzz target, so these seeds reach both the links that
    // leave the root and the one that stays. "%00" is three plain characters, not a zero byte.
    const std::vector<std::string> seeds = {
        "/a/b/f.txt", "/a/_res_md5_123_b/f.txt", "/../outside/secret.txt", "/a/../../outside/secret.txt",
        "/out/secret.txt", "/a/s.txt", "/in.txt", "/a/..\\..\\x", "//a//b//f.txt", "/a/b/f.txt%00",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}

// Each list kind as the server writes it, with sizes and versions at the
// edges of their ranges.
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // The first byte selects the list kind. "\0" needs its explicit length 1: as a C string it
    // would be empty, and the "{" behind it (123 % 4 = 3) would select the resume list. 4294967296
    // is one more than 32 unsigned bits hold, and 18446744073709551615 is the largest 64-bit
    // unsigned value.
    const std::vector<std::string> seeds = {
        std::string("\0", 1) + R"({"/a.txt":{"version":3,"md5":"00112233445566778899aabbccddeeff","size":12},)"
                               R"("/lua/game.pak":{"version":4294967296,"size":1e300},"/../x":{"version":1}})",
        std::string("\x01") + R"(["/a.txt","/b/c.ab","../up.txt"])",
        std::string("\x02") + R"(["/ui/a.ab","/ui/b.ab"])",
        std::string("\x03") + R"({"list":{"/a.txt":{"priority":2,"md5":"x","version":7,"size":10}},"size":10,)"
                              R"("file_type":1})",
        std::string("\x03") + R"({"list":{"/a.txt":{"priority":2.5,"version":-1e30,"size":"9"}},"size":18446744073709551615})",
    };
    int i = 0;
    for (const auto& s : seeds) std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary) << s;
    return 0;
}

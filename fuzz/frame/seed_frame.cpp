// Writes a few framed streams as the seed corpus of the frame reader.
#include <fstream>
#include <string>
#include <vector>

#include "native/net/Framing.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // The first byte sets the piece size in the fuzz target, 1 + byte % 64: 3 feeds four bytes at
    // a time, 0 a single byte, 1 two.
    auto write = [&](const std::string& name, std::uint8_t piece, const std::vector<std::vector<std::uint8_t>>& frames) {
        std::vector<std::uint8_t> out{piece};
        for (const auto& f : frames) native::AppendFrame(out, f);
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                                static_cast<std::streamsize>(out.size()));
    };
    write("one", 3, {{7, 0, 0, 0, 1, 0, 0, 0, 2, 0}});
    write("several", 0, {{1, 0, 0, 0}, {2, 0, 0, 0, 'a', 'b'}, std::vector<std::uint8_t>(300, 5)});
    write("split", 1, {{9, 9, 9, 9, 9}});
    // Bypasses AppendFrame to write raw header bytes. The explicit length 8 is needed, as the
    // literal holds zeros that would end a C string.
    std::ofstream(dir + "/over", std::ios::binary) << std::string("\x05\x01\x00\x02\x00xyz", 8);
    return 0;
}

// Writes the seed corpus of the typed text fuzz target into argv[1].
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The byte count comes from the literal itself, so a seed can hold NULs and
// never reads past its end.
template <std::size_t N> std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::vector<std::string> seeds = {
        Bytes("\x00\x05\x05\x00\x05-12-3\x00\x03\x02\x00\x08"),
        Bytes("\x01\x02\x00\x08\x03\x05" "hello\x08\x05\x01\x03" "abc\x01\x01\x02" "ni"),
        Bytes("\x00\x00\x04\x04\x04\x3d\xd8\x00\xde\x06\x03\x01"),
        Bytes("\x01\x05\x00\x08\x03\x04" "john\x08\x07\x08" "john o\x08\x02\x00"),
        // A selection edge placed between the halves of a pair, then typed over.
        Bytes("\x01\x30\x00\x04\x04\x3d\xda\x00\xde\x06\x13\x09\x03\x05\x7f\x82\x81\x81" ";;;;;;"
              "\x9b\x9b\x9b\x1b\x08\x05" "i"),
    };
    int n = 0;
    for (const std::string& s : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
    }
    return 0;
}

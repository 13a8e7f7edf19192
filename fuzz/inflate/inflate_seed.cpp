// Writes a few small zlib streams, each behind its output-size byte.
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    const std::vector<std::string> texts = {"", "Cookies = { a = 1 }", std::string(3000, 'q'), "return {1,2,3}"};
    int i = 0;
    for (const auto& t : texts) {
        // On entry to compress() len is the room available, on return the length used.
        // compressBound covers the worst case.
        uLongf len = compressBound(static_cast<uLong>(t.size()));
        // One extra byte in front for the size byte.
        std::vector<unsigned char> z(len + 1);
        if (compress(z.data() + 1, &len, reinterpret_cast<const Bytef*>(t.data()), static_cast<uLong>(t.size())) != Z_OK)
            return 1;
        // Rounded up to units of 64: 3000 gives 47, so the target offers 3008 bytes; an empty text
        // gives 0.
        z[0] = static_cast<unsigned char>((t.size() + 63) / 64);
        std::ofstream(dir + "/seed" + std::to_string(i++), std::ios::binary)
            .write(reinterpret_cast<const char*>(z.data()), static_cast<std::streamsize>(len + 1));
    }
    return 0;
}

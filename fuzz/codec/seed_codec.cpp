// Writes a few formats with matching messages as the codec's seed corpus.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    // Writes the layout the fuzz target splits: format length, position byte, format, message. The
    // target takes the length modulo 32, so a format may have at most 31 characters.
    auto write = [&](const std::string& name, const std::string& fmt, char where, const std::string& msg) {
        std::string out;
        out += static_cast<char>(fmt.size());
        out += where;
        out += fmt;
        out += msg;
        std::ofstream(dir + "/" + name, std::ios::binary) << out;
    };
    write("ih", "ih", 0, std::string("\x07\0\0\0\x01\0\0\0\x02\0", 10));
    write("text", "s4i", 0, std::string("\x01\0\0\0ab\0c\x05\0\0\0", 12));
    write("file", "Fi", 0, std::string("\x01\0\0\0\x03\0\0\0xyz\x09\0\0\0", 15));
    write("all", "cChHiIlLfd", 0, std::string(4 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8, '\x11'));
    // 0xF3 is at least 0xF0, so the target starts reading 0xF3 - 0xF0 = 3 bytes before the
    // buffer's end.
    write("end", "Fd", static_cast<char>(0xF3), std::string("\x01\0\0\0", 4));
    return 0;
}

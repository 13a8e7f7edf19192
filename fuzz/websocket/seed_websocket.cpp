// Messages with their formats: whole, cut short, and with a lying length.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, char steer, const std::string& fmt, const std::string& msg) {
        std::string out;
        out += steer;
        out += static_cast<char>(fmt.size());
        out += fmt + msg;
        std::ofstream(dir + "/" + name, std::ios::binary) << out;
    };
    // The explicit lengths keep the NUL bytes, at which a string built from the bare literal would
    // end.
    write("whole", 0, "ihs3", std::string("\x07\0\0\0\x01\0\0\0\x02\0abc", 13));
    write("short", 0, "iiii", std::string("\x07\0\0\0\x01\0", 6));
    write("type-only", 0, "c", std::string("\x07\0\0", 3));
    // Steer 13 has remainder 1 and quotient 3, so the target reports 21 of the 24 bytes.
    write("cut", 1 + 4 * 3, "ldF", std::string(24, '\x11'));
    // Steer 38 adds 9, reporting 20 bytes for a message of 11, which must be dropped.
    write("longer", 2 + 4 * 9, "Fi", std::string("\x01\0\0\0\x03\0\0\0xyz", 11));
    // Steer 3 makes the reported length -3.
    write("negative", 3, "i", std::string("\x01\0\0\0", 4));
    return 0;
}

// Frames a server may send: whole and fragmented binary messages, control
// frames between fragments, the close, and the faults a frame reader meets
// (a masked frame, reserved bits, an unknown opcode, a long control frame,
// lengths past the buffer and past 63 bits, a frame cut short).
#include <cstdint>
#include <fstream>
#include <string>

namespace {

// One unmasked frame: FIN and opcode in the first byte, the shortest length
// form unless `longForm` forces the 64-bit one.
std::string Frame(std::uint8_t first, const std::string& payload, bool longForm = false) {
    std::string f(1, static_cast<char>(first));
    const std::uint64_t n = payload.size();
    if (!longForm && n < 126) {
        f += static_cast<char>(n);
    } else if (!longForm && n < 65536) {
        f += static_cast<char>(126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xff);
    } else {
        f += static_cast<char>(127);
        for (int i = 7; i >= 0; --i) f += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    return f + payload;
}

// A header claiming `length` bytes in the 64-bit form, with no payload.
std::string LongHeader(std::uint8_t first, std::uint64_t length) {
    std::string f(1, static_cast<char>(first));
    f += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) f += static_cast<char>((length >> (8 * i)) & 0xff);
    return f;
}

const std::string kMessage("\x07\0\0\0\x01\0\0\0abc", 11);
const std::string kClose = Frame(0x88, std::string("\x03\xe8", 2));

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, char readSize, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << std::string(1, readSize) + bytes;
    };
    write("one-message", 0, Frame(0x82, kMessage) + kClose);
    write("byte-by-byte", 1, Frame(0x82, kMessage) + Frame(0x82, kMessage) + kClose);
    write("fragments-with-ping", 3,
          Frame(0x02, "ab") + Frame(0x89, "hi") + Frame(0x00, "cd") + Frame(0x8a, "") + Frame(0x80, "ef") + kClose);
    write("16-bit-length", 0, Frame(0x82, std::string(300, 'x')) + kClose);
    write("64-bit-length-small", 0, Frame(0x82, "abc", true) + kClose);
    write("text-frame", 0, Frame(0x81, "text") + kClose);
    write("masked-from-server", 0, std::string("\x82\x83\x01\x02\x03\x04\x60\x60\x60", 9));
    write("reserved-bits", 0, Frame(0xf2, "x"));
    write("unknown-opcode", 0, Frame(0x83, "x"));
    write("long-ping", 0, Frame(0x89, std::string(126, 'p')));
    write("fragmented-ping", 0, Frame(0x09, "p"));
    write("continuation-first", 0, Frame(0x80, "x"));
    write("new-message-inside-fragments", 0, Frame(0x02, "a") + Frame(0x82, "b"));
    write("past-the-buffer", 0, LongHeader(0x82, 0x20001));
    write("fragments-past-the-buffer", 7, Frame(0x02, std::string(0x10000, 'a')) + Frame(0x00, std::string(0x10000, 'b')) +
                                              Frame(0x80, std::string(8, 'c')));
    write("top-bit-length", 0, LongHeader(0x82, 0x8000000000000000ull));
    write("cut-short", 0, Frame(0x82, kMessage).substr(0, 6));
    write("close-bad-code", 0, Frame(0x88, std::string("\x03\xed", 2)));
    write("close-one-byte", 0, Frame(0x88, "x"));
    write("close-bad-utf8", 0, Frame(0x88, std::string("\x03\xe8\xff\xfe", 4)));
    write("nothing", 0, "");
    return 0;
}

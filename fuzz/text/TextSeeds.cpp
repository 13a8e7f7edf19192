// Writes chat-like texts with markup as UTF-16 seeds (six setting bytes
// first) into the folder given as argv[1].
#include <fstream>
#include <string>
#include <vector>

// Writes one numbered file for each text, with each UTF-16 unit stored low byte first, as the fuzz
// target reads it.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::vector<std::u16string> texts = {
        u"hello world",
        u"[ff0000]red[-] and [00ff0080]green[-] [80]alpha",
        u"[b]bold[/b] [i]it[/i] [u]under line[/u] [s]strike[/s] [c]plain[/c]",
        u"H[sub]2[/sub]O x[sup]2[/sup] [url=link]click[/url] [url=open",
        u"\u4e00\u4e8c\u3042 mixed AV AV :) <3 [-]",
        u"a\nb\n\nc\td\u2009e\u200bf",
        u"[ff00g0]bad [ok] [8] [1234567] [ff0000",
    };
    int i = 0;
    for (const auto& t : texts) {
        // The target reads these as font size 17, scale 1.25, region width 104, height 1000000,
        // two lines, alignment 1 and all flags on, which includes the negative spacings.
        std::string bytes = {16, 4, 30, 1, 7, static_cast<char>(0xFF)};
        for (char16_t ch : t) {
            bytes += static_cast<char>(ch & 0xFF);
            bytes += static_cast<char>(ch >> 8);
        }
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i++), std::ios::binary) << bytes;
    }
    return 0;
}

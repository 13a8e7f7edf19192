// Writes the seed corpus of the markup fuzz target into argv[1].
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string unclosed, nested;
    // Thirty tags that never close, so looking for each one's end finds nothing; this loads the
    // target's limit on tag attempts.
    for (int i = 0; i < 30; ++i) unclosed += "<b>";
    unclosed += "x";
    // Eighty properly closed levels around one letter, to press on the depth limit instead.
    for (int i = 0; i < 80; ++i) nested += "<i>";
    nested += "y";
    for (int i = 0; i < 80; ++i) nested += "</i>";
    // Besides ordinary tags there are repeated attributes, single-quoted values, escaped quotes, a
    // bare "<" and a width that is not a number. One seed has both a backslash followed by n and a
    // real newline. The last puts two invalid bytes before a valid three-byte character.
    const std::vector<std::string> seeds = {
        "a<font color=\"#FF000080\" size=\"24\">red <b>bold</b></font>!",
        "<sprite atlas=\"icons\" sprite=\"s1\" sprite=\"s2\" interval=\"0.1\" align=\"top\"/>",
        "<shadow color='#00000080' offsetx=\"1\"><stroke type=\"20\">x</stroke></shadow>",
        "<tweencolor druation=\"2\" color=\"#FF0000\" color=\"#00FF00\">c</tweencolor>",
        "<tweenletter style=\"1\" posx=\"3\" randomness=\"1\">l</tweenletter>",
        "<event id=\"1\" param=\"p\" scroll=\"true\" scale=\"TRUE\">tap</event><br>b\\nc\nd",
        "<position x=\"5\" y=\"-6\"><depth value=\"3\" value=\"5\">p</depth></position>",
        "<f c=\"a\\\"b\">x\\</f>y</f> a < b <h1>t</h1> <bg atlas=\"a\" sprite=\"b\" width=\"x\">q</bg>",
        unclosed,
        nested,
        "\xff\xfe<b>\xe4\xb8\xad</b>",
    };
    int n = 0;
    for (const std::string& s : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // Stops at the first file that can't be opened; seeds already written stay.
        if (!f) return 1;
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
    }
    return 0;
}

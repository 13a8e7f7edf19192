// Writes the seed corpus of the input replay fuzz target into argv[1].
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // A missing argument returns 2, a file that can't be opened returns 1.
    if (argc < 2) return 2;
    // Between them the seeds cover a comment line, overlapping touches, mouse and wheel, keys that
    // share one time, and quoted text with escaped quotes.
    const char* seeds[] = {
        "# tap\n0.5 touch 0 began 200 300\n0.6 touch 0 ended 200 300\n",
        "0 touch 0 began 10 10 2\n0.1 touch 1 began 20 20\n0.2 touch 1 moved 40 20\n0.3 touch 1 canceled 40 20\n",
        "1 mouse 0 down 5 5\n1.1 move 6 7\n1.2 mouse 0 up 6 7\n1.3 wheel -2\n",
        "2 key return down\n2 key return up\n2 key f1 down\n",
        "3 compose \"ni\"\n3.1 text \"say \\\"hi\\\"\"\n",
    };
    int n = 0;
    for (const char* s : seeds) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        // fputs stops at the terminating zero, which suits these seeds as none has a zero inside.
        std::fputs(s, f);
        std::fclose(f);
    }
    return 0;
}

// Writes the seed corpus of the saved-table fuzz target into argv[1].
#include <cstdio>
#include <string>

#include "fuzz/cookies/CookieFuzzInput.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int n = 0;
    for (const auto& seed : cookiefuzz::SeedInputs()) {
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
    return 0;
}

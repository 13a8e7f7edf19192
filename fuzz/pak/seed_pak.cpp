// Writes the seed corpus of the package fuzz target into argv[1], and runs
// each seed once so a broken seed shows at build time.
#include <cstdio>
#include <string>

#include "fuzz/pak/PakFuzzInput.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int n = 0;
    for (const auto& seed : pakfuzz::SeedInputs()) {
        pakfuzz::RunOne(seed.data(), seed.size());
        std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
    return 0;
}

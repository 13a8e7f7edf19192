// Seeds: a few well-formed world and transform batches.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/world2d/BatchBytes.h"

// Builds two byte batches in memory and writes each one to its own file in the folder given as the
// first argument. With no argument it exits with 2 before creating anything.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    using w2dfuzz::Int;
    using w2dfuzz::Num;
    // The position in this list gives the file name, so the first batch becomes seed0 and the
    // second seed1. Inserting a batch earlier renames the ones after it.
    std::vector<std::vector<std::uint8_t>> seeds;
    {
        std::vector<std::uint8_t> s{1};
        // World: filter, two adds, a move, an orbit.
        for (int v : {5, 10, 1, 1, 0, 1}) Int(s, v);
        Num(s, 0.5);
        Num(s, 0.5);
        for (int v : {0, 1, 0, 0, 1}) Int(s, v);
        for (int v : {0, 2, 1}) Int(s, v);
        Num(s, 0.5);
        for (int v : {0, 1, 0, 0, 1, 1, 3, 1, 10, 0, 17, 2, 1, 2, 0, 0, 0, 1, 9}) Int(s, v);
        // Pushed straight into the vector, so exactly this one byte is stored whatever encoding
        // Int and Num use.
        s.push_back(0xFF);
        // Transform: add collider 0 to the world, move transform 1.
        for (int v : {2, 9, 0, 0, 1, 3, 4}) Int(s, v);
        s.push_back(0xFF);
        seeds.push_back(s);
    }
    {
        std::vector<std::uint8_t> s{2};
        for (int v : {2, 14, 100, 1}) Int(s, v);
        s.push_back(2);
        s.push_back(0);  // NaN
        s.push_back(3);
        s.push_back(2);
        s.push_back('1');
        s.push_back('e');
        s.push_back(0xFF);
        seeds.push_back(s);
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
}

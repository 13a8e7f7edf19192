// Writes the small test skeleton and a copy without animations into argv[1]
// as the seed corpus of the skeleton-data reader's fuzz target.
#include <fstream>
#include <string>

#include "engine/skeletal/SkeletonCodec.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto write = [&](const char* name, const engine::skeletal::SkeletonData& d) {
        auto bytes = engine::skeletal::EncodeSkeletonData(d);
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto hero = skeltest::MakeSkeleton();
    write("hero.skeleton", *hero);
    hero->animations.clear();
    write("still.skeleton", *hero);
    return 0;
}

#pragma once
// The engine's one random source: uniform draws from one generator, seeded
// from the device when first used. InitState seeds it again, so that a run
// (or a test) repeats its draws. Main thread only.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    // A uniform integer in [min, max); min when the range is empty.
    static int Range(int min, int max);
};

}  // namespace engine

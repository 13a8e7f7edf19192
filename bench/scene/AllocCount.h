#pragma once
// Counts the allocations of the program, for the benchmarks' per-search
// allocation figures.
#include <atomic>
#include <cstddef>

namespace scenebench {
inline std::atomic<long> g_allocations{0};
}

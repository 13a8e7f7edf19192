// The program's allocation counter: every operator new of the benchmark
// program counts one.
#include <cstdlib>
#include <new>

#include "bench/scene/AllocCount.h"

void* operator new(std::size_t n) {
    scenebench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

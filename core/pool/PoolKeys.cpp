/*
 * Hands out pool keys without a lock and turns compiler type names into readable ones for log
 * lines.
 */
#include "core/pool/PoolKeys.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace wc {

int PoolKeys::Next() {
    static std::atomic<int> counter{0};
    int current = counter.load(std::memory_order_relaxed);
    int next;
    // A failed exchange reloads current, so next is worked out again and two threads cannot both
    // take the same step.
    do {
        next = current == INT_MAX ? 1 : current + 1;
    } while (!counter.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

std::string PoolKeys::TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace wc

#include "unpack/cache.h"

#include "start/cache_operations.h"

namespace {

constexpr uint32_t line_of(uint32_t address) {
    return address & ~uint32_t{CACHE_LINE_SIZE - 1};
}

template <int Operation>
void operate_on(uint32_t line) {
    asm volatile("cache %0, 0(%1)" : : "i"(Operation), "r"(line) : "memory");
}

}  // namespace

void make_caches_coherent(uint32_t base, uint32_t size) {
    const uint32_t last = line_of(base + size - 1);
    for (uint32_t line = line_of(base);; line += CACHE_LINE_SIZE) {
        // In this order, so that the instruction cache cannot refill from stale memory.
        operate_on<HIT_WRITEBACK_INV_D>(line);
        operate_on<HIT_INVALIDATE_I>(line);
        if (line == last)
            return;
    }
}

#pragma once

#include <stdint.h>

// Makes the `size` bytes from `base`, written as data, safe to run. `size` is at least 1.
void make_caches_coherent(uint32_t base, uint32_t size);

// The processor's primary caches. These are macros because assembly shares them with C++.
#pragma once

#define CACHE_LINE_SIZE 32
#define HIT_INVALIDATE_I 0x10
#define HIT_WRITEBACK_INV_D 0x15

/*
 * Hands the LZMA SDK's allocator callbacks to malloc and free.
 */
#pragma once

#include <lzma/Types.h>

#include <cstdlib>

inline ISzAlloc sdk_allocator = {[](void*, std::size_t size) { return std::malloc(size); },
                                 [](void*, void* block) { std::free(block); }};

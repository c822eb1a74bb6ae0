// All that the SDK's decoder wants of a C library, which the board does not have.
#pragma once

#include <stddef.h>

void* memcpy(void* to, const void* from, size_t size);

#include <string.h>

// The SDK's decoder uses this only for the few last bytes of its input.
void* memcpy(void* to, const void* from, size_t size) {
    for (size_t i = 0; i < size; ++i)
        ((char*)to)[i] = ((const char*)from)[i];
    return to;
}

// The symbols of the link layout (layout.ld) that C++ uses. Only their addresses have a meaning.
#pragma once

#include <stdint.h>

extern "C" {
extern uint8_t kernel_address[];      // where the kernel is decoded and entered
extern const uint8_t run_address[];   // the image's first byte, once it has moved
extern const uint8_t stream_start[];  // the packed kernel, behind the texts
extern const uint8_t stream_end[];    // the image's end
extern uint32_t stack_top[];          // the stack lies below, the work area above
extern const uint8_t ram_end[];
}

inline uintptr_t address_of(const void* symbol) {
    return reinterpret_cast<uintptr_t>(symbol);
}

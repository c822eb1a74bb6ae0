// Formatted output. A conversion is written
//
//     % [l] [-] [0] [width] [.precision] character
//
// in that order, where the l and the precision have no effect. The characters are d D (signed),
// u U (unsigned), o O (octal), b (binary), x X (hexadecimal), c and s. Any other prints itself.
//
// A field, or a run of text between conversions, of more than 256 characters is fatal.
#pragma once

#include <stdarg.h>

void console_printf(const char* format, ...);

void lp_Print(const char* format, va_list arguments);

// What follows a fatal message.
[[noreturn]] inline void spin_forever() {
    for (;;)
        asm volatile("");  // the compiler may assume that a loop with no effect ends
}

#pragma once

#include <stdint.h>

// Sends `length` characters, with a carriage return after each line feed. A NUL is sent like any
// other character, except that a text of one NUL alone stands for "nothing".
void console_write(uint32_t unused, const char* text, int32_t length);

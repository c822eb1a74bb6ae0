#pragma once

#include <stdint.h>

// Writes `value` in a base from 2 to 16, behind a minus sign if `negative`, and fills the field out
// to `width`: on the left with `pad`, or if `left_adjust` on the right with spaces. Zeros go
// between the sign and the digits. Writes no NUL.
//
// Returns the field's length, which is at most the larger of `width` and 33.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, bool negative, int32_t width,
                      bool left_adjust, char pad, bool upper_case);

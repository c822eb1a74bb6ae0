// Takes the loading sequence's place, to try the console with the board's calling convention.

#include "console/print.h"

int static_words[8];  // the link layout insists on them

extern "C" void load_and_start_kernel() {
    console_printf("%d|%-4s|%c|%05X|%lu|%b|\xe9\n", -42, "ab", 'c', 0xbeef, -1, 5);
    console_printf("%257d", 1);
    console_printf("went on");
}

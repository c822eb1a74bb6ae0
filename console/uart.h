#pragma once

#include <stdint.h>

// Sends the character in the low 8 bits, and returns once the UART has taken it.
void uart_put_char(uint32_t character);

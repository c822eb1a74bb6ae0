/*
 * Feeds a text to the UART byte by byte, waiting until the UART has taken each one.
 */
#include "console/write.h"

#include "console/uart.h"

void console_write(uint32_t /*unused*/, const char* text, int32_t length) {
    if (length == 1 && text[0] == '\0')
        return;
    for (int32_t i = 0; i < length; ++i) {
        // Without the cast, a char of 0x80 or above could be sign-extended into the upper bits.
        uart_put_char(static_cast<uint8_t>(text[i]));
        if (text[i] == '\n')
            uart_put_char('\r');
    }
}

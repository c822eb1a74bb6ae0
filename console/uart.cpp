// The system-on-chip's 16550-compatible UART, used as the boot loader set it up.

#include "console/uart.h"

namespace {

constexpr uintptr_t uart_base = 0xb8020000;  // physical 0x18020000, uncached

enum class uart_register : uintptr_t { transmit_holding = 0x00, line_status = 0x14 };

constexpr uint32_t transmit_holding_empty = 0x20;

volatile uint32_t& uart(uart_register name) {
    return *reinterpret_cast<volatile uint32_t*>(uart_base + static_cast<uintptr_t>(name));
}

bool can_take_a_character() {
    return (uart(uart_register::line_status) & transmit_holding_empty) != 0;
}

void wait_for_room() {
    while (!can_take_a_character()) {
    }
}

}  // namespace

void uart_put_char(uint32_t character) {
    wait_for_room();  // the boot loader's last character may still be there
    uart(uart_register::transmit_holding) = character;
    wait_for_room();  // the kernel may reset the port, and must not lose ours
}

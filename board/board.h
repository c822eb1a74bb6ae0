// The emulated board: a processor, RAM, a UART and a boot loader. It knows the hardware and nothing
// of the program that it runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/memory.h"
#include "board/registers.h"
#include "board/uart.h"

namespace board {

// Untidy on purpose: no two general registers are alike, and coprocessor 0 needs setting up.
registers boot_loader_registers();

struct setup {
    std::uint32_t ram_size;
    std::uint32_t load_address;    // where the boot loader places the image, and enters it
    std::uint32_t kernel_address;  // a jump here, by way of a register, enters the kernel
    bool stop_at_kernel = true;
    std::uint32_t uart_busy_polls = 2;
    std::uint64_t instruction_limit = 100'000'000;
    registers at_entry = boot_loader_registers();
};

enum class ending { kernel_entered, halted, fault, out_of_instructions };

// An instruction that acts on the system, and of which RAM and the registers keep no trace.
struct event {
    enum class kind { mtc0, ehb, cache, sync };

    kind what;
    std::uint32_t target = 0;  // the register of coprocessor 0, or the cache operation
    std::uint32_t value = 0;   // the value written, or the address

    bool operator==(const event&) const = default;
};

struct outcome {
    memory ram;
    uart console;
    ending end = ending::fault;
    std::string fault{};
    bool kernel_was_entered = false;
    std::uint32_t pc = 0;   // the instruction at which the run ended
    registers at_kernel{};  // if it ended with `kernel_entered`
    std::uint64_t instructions = 0;
    std::vector<event> events{};
};

outcome boot(std::span<const std::uint8_t> image, const setup& how);

// How the run ended, in a few words.
std::string describe(const outcome& result);

}  // namespace board

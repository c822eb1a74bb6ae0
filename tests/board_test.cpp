// The board judges the loader, so it has to be shown that it can find fault.

#include "board/board.h"

#include "tests/expectations.h"

namespace {

using namespace board;
using program = std::vector<std::uint32_t>;

constexpr std::uint32_t nop = 0;
constexpr std::uint32_t store_nop = 0xac800000;   // sw zero, 0(a0)
constexpr std::uint32_t load = 0x8c880000;        // lw t0, 0(a0)
constexpr std::uint32_t write_back = 0xbc950000;  // cache Hit_Writeback_Inv_D, 0(a0)
constexpr std::uint32_t invalidate = 0xbc900000;  // cache Hit_Invalidate_I, 0(a0)
constexpr std::uint32_t jump = 0x00800008;        // jr a0
constexpr std::uint32_t spin = 0x1000ffff;        // b .
// The offset -2 counts from the delay slot, so the branch goes to the instruction before itself.
// Such a loop of several instructions is not taken for a halt, unlike spin.
constexpr std::uint32_t loop = 0x1000fffe;        // b . - 4
// A likely branch cancels its delay slot when it is not taken. With a0 = 4 the store behind it
// must not happen, and with a0 = 0 it must.
constexpr std::uint32_t if_zero = 0x50800001;     // beql a0, zero, . + 8
constexpr std::uint32_t use_fpu = 0x44080000;     // mfc1 t0, f0
constexpr std::uint32_t use_dsp = 0x7d084010;     // addu.qb t0, t0, t0

constexpr std::uint32_t ram_size = 0x10010;  // ends inside a page
constexpr std::uint32_t kernel = ram_start + 0x8000;

// Boots the words as a big-endian image at the start of RAM, with the argument in a0, which the
// loads, stores, cache operations and jumps above use as their address.
outcome run(const program& words, std::uint32_t argument) {
    std::vector<std::uint8_t> image;
    for (const std::uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            image.push_back(static_cast<std::uint8_t>(word >> shift));
    // The limit of 100 instructions is ample for these programs and ends the endless one quickly.
    setup how = {.ram_size = ram_size,
                 .load_address = ram_start,
                 .kernel_address = kernel,
                 .instruction_limit = 100};
    how.at_entry.general[a0] = argument;
    return boot(image, how);
}

TEST(emulated_board, tells_how_a_program_ends) {
    // The first row is the correct hand-over: store, write back, invalidate, jump. The next four
    // leave out a step or put it in the wrong place; in the last of them the store sits in the
    // jump's delay slot, after the write-back. Further rows probe both edges of RAM, where the
    // last word at ram_size - 4 can still be loaded, then misaligned and unmapped addresses, and
    // UART stores made without waiting or to the wrong word.
    const struct {
        program words;
        std::uint32_t a0;
        std::string ending;
    } cases[] = {
        {{store_nop, write_back, invalidate, jump, nop}, kernel, "kernel entered at 0x80008000"},
        {{store_nop, invalidate, jump, nop}, kernel, "not written back"},
        {{store_nop, write_back, jump, nop}, kernel, "not invalidated"},
        {{store_nop, invalidate, write_back, jump, nop}, kernel, "not invalidated"},
        {{write_back, invalidate, jump, store_nop}, kernel, "not written back"},
        {{load, store_nop, spin, nop}, ram_start + ram_size - 4, "halted"},
        {{load, spin, nop}, ram_start + ram_size, "a load outside RAM"},
        {{store_nop, spin, nop}, ram_start - 4, "a store outside RAM"},
        {{if_zero, store_nop, spin, nop}, 4, "halted"},
        {{if_zero, store_nop, spin, nop}, 0, "a store outside RAM"},
        {{jump, nop}, ram_start + 2 * ram_size, "fault"},
        {{load, spin, nop}, kernel + 1, "fault"},
        {{store_nop, spin, nop}, uart::base, "while it is busy"},
        {{store_nop, spin, nop}, uart::base + 4, "other than to the transmit word"},
        {{use_fpu, spin, nop}, 0, "fault"},
        {{use_dsp, spin, nop}, 0, "fault"},
        {{nop}, 0, "fault"},  // runs into RAM that nobody wrote
        {{nop, loop, nop}, 0, "out of instructions"},
    };
    for (const auto& [words, argument, ending] : cases)
        EXPECT_TRUE(contains(describe(run(words, argument)), ending))
            << testing::PrintToString(words);
}

TEST(emulated_board, hands_over_and_reads_back_the_untidy_registers) {
    // The program is a bare jump, so whatever differs at the kernel's entry was changed by the
    // board itself.
    const outcome result = run({jump, nop}, kernel);
    registers expected = boot_loader_registers();
    expected.general[a0] = kernel;
    EXPECT_EQ(result.at_kernel.general, expected.general);
    for (const unsigned number : {status, cause, watch_lo, watch_hi})
        EXPECT_EQ(result.at_kernel.coprocessor0[number], expected.coprocessor0[number]) << number;
    // These low bits of Config select the caching of the segment at 0x80000000, and 2 means
    // uncached. The loader has to change this.
    EXPECT_EQ(result.at_kernel.coprocessor0[config] & 7, 2u);
}

}  // namespace

#pragma once

#include <array>
#include <cstdint>

namespace board {

// clang-format off
enum general_register : unsigned {
    zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
    s0,   s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra,
};
// clang-format on

enum coprocessor0_register : unsigned {
    count = 9,
    compare = 11,
    status = 12,
    cause = 13,
    config = 16,
    watch_lo = 18,
    watch_hi = 19,
};

struct registers {
    std::array<std::uint32_t, 32> general{};
    std::array<std::uint32_t, 32> coprocessor0{};  // those named above, but for the timer's two
};

}  // namespace board

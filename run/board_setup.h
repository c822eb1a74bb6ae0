#pragma once

#include "board/board.h"
#include "image/settings.h"

// The board that an image with these settings is meant for.
inline board::setup board_for(const image::settings& chosen) {
    // Incompressible data costs under 200 instructions a byte, so only a runaway gets this far.
    const std::uint64_t instruction_limit = 100'000'000 + std::uint64_t{400} * chosen.kernel_room();
    return {.ram_size = chosen.ram_size,
            .load_address = chosen.load_address,
            .kernel_address = chosen.kernel_address,
            .instruction_limit = instruction_limit};
}

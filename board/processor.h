// A big-endian MIPS 74K on the Unicorn engine.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <memory>

#include "board/registers.h"

namespace board {

// Throws if the engine reports an error.
void require(uc_err status);

// The engine maps memory by physical address. Both kernel segments, the cached and the uncached,
// are windows on the lowest 512 MiB.
constexpr std::uint32_t physical(std::uint32_t address) {
    return address & 0x1fffffff;
}

class processor {
public:
    processor();

    uc_engine* engine() const { return engine_.get(); }

    std::uint32_t general(unsigned number) const;

    // Drops the engine's translation of the code in a cache line. Unicorn 2.1 can miss the stores
    // that replace such code, and would go on running the old instructions.
    void forget_line(std::uint32_t address);

    // The engine offers no access to coprocessor 0, so these two run instructions of their own,
    // which hooks must overlook. After `save`, the program cannot go on.
    void restore(const registers& values);
    registers save();

private:
    void set_general(unsigned number, std::uint32_t value);
    void move_coprocessor0(std::uint32_t opcode, std::uint32_t address);

    std::unique_ptr<uc_engine, decltype(&uc_close)> engine_;
};

}  // namespace board

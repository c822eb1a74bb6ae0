// The transmit side of the board's 16550-compatible UART.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

class uart {
public:
    static constexpr std::uint32_t base = 0xb8020000;

    // The holding register is full for `busy_polls` reads of the line status: after each
    // character, and at first, as if the boot loader had only just written to it.
    explicit uart(std::uint32_t busy_polls) : busy_polls_(busy_polls), polls_left_(busy_polls) {}

    std::uint32_t load(std::uint64_t offset, unsigned size) {
        if (offset != line_status || size != 4)
            throw std::runtime_error("a UART load other than of the line status word");
        if (!busy())
            return data_ready | holding_register_empty;
        --polls_left_;
        return data_ready;
    }

    void store(std::uint64_t offset, unsigned size, std::uint64_t value, std::uint64_t time) {
        if (offset != transmit_holding || size != 4)
            throw std::runtime_error("a UART store other than to the transmit word");
        if (busy())
            throw std::runtime_error("a store to the UART while it is busy");
        sent_.push_back(static_cast<char>(value));
        times_.push_back(time);
        polls_left_ = busy_polls_;
    }

    bool busy() const { return polls_left_ != 0; }
    const std::string& sent() const { return sent_; }

    // How many instructions had run when the character with this index was sent.
    std::uint64_t time_of(std::size_t index) const { return times_.at(index); }

private:
    static constexpr std::uint64_t transmit_holding = 0x00;
    static constexpr std::uint64_t line_status = 0x14;
    static constexpr std::uint32_t data_ready = 0x01;  // always set, to catch a test of every bit
    static constexpr std::uint32_t holding_register_empty = 0x20;

    std::uint32_t busy_polls_;
    std::uint32_t polls_left_;
    std::string sent_;
    std::vector<std::uint64_t> times_;
};

}  // namespace board

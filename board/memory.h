// RAM, and as much of the caches as tells whether an instruction may be fetched from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace board {

constexpr std::uint32_t ram_start = 0x80000000;
constexpr std::uint32_t page_size = 0x1000;
constexpr std::uint32_t line_size = 32;

enum cache_operation : std::uint32_t { hit_invalidate_i = 0x10, hit_writeback_inv_d = 0x15 };

class memory {
public:
    // What RAM holds where nobody has written. As a word, it is not a valid instruction.
    static constexpr std::uint8_t rubbish = 0xed;

    explicit memory(std::uint32_t size)
        : size_(size),
          pages_((size + page_size - 1) / page_size * page_size, rubbish),
          lines_(pages_.size() / line_size, line_state::coherent) {}

    bool holds(std::uint32_t address, std::uint64_t size) const {
        return address - ram_start + size <= size_;
    }

    std::span<const std::uint8_t> view(std::uint32_t address, std::size_t size) const {
        if (!holds(address, size))
            throw std::runtime_error("an access outside RAM");
        return std::span(pages_).subspan(address - ram_start, size);
    }

    bool matches(std::uint32_t address, std::span<const std::uint8_t> expected) const {
        return std::ranges::equal(view(address, expected.size()), expected);
    }

    std::uint32_t word(std::uint32_t address) const {
        const auto at = view(address, 4);
        return std::uint32_t{at[0]} << 24 | at[1] << 16 | at[2] << 8 | at[3];
    }

    // The whole pages behind RAM, for the processor and the boot loader to write to.
    std::span<std::uint8_t> pages() { return pages_; }

    // The caches are as unkind as the architecture allows: the data cache never writes a line back
    // unasked, and the instruction cache holds an old copy of every line.
    void note_store(std::uint32_t address) { lines_[line_of(address)] = line_state::dirty; }

    void operate_cache(std::uint32_t operation, std::uint32_t address) {
        if (operation != hit_writeback_inv_d && operation != hit_invalidate_i)
            throw std::runtime_error("a cache operation that this board does not model");
        if (!holds(address, 1))
            throw std::runtime_error("a cache operation outside RAM");
        line_state& line = lines_[line_of(address)];
        if (operation == hit_writeback_inv_d && line == line_state::dirty)
            line = line_state::written_back;
        if (operation == hit_invalidate_i && line == line_state::written_back)
            line = line_state::coherent;
    }

    std::uint32_t fetch(std::uint32_t address) const {
        const std::uint32_t instruction = word(address);
        if (lines_[line_of(address)] == line_state::dirty)
            throw std::runtime_error("a fetch from a line that was not written back");
        if (lines_[line_of(address)] == line_state::written_back)
            throw std::runtime_error("a fetch from a line that was not invalidated");
        return instruction;
    }

    // Whether fetching from anywhere in the range would give what was last stored there.
    bool coherent(std::uint32_t address, std::uint32_t size) const {
        for (std::size_t line = line_of(address); line <= line_of(address + size - 1); ++line)
            if (lines_.at(line) != line_state::coherent)
                return false;
        return true;
    }

private:
    enum class line_state : std::uint8_t { coherent, dirty, written_back };

    static std::size_t line_of(std::uint32_t address) { return (address - ram_start) / line_size; }

    std::uint32_t size_;
    std::vector<std::uint8_t> pages_;
    std::vector<line_state> lines_;
};

}  // namespace board

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace image {

constexpr std::uint32_t kib = 1 << 10;
constexpr std::uint32_t mib = 1 << 20;

// The cached kernel segment, through which the loader sees RAM.
constexpr std::uint32_t segment_start = 0x80000000;
constexpr std::uint32_t segment_size = 512 * mib;

struct settings {
    std::optional<std::filesystem::path> kernel{};
    std::optional<std::filesystem::path> out{};

    std::uint32_t load_address = 0x80060000;
    std::uint32_t run_address = 0x81800000;
    std::uint32_t kernel_address = 0x80060000;
    std::uint32_t ram_size = 64 * mib;

    std::uint32_t lc = 1;
    std::uint32_t lp = 2;
    std::uint32_t pb = 2;
    std::uint32_t dictionary_size = 8 * mib;

    std::uint32_t ram_end() const { return segment_start + ram_size; }
    std::uint32_t kernel_room() const { return run_address - kernel_address; }
};

// Reads arguments of the form NAME=value, and refuses settings that no kernel could boot with.
settings parse_settings(std::span<const std::string> arguments);

}  // namespace image

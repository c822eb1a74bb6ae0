#pragma once

#include <map>
#include <string>

#include "image/files.h"
#include "image/settings.h"

namespace image {

// The compiled loader, and what links it.
struct link_inputs {
    std::filesystem::path linker;
    std::filesystem::path layout;
    std::vector<std::filesystem::path> objects;
    bool fatal_warnings = false;
};

// The loader that was compiled along with this program.
link_inputs compiled_loader();

struct linked_image {
    bytes raw;
    std::map<std::string, std::uint32_t> symbols;

    std::uint32_t address(const std::string& symbol) const { return symbols.at(symbol); }
    std::uint32_t offset(const std::string& symbol) const {
        return address(symbol) - address("run_address");
    }
    byte_view stream() const { return byte_view(raw).subspan(offset("stream_start")); }
};

// Links the loader around any bytes whatever: judging them is left to `check_limits`.
linked_image link_image(byte_view stream, const settings& chosen,
                        const link_inputs& loader = compiled_loader());

}  // namespace image

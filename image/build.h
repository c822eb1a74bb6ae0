#pragma once

#include <iosfwd>

#include "image/link.h"

namespace image {

// Refuses a kernel that is empty or too large for the settings.
bytes read_kernel(const std::filesystem::path& path, const settings& chosen);

// Builds loader.bin and loader.elf in the folder, and returns the raw image. Tells `report` what
// it is doing and what came of it. If it fails, the folder's files stay as they were.
bytes build(byte_view kernel, const settings& chosen, const std::filesystem::path& folder,
            std::ostream& report, const link_inputs& loader = compiled_loader());

}  // namespace image

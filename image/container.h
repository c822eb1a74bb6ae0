#pragma once

#include "image/files.h"

namespace image {

// The raw image as a big-endian MIPS ELF file, with one segment that loads and starts at
// `load_address`. Nothing in the container tells of the run address.
bytes wrap(byte_view raw, std::uint32_t load_address);

}  // namespace image

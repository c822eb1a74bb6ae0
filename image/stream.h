// The packed kernel: an LZMA-alone stream with its exact size in the header, and no end marker.
#pragma once

#include "image/files.h"
#include "image/settings.h"

namespace image {

struct stream_header {
    std::uint8_t properties;
    std::uint32_t dictionary_size;
    std::uint64_t unpacked_size;
};

bytes write_header(const stream_header& header);

// Refuses a stream that is shorter than its header.
stream_header read_header(byte_view stream);

bytes compress(byte_view kernel, const settings& chosen);

}  // namespace image

// Where an image puts things while it boots, and whether there is room for them.
#pragma once

#include "image/link.h"

namespace image {

struct region {
    std::uint64_t start;
    std::uint64_t end;  // exclusive

    std::uint64_t size() const { return end - start; }
};

struct memory_map {
    region load_area;  // with the fill behind the image, which start-up copies too
    region kernel;
    region loader;  // code and texts, at the run address
    region stream;
    region static_words;
    region stack;
    region work_area;
};

void check_kernel_size(std::uint64_t size, const settings& chosen);

// Refuses an image that could not boot. It goes by the stream's own header, as the loader will.
memory_map check_limits(const linked_image& linked, const settings& chosen);

}  // namespace image

#pragma once

#include "image/files.h"

// Real MIPS code, to stand in for a kernel: the cross toolchain's libc, libm and libstdc++.
inline image::bytes mips_libraries() {
    image::bytes joined;
    for (const char* path : {MIPS_LIBRARIES}) {
        const image::bytes library = image::read_file(path);
        joined.insert(joined.end(), library.begin(), library.end());
    }
    return joined;
}

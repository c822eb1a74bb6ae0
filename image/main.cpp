// make image: a kernel file in, a bootable image and its container out.

#include <iostream>

#include "image/build.h"
#include "image/command.h"
#include "image/messages.h"

int main(int argc, char** argv) {
    return image::run_command(argc, argv, [](const image::settings& chosen) {
        if (!chosen.kernel)
            image::refuse("no kernel is given: say KERNEL=file");
        image::build(image::read_kernel(*chosen.kernel, chosen), chosen,
                     chosen.out.value_or(DEFAULT_OUT), std::cout);
    });
}

#include "image/command.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace image {

int run_command(int argc, char** argv, void (*command)(const settings&)) {
    // Meet a limit on file size as a failed write: a signal would leave half a file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        command(parse_settings(std::vector<std::string>(argv + 1, argv + argc)));
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
}

}  // namespace image

#pragma once

#include "image/settings.h"

namespace image {

// The `main` of every host program: reads the settings, runs the command with them, and turns
// whatever goes wrong into one line on standard error and an exit status of 1.
int run_command(int argc, char** argv, void (*command)(const settings&));

}  // namespace image

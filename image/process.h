#pragma once

#include <string>
#include <vector>

namespace image {

struct process_result {
    bool succeeded;
    std::string output;
    std::string errors;
};

// Runs a program to its end. No shell comes between: each argument arrives as it stands.
process_result run_process(std::vector<std::string> arguments);

}  // namespace image

// How the host programs word what they have to say.
#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

namespace image {

template <typename... Pieces>
std::string sentence(const Pieces&... pieces) {
    std::ostringstream text;
    (text << ... << pieces);
    return text.str();
}

inline std::string hex(std::uint64_t address) {
    return sentence("0x", std::hex, std::setfill('0'), std::setw(8), address);
}

// Ends the build with one line for `main` to print. A file's name may hold a line feed.
template <typename... Pieces>
[[noreturn]] void refuse(const Pieces&... pieces) {
    std::string line;
    for (const char character : sentence(pieces...))
        line += character == '\n' ? std::string("\\n") : std::string(1, character);
    throw std::runtime_error(line);
}

}  // namespace image

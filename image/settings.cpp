/*
 * Turns NAME=value arguments into settings. take_argument splits an argument and stores the two
 * paths as text, while numbers are looked up in a table that gives their kind, range and
 * destination. parse_number then reads the value and enforces those limits. Rules that tie two
 * settings together are checked after the last argument, so the order of the arguments does not
 * matter to them.
 */
#include "image/settings.h"

#include <lzma.h>

#include <charconv>
#include <string_view>

#include "image/messages.h"

namespace image {
namespace {

enum class kind { address, size, count };

using numeric_member = std::uint32_t settings::*;

// Both bounds are inclusive. The member pointer says which field of the settings receives the
// number.
struct numeric_setting {
    std::string_view name;
    numeric_member member;
    image::kind kind;
    std::uint32_t least;
    std::uint32_t most;
};

constexpr std::uint32_t segment_last = segment_start + (segment_size - 1);
// 384 MiB is 0x18000000, a little below the UART's physical address of 0x18020000.
constexpr std::uint32_t largest_ram = 384 * mib;  // above lie device registers, the UART's too
constexpr std::uint32_t largest_dictionary = 1536 * mib;  // that liblzma's encoder takes

// A further numeric setting needs a row here and a member in settings; the lookup and the range
// check then follow from the row.
constexpr numeric_setting numeric_settings[] = {
    {"LOAD_ADDRESS", &settings::load_address, kind::address, segment_start, segment_last},
    {"RUN_ADDRESS", &settings::run_address, kind::address, segment_start, segment_last},
    {"KERNEL_ADDRESS", &settings::kernel_address, kind::address, segment_start, segment_last},
    {"RAM_SIZE", &settings::ram_size, kind::size, 1, largest_ram},
    {"LZMA_LC", &settings::lc, kind::count, 0, LZMA_LCLP_MAX},
    {"LZMA_LP", &settings::lp, kind::count, 0, LZMA_LCLP_MAX},
    {"LZMA_PB", &settings::pb, kind::count, 0, LZMA_PB_MAX},
    {"LZMA_DICT_SIZE", &settings::dictionary_size, kind::size, LZMA_DICT_SIZE_MIN,
     largest_dictionary},
};

std::uint32_t parse_number(const numeric_setting& setting, std::string_view text) {
    // Kept for the messages, because the text loses its suffix and prefix below.
    const std::string given = sentence(setting.name, "=", text);

    std::uint32_t unit = 1;
    // Units belong to sizes alone. On an address or a count, the letter is left in place and
    // refused as not being part of a number.
    if (setting.kind == kind::size && (text.ends_with('K') || text.ends_with('M'))) {
        unit = text.ends_with('K') ? kib : mib;
        text.remove_suffix(1);
    }
    // from_chars does not accept the prefix itself, even in base 16. A unit may follow hexadecimal
    // digits: 0x10K is 16 times 1024, or 16384.
    const bool hexadecimal = text.starts_with("0x") || text.starts_with("0X");
    if (hexadecimal)
        text.remove_prefix(2);

    std::uint32_t number = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, hexadecimal ? 16 : 10);
    // Unread characters are refused, and so are a minus sign and a bare "0x". A number with too
    // many digits is read to its end, so it passes on to the next check.
    if (error == std::errc::invalid_argument || stop != end)
        refuse(given, " is not a decimal or 0x hexadecimal number");
    // Tested before multiplying, which could wrap: for M the quotient is 4095, so 4095M passes,
    // while 4096M would have become 0.
    if (error == std::errc::result_out_of_range || number > UINT32_MAX / unit)
        refuse(given, " does not fit 32 bits (at most ", hex(UINT32_MAX), ")");
    number *= unit;

    const bool in_range = number >= setting.least && number <= setting.most;
    if (setting.kind == kind::address) {
        if (!in_range)
            refuse(given, " lies outside the cached kernel segment, ", hex(setting.least), " to ",
                   hex(setting.most));
        if (number % 4 != 0)
            refuse(given, " is not a multiple of 4, as an instruction's address must be");
    } else if (!in_range) {
        refuse(given, " is not within ", setting.least, " to ", setting.most);
    }
    return number;
}

void take_argument(std::string_view argument, settings& chosen) {
    // The first equals sign splits the argument, so a path may contain others: OUT=a=b sets the
    // folder a=b.
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos)
        refuse("expected NAME=value, not ", std::quoted(argument));
    const std::string_view name = argument.substr(0, equals);
    const std::string_view value = argument.substr(equals + 1);

    if (value.empty())
        refuse(name, " is given without a value");
    if (name == "KERNEL" || name == "OUT") {
        (name == "KERNEL" ? chosen.kernel : chosen.out) = value;
        return;
    }
    for (const numeric_setting& setting : numeric_settings) {
        if (setting.name == name) {
            // A setting given twice keeps its last value.
            chosen.*setting.member = parse_number(setting, value);
            return;
        }
    }
    refuse("there is no setting ", name);
}

}  // namespace

settings parse_settings(std::span<const std::string> arguments) {
    settings chosen;
    for (const std::string& argument : arguments)
        take_argument(argument, chosen);

    // Either value may be in range while the sum is not: with the limit of 4, an LZMA_LC of 3 and
    // an LZMA_LP of 2 pass alone and fail here.
    if (chosen.lc + chosen.lp > LZMA_LCLP_MAX)
        refuse("LZMA_LC + LZMA_LP is ", chosen.lc + chosen.lp,
               ", and the compressor takes at most ", LZMA_LCLP_MAX);
    // Compares the final values, so changing one address can also clash with the default of the
    // other.
    if (chosen.kernel_address >= chosen.run_address)
        refuse("the kernel address ", hex(chosen.kernel_address),
               " does not lie below the run address ", hex(chosen.run_address));
    return chosen;
}

}  // namespace image

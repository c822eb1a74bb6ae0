/*
 * Checks what the console code sends by comparing the characters with expected text. The
 * uart_put_char defined here appends each character to the shared string `sent`, which has to be
 * cleared before a run; printed() clears it, runs one format and returns what arrived. A
 * print_case does this while it is constructed, and expect_all compares the results afterwards.
 * Once the text sent ends in the fatal message, uart_put_char throws fatal_stop and printed()
 * catches it, so a stopped run is compared like a finished one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "console/format_number.h"
#include "console/print.h"
#include "console/uart.h"
#include "console/write.h"

using namespace std::string_literals;

namespace {

// Has to match the message letter for letter, since uart_put_char recognises the stop by this text
// alone.
const std::string fatal = "fatal error in lp_Print!";
struct fatal_stop {};

std::string sent;

template <typename... Arguments>
std::string printed(const std::string& format, Arguments... arguments) {
    sent.clear();
    try {
        console_printf(format.c_str(), arguments...);
    } catch (fatal_stop) {
    }
    return sent;
}

std::string times(std::size_t count, char character) {
    return std::string(count, character);
}

struct print_case {
    std::string format;
    // A copy of `sent`, which the next case overwrites: a braced list constructs all its cases
    // before expect_all looks at the first.
    std::string got;
    std::string expected;

    template <typename... Arguments>
    print_case(const std::string& format, std::string expected, Arguments... arguments)
        : format(format), got(printed(format, arguments...)), expected(std::move(expected)) {}
};

void expect_all(std::initializer_list<print_case> cases) {
    for (const print_case& one : cases)
        EXPECT_EQ(one.got, one.expected) << "format: " << one.format;
}

// A precision is read and dropped: %5.3d of 7 gives four spaces and the 7. Left alignment
// overrules zero padding. %B is no conversion, so it prints its letter and leaves the 9 to %X.
TEST(formatter, converts_numbers) {
    expect_all({
        {"[%d][%5d][%-5d][%05d][%-05d]", "[-42][  -42][-42  ][-0042][-42  ]", -42, -42, -42, -42,
         -42},
        {"[%ld][%lu][%lx][%lX][%lo][%lb]", "[-42][42][beef][BEEF][10][101]", -42, 42, 0xbeef,
         0xbeef, 8, 5},
        {"[%D][%U][%O][%B][%X]", "[-5][4294967289][10][B][9]", -5, -7, 8, 9},
        {"[%d][%u][%o][%x]", "[-2147483648][4294967295][37777777777][ffffffff]", INT_MIN, -1, -1,
         -1},
        {"%b", times(32, '1'), -1},
        {"[%x][%08x][%l08x][%d]", "[0][00000000][00001234][0]", 0, 0, 0x1234, 0},
        {"[%007d][%00d][%2d]", "[0000042][43][-123]", 42, 43, -123},
        {"[%5.3d][%.d][%.99999999999x]", "[    7][8][9]", 7, 8, 9},
    });
}

// %c keeps the low byte, so 0x141 prints as A. A percent sign inside a string argument is plain
// text, while its line feed still gains a return.
TEST(formatter, fills_characters_and_strings_with_spaces_and_never_cuts_them) {
    expect_all({
        {"[%c][%3c][%-3c][%03c][%0c]", "[A][  B][C  ][  D][E]", 0x141, 'B', 'C', 'D', 'E'},
        {"[%c][%3c]", "[][  \0]"s, 0, 0},
        {"[%s][%4s][%-4s][%04s][%.1s][%1s]", "[hi][  hi][hi  ][  hi][hi][hi]", "hi", "hi", "hi",
         "hi", "hi", "hi"},
        {"[%s][%3s][%s]", "[][   ][50%d\n\r]", "", "", "50%d\n"},
    });
}

// An `l` counts only directly after the percent sign: %08lx prints "lx". In %0-5d the minus ends
// the conversion, so "-5d" is text and the 7 goes to the next one. A width above 256 does no harm
// where nothing is padded.
TEST(formatter, prints_anything_else_as_itself_and_takes_no_argument_for_it) {
    expect_all({
        {"", ""},
        {"[%q%d][%%%d][%5%][%-]", "[q5][%3][%][]", 5, 3},
        {"[%-ld][%08lx][%ll][%lld]", "[ld][lx][l][ld]"},
        {"[%0-5d][%-0005d]", "[-5d][7    ]", 7},
        {"[%+d][% d][%#x][%*d][%C][%S][%i][%\xe4][%\xb1]", "[+d][ d][#x][*d][C][S][i][\xe4][\xb1]"},
        {"[%300q][%99999999999%]", "[q][%]"},
    });
    for (const char* unfinished : {"%", "%l", "%-", "%05", "%5.", "%999"})
        EXPECT_EQ(printed(times(20, 'a') + unfinished), times(20, 'a')) << unfinished;
}

// The limit holds for each run of plain text and each converted field, not for the whole output:
// the first case sends 513 characters. A piece that is too long sends nothing of itself, but
// earlier pieces are already out, hence "x1" before the message.
TEST(formatter, allows_256_characters_in_a_piece_and_stops_at_257) {
    const std::string longest = times(256, 'a');
    const std::string too_long = times(257, 'a');
    expect_all({
        {longest + "%d" + longest, longest + "1" + longest, 1},
        {"%256d%-256d", times(255, ' ') + "12" + times(255, ' '), 1, 2},
        {"%256c%-256s", times(255, ' ') + "xy" + times(255, ' '), 'x', "y"},
        {"%s", longest, longest.c_str()},
        {"%0000000000003d", "001", 1},
        {too_long, fatal},
        {"x%d" + too_long, "x1" + fatal, 1},
        {"%s", fatal, too_long.c_str()},
    });
    // Some of these are 1, or negative, when counted in 32 bits.
    for (const char* width :
         {"257", "-257", "2560", "2147483648", "4294967297", "18446744073709551617"}) {
        expect_all({{"%"s + width + "s", fatal, ""}});
        for (const char conversion : "dDuUoObxXc"s)
            expect_all({{"%"s + width + conversion, fatal, 1}});
    }
}

// The value is a magnitude and the sign a separate flag, so 0 can give "-0". Zeros go between sign
// and digits ("-07"), any other padding before the sign ("**-42"). A negative width adds nothing.
TEST(number_converter, writes_its_field_and_nothing_behind_it) {
    const struct {
        std::uint32_t value, base;
        bool negative;
        std::int32_t width;
        bool left;
        char pad;
        bool upper;
        std::string field;
    } cases[] = {
        {0, 10, false, 0, false, ' ', false, "0"},
        {0, 10, true, 0, false, ' ', false, "-0"},
        {123, 10, false, 2, false, ' ', false, "123"},
        {123, 10, true, INT_MIN, false, '0', false, "-123"},
        {42, 10, false, 3, false, '0', false, "042"},
        {42, 10, true, 5, false, ' ', false, "  -42"},
        {42, 10, true, 5, false, '*', false, "**-42"},
        {42, 10, true, 5, true, '0', false, "-42  "},
        {7, 10, true, 2, false, '0', false, "-7"},
        {7, 10, true, 3, false, '0', false, "-07"},
        {0x9af, 16, false, 0, false, ' ', false, "9af"},
        {0x9af, 16, false, 6, true, '0', true, "9AF   "},
        {35, 3, false, 0, false, ' ', false, "1022"},
        {0xffffffff, 2, true, 0, false, ' ', false, "-" + times(32, '1')},
        {1, 10, true, 256, false, '0', false, "-" + times(254, '0') + "1"},
    };
    for (const auto& [value, base, negative, width, left, pad, upper, field] : cases) {
        // With exactly the field's size there is no room for a terminating null, so writing one
        // would overstep the buffer.
        std::vector<char> exact(field.size());
        EXPECT_EQ(format_number(exact.data(), value, base, negative, width, left, pad, upper),
                  std::ssize(field))
            << field;
        EXPECT_EQ(std::string(exact.begin(), exact.end()), field);
    }
}

// The length alone decides where the run ends: nulls inside it are sent, and at zero or below
// nothing is, even for a null pointer.
TEST(console_write, sends_a_counted_run_with_a_return_after_each_line_feed) {
    const struct {
        const char* text;
        std::int32_t length;
        std::string expected;
    } cases[] = {
        {nullptr, 0, ""},
        {nullptr, INT_MIN, ""},
        {"", 1, ""},
        {"\0\0", 2, "\0\0"s},
        {"abc", 2, "ab"},
        {"\n", 1, "\n\r"},
        {"\r\n\n", 3, "\r\n\r\n\r"},
    };
    for (const auto& [text, length, expected] : cases) {
        sent.clear();
        console_write(0, text, length);
        EXPECT_EQ(sent, expected);
    }
}

}  // namespace

// Stands in for the UART. It leaves the formatter before the endless loop of the fatal stop; that
// the loop follows is shown on the emulated board.
void uart_put_char(std::uint32_t character) {
    sent += static_cast<char>(character);
    if (sent.ends_with(fatal))
        throw fatal_stop{};
}

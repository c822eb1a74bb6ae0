#include "console/print.h"

#include "console/format_number.h"
#include "console/write.h"

namespace {

constexpr int32_t longest_piece = 256;

struct field_style {
    bool left_adjust;
    char pad;
    int32_t width;
};

void require_fit(int32_t length) {
    if (length > longest_piece) {
        static constexpr char message[] = "fatal error in lp_Print!";
        console_write(0, message, sizeof message - 1);
        spin_forever();
    }
}

// The number of characters before the first `stop` or NUL.
int32_t length_up_to(char stop, const char* text) {
    int32_t length = 0;
    while (text[length] != stop && text[length] != '\0')
        ++length;
    return length;
}

bool skip(const char*& format, char expected) {
    if (*format != expected)
        return false;
    ++format;
    return true;
}

// Stops counting once the number is too wide, so that no run of digits can wrap round.
int32_t read_decimal(const char*& format) {
    int32_t number = 0;
    for (; *format >= '0' && *format <= '9'; ++format)
        if (number <= longest_piece)
            number = number * 10 + (*format - '0');
    return number;
}

// Reads from behind the % up to the conversion character.
field_style read_style(const char*& format) {
    skip(format, 'l');
    const bool left_adjust = skip(format, '-');
    const char pad = skip(format, '0') ? '0' : ' ';
    const int32_t width = read_decimal(format);
    if (skip(format, '.'))
        read_decimal(format);
    return {left_adjust, pad, width};
}

// 0 if the conversion is not that of a number.
uint32_t base_of(char conversion) {
    switch (conversion | ('a' - 'A')) {  // in lower case
    case 'o':
        return 8;
    case 'd':
    case 'u':
        return 10;
    case 'x':
        return 16;
    default:
        return conversion == 'b' ? 2 : 0;  // there is no B
    }
}

void print_number(char* field, const field_style& style, char conversion, uint32_t word) {
    require_fit(style.width);  // sign and digits alone always fit
    const bool is_signed = conversion == 'd' || conversion == 'D';
    const bool negative = is_signed && static_cast<int32_t>(word) < 0;
    console_write(0, field,
                  format_number(field, negative ? 0 - word : word, base_of(conversion), negative,
                                style.width, style.left_adjust, style.pad, conversion == 'X'));
}

void print_text(char* field, const field_style& style, const char* text, int32_t count) {
    const int32_t length = style.width > count ? style.width : count;
    require_fit(length);
    const int32_t start = style.left_adjust ? 0 : length - count;
    for (int32_t i = 0; i < length; ++i)
        field[i] = i >= start && i < start + count ? text[i - start] : ' ';
    console_write(0, field, length);
}

}  // namespace

void lp_Print(const char* format, va_list arguments) {
    char field[longest_piece];
    for (;;) {
        const int32_t run = length_up_to('%', format);
        require_fit(run);
        console_write(0, format, run);
        format += run;
        if (!skip(format, '%'))
            break;

        const field_style style = read_style(format);
        const char conversion = *format;
        if (conversion == '\0')
            continue;
        if (base_of(conversion) != 0) {
            print_number(field, style, conversion, va_arg(arguments, uint32_t));
        } else if (conversion == 'c') {
            const char character = static_cast<char>(va_arg(arguments, uint32_t));
            print_text(field, style, &character, 1);
        } else if (conversion == 's') {
            const char* const text = va_arg(arguments, const char*);
            print_text(field, style, text, length_up_to('\0', text));
        } else {
            console_write(0, format, 1);
        }
        ++format;
    }
    console_write(0, "", 1);  // marks the end of the format, and sends nothing
}

void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, arguments);
    va_end(arguments);
}

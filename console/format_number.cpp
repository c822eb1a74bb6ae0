#include "console/format_number.h"

namespace {

[[gnu::always_inline]] inline void reverse(char* first, char* last) {
    for (; first < last; ++first, --last) {
        const char kept = *first;
        *first = *last;
        *last = kept;
    }
}

}  // namespace

// Division yields the lowest digit first, so the field is built backwards and then turned round.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, bool negative, int32_t width,
                      bool left_adjust, char pad, bool upper_case) {
    const char ten = upper_case ? 'A' : 'a';
    int32_t length = 0;
    do {
        const uint32_t digit = value % base;
        buffer[length++] = static_cast<char>(digit < 10 ? '0' + digit : ten + digit - 10);
        value /= base;
    } while (value != 0);

    if (negative) {
        if (pad == '0' && !left_adjust)
            while (length + 1 < width)
                buffer[length++] = '0';
        buffer[length++] = '-';
    }

    const int32_t number_length = length;
    while (length < width)
        buffer[length++] = left_adjust ? ' ' : pad;

    reverse(buffer, buffer + (left_adjust ? number_length : length) - 1);
    return length;
}

// LZMA's arithmetic decoder, and the binary trees that turn its bits into numbers.
//
// Everything here is forced inline, so that the decoder's state never leaves the registers.
#pragma once

#include <stdint.h>

// The adaptive probability that a bit is 0, in 2048ths.
using cell = uint32_t;

constexpr uint32_t probability_bits = 11;
constexpr cell certainty = 1 << probability_bits;
constexpr uint32_t adaptation_shift = 5;

struct range_decoder {
    static constexpr uint32_t start_bytes = 5;

    const uint8_t* next;
    const uint8_t* end;
    uint32_t range;
    uint32_t code;

    // The input holds at least `start_bytes`. The first of them carries no information.
    [[gnu::always_inline]] static range_decoder start(const uint8_t* input, uint32_t size) {
        uint32_t code = 0;
        for (uint32_t i = 1; i < start_bytes; ++i)
            code = code << 8 | input[i];
        return {input + start_bytes, input + size, 0xffffffff, code};
    }

    [[gnu::always_inline]] bool owed_a_byte() const { return range >> 24 == 0; }

    // A byte that is wanted and missing leaves a range of 0, which no stream can produce and no
    // later bit can change. So it is enough to ask once for each symbol, before it is written.
    [[gnu::always_inline]] bool starved() const { return range == 0; }

    [[gnu::always_inline]] bool may_stop() const { return !owed_a_byte() || next != end; }

    [[gnu::always_inline]] void refill() {
        if (owed_a_byte()) [[unlikely]] {
            if (next != end) [[likely]] {
                range <<= 8;
                code = code << 8 | *next++;
            } else {
                range = 0;
            }
        }
    }

    [[gnu::always_inline]] bool bit(cell& probability) {
        const cell p = probability;
        refill();
        const uint32_t bound = (range >> probability_bits) * p;
        if (code < bound) {
            range = bound;
            probability = p + ((certainty - p) >> adaptation_shift);
            return false;
        }
        range -= bound;
        code -= bound;
        probability = p - (p >> adaptation_shift);
        return true;
    }

    [[gnu::always_inline]] uint32_t direct_bits(uint32_t value, uint32_t count) {
        do {
            refill();
            range >>= 1;
            value <<= 1;
            if (code >= range) {
                code -= range;
                ++value;
            }
        } while (--count != 0);
        return value;
    }

    template <uint32_t Size>
    [[gnu::always_inline]] uint32_t tree(cell (&cells)[Size]) {
        cell* at = cells;
#pragma GCC unroll 8
        for (uint32_t half = Size / 2; half != 0; half /= 2)
            if (bit(at[half]))
                at += half;
        return at - cells;
    }
    [[gnu::always_inline]] cell* walk(cell* at, uint32_t half) {
        for (; half != 0; half /= 2)
            if (bit(at[half]))
                at += half;
        return at;
    }
    [[gnu::always_inline]] uint32_t reverse_tree(cell* cells, uint32_t size) {
        cell* at = cells;
        for (uint32_t step = 1; step != size; step *= 2)
            if (bit(at[step - 1]))
                at += step;
        return at - cells;
    }
    template <uint32_t Size>
    [[gnu::always_inline]] uint32_t reverse_tree(cell (&cells)[Size]) {
        cell* at = cells;
#pragma GCC unroll 8
        for (uint32_t step = 1; step != Size; step *= 2)
            if (bit(at[step - 1]))
                at += step;
        return at - cells;
    }
};

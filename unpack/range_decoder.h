// LZMA's arithmetic decoder, and the binary trees that turn its bits into numbers.
//
// Everything here is forced inline, so that the decoder's state never leaves the registers.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The adaptive probability that a bit is 0, in 2048ths.
using cell = uint32_t;

constexpr uint32_t probability_bits = 11;
constexpr cell certainty = 1 << probability_bits;

// Each bit moves its probability a 32nd of the way toward what happened, rounded down.
[[gnu::always_inline]] inline cell after_one(cell p) {
    return p - (p >> 5);
}

// This is p + (certainty - p) / 32, in the form that needs no register for the constant.
[[gnu::always_inline]] inline cell after_zero(cell p) {
    return p - (static_cast<int32_t>(p + 31 - certainty) >> 5);
}

class range_decoder {
public:
    static constexpr uint32_t start_bytes = 5;

    // The input holds at least `start_bytes`. The first of them carries no information.
    [[gnu::always_inline]] range_decoder(const uint8_t* input, uint32_t size)
        : last_(input + size - 1), overrun_(input + start_bytes - 1 - last_) {
        for (uint32_t i = 1; i < start_bytes; ++i)
            code_ = code_ << 8 | input[i];
    }

    // Whether a byte was wanted and missing. Decoding goes on with zeros, harmlessly, so it is
    // enough to ask once for each symbol, before it is written.
    [[gnu::always_inline]] bool starved() const { return overrun_ > 0; }

    // Whether the input also holds the byte that the next bit would want, if it would want one.
    [[gnu::always_inline]] bool may_stop() const { return overrun_ + wants_a_byte() <= 0; }

    [[gnu::always_inline]] bool bit(cell& probability) {
        const cell p = probability;
        refill();
        const uint32_t bound = (range_ >> probability_bits) * p;
        if (code_ < bound) [[likely]] {
            range_ = bound;
            probability = after_zero(p);
            return false;
        }
        range_ -= bound;
        code_ -= bound;
        probability = after_one(p);
        return true;
    }

    // Shifts `count` bits, at least one, into `value`. They have no model: 0 and 1 are as likely.
    [[gnu::always_inline]] uint32_t append_direct_bits(uint32_t value, uint32_t count) {
        do {
            refill();
            range_ >>= 1;
            value <<= 1;
            if (code_ >= range_) {
                code_ -= range_;
                ++value;
            }
        } while (--count != 0);
        return value;
    }

    // A tree gives each bit of a number a cell that depends on the bits before it. Ours are laid
    // out so that a cell's index is the value so far plus the weight of the bit in question.
    // A walk is then one pointer, `at`, which ends as far from the tree's start as the number
    // is large; and once it is unrolled, the weights are constants in the loads and stores.
    [[gnu::always_inline]] void descend(cell*& at, uint32_t weight) {
        if (bit(at[weight]))
            at += weight;
    }

    // A number below `Size`, highest bit first.
    template <uint32_t Size>
    [[gnu::always_inline]] uint32_t tree(cell (&cells)[Size]) {
        cell* at = cells;
#pragma GCC unroll 8
        for (uint32_t weight = Size / 2; weight != 0; weight /= 2)
            descend(at, weight);
        return at - cells;
    }

    // A number below `Size`, lowest bit first.
    template <uint32_t Size>
    [[gnu::always_inline]] uint32_t reverse_tree(cell (&cells)[Size]) {
        cell* at = cells;
#pragma GCC unroll 8
        for (uint32_t weight = 1; weight != Size; weight *= 2)
            descend(at, weight);
        return at - cells;
    }

    // The same two as loops, for the trees that are too seldom used to be worth the room.
    [[gnu::always_inline]] uint32_t rare_tree(cell* cells, uint32_t size) {
        cell* at = cells;
        for (uint32_t weight = size / 2; weight != 0; weight /= 2)
            descend(at, weight);
        return at - cells;
    }

    // The other trees leave cell 0 unused. This one has only its `size` - 1 cells.
    [[gnu::always_inline]] uint32_t rare_reverse_tree(cell* cells, uint32_t size) {
        cell* at = cells;
        uint32_t weight = 1;
        do {
            if (bit(at[weight - 1]))
                at += weight;
        } while ((weight *= 2) != size);
        return at - cells;
    }

private:
    [[gnu::always_inline]] bool wants_a_byte() const {
        return range_ >> 24 == 0;  // the range has room for one
    }

    [[gnu::always_inline]] void refill() {
        if (wants_a_byte()) [[unlikely]] {
            range_ <<= 8;
            code_ <<= 8;
            if (++overrun_ <= 0)
                code_ |= last_[overrun_];
        }
    }

    const uint8_t* last_;  // the input's last byte
    ptrdiff_t overrun_;    // the byte taken last, counted from there
    uint32_t range_ = 0xffffffff;
    uint32_t code_ = 0;
};

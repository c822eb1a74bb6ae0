// The decoder's output, which is also all the history that it has.
//
// A distance is counted as in the stream: 0 is the byte written last.
#pragma once

#include <stdint.h>

class output_window {
public:
    [[gnu::always_inline]] output_window(uint8_t* start, uint32_t size)
        : start_(start), size_(size) {}

    [[gnu::always_inline]] bool full() const { return position_ == size_; }
    [[gnu::always_inline]] uint32_t position() const { return position_; }
    [[gnu::always_inline]] uint32_t last_byte() const { return last_byte_; }
    [[gnu::always_inline]] bool reaches(uint32_t distance) const { return distance < position_; }

    [[gnu::always_inline]] uint32_t byte_at(uint32_t distance) const {
        return start_[position_ - distance - 1];
    }

    [[gnu::always_inline]] void put(uint32_t byte) {
        start_[position_++] = static_cast<uint8_t>(byte);
        last_byte_ = byte;
    }

    // Repeats `length` bytes, or as many as still fit, from a distance that the window reaches.
    [[gnu::always_inline]] void copy(uint32_t distance, uint32_t length) {
        if (length > size_ - position_)
            length = size_ - position_;
        uint8_t* to = start_ + position_;
        uint8_t* const end = to + length;
        const uint8_t* from = to - distance - 1;
        position_ += length;

        // By words, the last one overlaps the one before it, so as not to pass the end.
        if (length >= word_size && distance >= word_size - 1) {
            do {
                store_word(to, load_word(from));
                to += word_size;
                from += word_size;
            } while (to < end - word_size);
            store_word(end - word_size, load_word(end - word_size - distance - 1));
            last_byte_ = end[-1];
        } else if (length >= word_size && distance == 0) {
            const uint32_t run = last_byte_ * 0x01010101;
            do {
                store_word(to, run);
                to += word_size;
            } while (to < end - word_size);
            store_word(end - word_size, run);
        } else {
            do {
                last_byte_ = *from++;
                *to++ = static_cast<uint8_t>(last_byte_);
            } while (to != end);
        }
    }

private:
    struct [[gnu::packed, gnu::may_alias]] unaligned_word {
        uint32_t value;
    };
    static constexpr uint32_t word_size = sizeof(unaligned_word);

    [[gnu::always_inline]] static uint32_t load_word(const uint8_t* from) {
        return reinterpret_cast<const unaligned_word*>(from)->value;
    }

    [[gnu::always_inline]] static void store_word(uint8_t* to, uint32_t value) {
        reinterpret_cast<unaligned_word*>(to)->value = value;
    }

    uint8_t* start_;
    uint32_t size_;
    uint32_t position_ = 0;
    uint32_t last_byte_ = 0;  // before the first byte, the format takes it to be 0
};

// Kernels and streams to test with.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "image/files.h"

using image::byte_view;
using image::bytes;

inline bytes to_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Bytes that no compressor can shrink.
bytes noise(std::size_t size, unsigned seed = 1);

// MIPS code, noise, and runs of every short period: something for each kind of symbol.
bytes sample_kernel(std::size_t size);

// The same stream, with another unpacked size in its header.
bytes with_size(bytes stream, std::uint64_t size);

// A whole stream, header included, from the LZMA SDK's encoder, the program lzma_alone.
bytes sdk_compress(byte_view content, std::uint8_t properties, bool end_marker = false);

// Range-coded data spelt out symbol by symbol, wrong symbols included, for lc = lp = pb = 0.
// A distance of 1 is the byte written last.
class script {
public:
    script& literals(std::string_view text);
    script& match(std::uint64_t distance, unsigned length);
    script& repeat(unsigned which, unsigned length);
    script& short_repeat();
    script& end_marker() { return match(std::uint64_t{1} << 32, 2); }

    // Exactly as much as the decoder needs in order to succeed after the last symbol.
    bytes data() const;

    // What the symbols spell whose every bit lies within the first `size` bytes of the data.
    std::string content_within(std::size_t size) const;

private:
    void shift_if_narrow();
    void add(std::uint32_t amount);
    void bit(const std::string& model, unsigned context, bool value);
    void tree(const std::string& model, unsigned bits, std::uint64_t value, bool reverse = false);
    void length(const std::string& model, unsigned length);
    void produce(unsigned length, unsigned state_after_literal, unsigned state_otherwise);

    std::map<std::pair<std::string, unsigned>, std::uint32_t> probabilities_;
    bytes low_ = bytes(5);  // the interval's lower end, as one long number
    std::uint32_t range_ = 0xffffffff;
    unsigned state_ = 0;
    std::vector<std::uint64_t> distances_ = {1, 1, 1, 1};
    std::string content_;
    std::map<std::size_t, std::size_t> content_size_by_data_size_ = {{0, 0}};
};

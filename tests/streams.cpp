/*
 * Makes test kernels and LZMA streams, either with the SDK's encoder or by coding chosen symbols
 * one at a time. Each symbol goes through bit(), which narrows the interval in low_ and range_ and
 * adapts a probability; produce() then extends the expected content and moves the state. Later
 * symbols depend on all of these, so they must be added in stream order.
 */
#include "tests/streams.h"

#include <algorithm>
#include <bit>
#include <random>

#include "bench/payload.h"
#include "image/messages.h"
#include "image/process.h"
#include "image/stream.h"

bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    bytes made(size);
    std::ranges::generate(made, [&] { return static_cast<std::uint8_t>(random()); });
    return made;
}

bytes sample_kernel(std::size_t size) {
    static const bytes code = mips_libraries();
    std::mt19937 random(2);
    bytes kernel;
    // The first slice is taken without the modulo, so the libraries must hold more than 0x30000 +
    // 512 bytes.
    for (std::size_t at = 0x30000; kernel.size() < size; at = (at + 512) % (code.size() - 512)) {
        kernel.insert(kernel.end(), &code[at], &code[at + 512]);
        const bytes period = noise(1 + random() % 9, random());
        for (std::size_t i = 0, length = random() % 300; i < length; ++i)
            kernel.push_back(period[i % period.size()]);
    }
    kernel.resize(size);
    return kernel;
}

bytes with_size(bytes stream, std::uint64_t size) {
    image::stream_header header = image::read_header(stream);
    header.unpacked_size = size;
    std::ranges::copy(image::write_header(header), stream.begin());
    return stream;
}

bytes sdk_compress(byte_view content, std::uint8_t properties, bool end_marker) {
    using image::sentence;
    const image::scratch_folder folder;
    image::write_file(folder / "content", content);
    std::vector<std::string> command = {"lzma_alone", "e", folder / "content", folder / "stream"};
    // Undoes lc + 9 * (lp + 5 * pb): 93 gives lc 3, lp 0 and pb 2.
    command.insert(command.end(),
                   {"-d16", sentence("-lc", properties % 9), sentence("-lp", properties / 9 % 5),
                    sentence("-pb", properties / 45)});
    if (end_marker)
        command.push_back("-eos");
    const image::process_result result = image::run_process(command);
    if (!result.succeeded)
        image::refuse("the SDK's encoder failed: ", result.errors);
    // With a marker, it leaves the size out.
    return with_size(image::read_file(folder / "stream"), content.size());
}

void script::shift_if_narrow() {
    // One shift is enough: probabilities stay within 31 to 2017, so one bit costs the range less
    // than eight bits.
    if (range_ < 1 << 24) {
        range_ <<= 8;
        low_.push_back(0);
    }
}

void script::add(std::uint32_t amount) {
    std::uint64_t carry = amount;
    // Adding 1 to an end of 01 ff leaves 02 00. The sum stays below the interval's upper end, so
    // no carry passes the first byte.
    for (auto digit = low_.rbegin(); carry != 0; ++digit, carry >>= 8) {
        carry += *digit;
        *digit = static_cast<std::uint8_t>(carry);
    }
}

void script::bit(const std::string& model, unsigned context, bool value) {
    shift_if_narrow();
    // Starts at even odds on first use: 1024 becomes 992 after a 1, 1056 after a 0.
    std::uint32_t& p = probabilities_.try_emplace({model, context}, 1024).first->second;
    const std::uint32_t bound = (range_ >> 11) * p;
    if (value)
        add(bound);
    range_ = value ? range_ - bound : bound;
    p = value ? p - p / 32 : p + (2048 - p) / 32;
}

// The leading 1 in the node keeps prefixes of different lengths apart: 5 in three bits uses
// contexts 1, 3 and 6.
void script::tree(const std::string& model, unsigned bits, std::uint64_t value, bool reverse) {
    for (unsigned i = 0, node = 1; i < bits; ++i) {
        const bool next = value >> (reverse ? i : bits - 1 - i) & 1;
        bit(model, node, next);
        node = node * 2 + next;
    }
}

void script::length(const std::string& model, unsigned length) {
    bit(model, 0, length >= 10);
    if (length < 10)
        return tree(model + " low", 3, length - 2);
    bit(model, 1, length >= 18);
    if (length < 18)
        return tree(model + " middle", 3, length - 10);
    tree(model + " high", 8, length - 18);
}

void script::produce(unsigned length, unsigned state_after_literal, unsigned state_otherwise) {
    // The size is read anew for each byte, so a distance of 1 repeats one byte. A distance beyond
    // the content, like the end marker's, adds nothing.
    for (; length > 0 && distances_[0] <= content_.size(); --length)
        content_ += content_[content_.size() - distances_[0]];
    // Symbols that need no further data overwrite the entry, so it keeps the longest content for
    // that size.
    content_size_by_data_size_[low_.size()] = content_.size();
    state_ = state_ < 7 ? state_after_literal : state_otherwise;
}

script& script::literals(std::string_view text) {
    for (const unsigned char byte : text) {
        bit("match", state_, false);
        bool hinted = state_ >= 7 && distances_[0] <= content_.size();
        const unsigned char hint = hinted ? content_[content_.size() - distances_[0]] : 0;
        for (unsigned shift = 8, node = 1; shift-- > 0;) {
            const bool next = byte >> shift & 1;
            const bool expected = hint >> shift & 1;
            bit(hinted ? "hint " + std::to_string(expected) : "literal", node, next);
            // From the first bit that belies the hint, the rest use the plain tree.
            hinted = hinted && next == expected;
            node = node * 2 + next;
        }
        content_ += static_cast<char>(byte);
        produce(0, state_ < 4 ? 0 : state_ - 3, state_ < 10 ? state_ - 3 : state_ - 6);
    }
    return *this;
}

script& script::match(std::uint64_t distance, unsigned count) {
    bit("match", state_, true);
    bit("repeat", state_, false);
    length("match length", count);

    const std::uint64_t coded = distance - 1;
    const unsigned low_bits = coded < 4 ? 0 : std::bit_width(coded) - 2;
    // Distance 11 is coded as 10, binary 1010: two low bits, slot 6.
    const unsigned slot = 2 * low_bits + (coded >> low_bits);
    tree("slot " + std::to_string(std::min(count, 5u)), 6, slot);
    if (slot < 14) {
        tree("near " + std::to_string(slot), low_bits, coded, true);
    } else {
        // Bits above the lowest four have no model: each halves the range, and a 1 takes the upper
        // half.
        for (unsigned shift = low_bits; shift-- > 4;) {
            shift_if_narrow();
            range_ /= 2;
            add(coded >> shift & 1 ? range_ : 0);
        }
        tree("align", 4, coded, true);
    }
    distances_.insert(distances_.begin(), distance);
    produce(count, 7, 10);
    return *this;
}

script& script::repeat(unsigned which, unsigned count) {
    bit("match", state_, true);
    bit("repeat", state_, true);
    for (unsigned i = 0; i <= std::min(which, 2u); ++i)
        bit("older than " + std::to_string(i), state_, which > i);
    if (which == 0)
        bit("long", state_, count > 1);
    if (count > 1)
        length("repeat length", count);
    // With which = 2, the distances a b c d become c a b d.
    std::rotate(distances_.begin(), distances_.begin() + which, distances_.begin() + which + 1);
    produce(count, count > 1 ? 8 : 9, 11);
    return *this;
}

script& script::short_repeat() {
    return repeat(0, 1);
}

// The lower end itself lies in the interval, so no flush is needed, only the byte the next bit
// would want. Working on a copy lets the script go on.
bytes script::data() const {
    script finished = *this;
    finished.shift_if_narrow();
    return finished.low_;
}

// The initial {0, 0} guarantees an entry at or below any size.
std::string script::content_within(std::size_t size) const {
    return content_.substr(0, std::prev(content_size_by_data_size_.upper_bound(size))->second);
}

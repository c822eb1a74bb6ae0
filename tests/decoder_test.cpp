#include "unpack/decoder.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <memory>
#include <random>

#include "image/process.h"
#include "image/stream.h"
#include "tests/streams.h"

namespace {

constexpr decode_result success = decode_result::success;
constexpr decode_result data_error = decode_result::data_error;
constexpr char untouched = '.';

struct decoded {
    decode_result result;
    bytes output;

    std::string text() const { return {output.begin(), output.end()}; }
};

// Each buffer is a block of exactly the promised size, so that the sanitizer sees any overstep.
decoded decode(std::uint8_t properties, byte_view data, std::size_t room, std::uint32_t size) {
    decoder_state state{};
    EXPECT_TRUE(decode_properties(properties, state));
    std::vector<std::uint32_t> cells(1846 + (768 << (state.lc + state.lp)), 0xdeadbeef);
    state.prob_table = cells.data();
    const bytes input(data.begin(), data.end());
    bytes output(room, untouched);
    const decode_result result =
        decode_stream(state, input.data(), input.size(), output.data(), size);
    return {result, output};
}

decoded decode(byte_view stream, std::uint32_t size) {
    return decode(stream[0], stream.subspan(stream_header_size), size, size);
}

void expect_round_trip(byte_view stream, const bytes& content) {
    const decoded got = decode(stream, content.size());
    EXPECT_EQ(got.result, success);
    EXPECT_TRUE(got.output == content);
}

TEST(properties, split_up_to_224_and_are_refused_above) {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        decoder_state state{77, 77, 77, nullptr};
        const bool valid = byte < 225;
        EXPECT_EQ(decode_properties(byte, state), valid) << byte;
        EXPECT_EQ(
            std::tuple(state.lc, state.lp, state.pb),
            valid ? std::tuple(byte % 9, byte % 45 / 9, byte / 45) : std::tuple(77u, 77u, 77u))
            << byte;
    }
}

TEST(decoder, reads_what_the_sdk_writes_for_every_properties_byte) {
    const bytes content = sample_kernel(20'000);
    for (unsigned properties = 0; properties < 225; ++properties) {
        SCOPED_TRACE(properties);
        const bytes stream = sdk_compress(content, properties);
        ASSERT_EQ(stream[0], properties);
        expect_round_trip(stream, content);
    }
}

TEST(decoder, reads_what_liblzma_writes) {
    const bytes contents[] = {bytes(1, 'x'), bytes(100'000, 0), noise(70'000),
                              sample_kernel(1'000'000)};
    const image::settings choices[] = {
        {}, {.lc = 4, .lp = 0, .pb = 0}, {.lc = 0, .lp = 4, .pb = 4}};
    for (const bytes& content : contents) {
        for (const image::settings& chosen : choices) {
            SCOPED_TRACE(testing::Message() << content.size() << " bytes, lc " << chosen.lc);
            expect_round_trip(image::compress(content, chosen), content);
        }
    }
}

bytes followed_by_rubbish(bytes data) {
    data.insert(data.end(), 40, 0xff);
    return data;
}

bytes with_first_byte(bytes data, std::uint8_t first) {
    data[0] = first;
    return data;
}

TEST(decoder, stops_and_fails_by_the_rules) {
    const auto abc = [] { return script().literals("abc"); };
    const struct {
        const char* name;
        bytes data;
        decode_result result;
        std::string output;  // as long as the output bound
    } cases[] = {
        {"a size of 0", bytes(5, 0xff), success, ""},
        {"a size of 0, but four bytes", bytes(4), data_error, ""},
        {"a size below the content", abc().data(), success, "ab"},
        {"a match cut at the size", abc().match(3, 200).data(), success, "abcabcab"},
        {"rubbish behind the data", followed_by_rubbish(abc().data()), success, "abc"},
        {"a first byte other than 0", with_first_byte(abc().data(), 0xff), success, "abc"},
        {"a bad symbol behind the size", abc().match(9, 2).data(), success, "abc"},
        {"an end marker at the size", abc().end_marker().data(), success, "abc"},
        {"an early end marker", abc().end_marker().literals("d").data(), success, "abc..."},
        {"an end marker first", script().end_marker().data(), success, "..."},
        {"an end marker of any length", abc().match(1ull << 32, 273).data(), success, "abc."},
        {"a match from the first byte", abc().match(3, 2).data(), success, "abcab"},
        {"a match from before it", abc().match(4, 2).data(), data_error, "abc.."},
        {"one short of an end marker", abc().match(0xffffffff, 2).data(), data_error, "abc.."},
        {"a match first", script().match(1, 2).data(), data_error, ".."},
        {"a repeat first", script().repeat(0, 2).data(), data_error, ".."},
        {"an older repeat first", script().repeat(3, 2).data(), data_error, ".."},
        {"a short repeat first", script().short_repeat().data(), data_error, ".."},
        {"distances start at 1", abc().repeat(3, 2).short_repeat().data(), success, "abcccc"},
    };
    for (const auto& [name, data, result, output] : cases) {
        const decoded got = decode(0, data, output.size(), output.size());
        EXPECT_EQ(got.result, result) << name;
        EXPECT_EQ(got.text(), output) << name;
    }
}

TEST(decoder, takes_a_size_of_all_ones) {
    const bytes data = script().literals("ab").match(2, 5).end_marker().data();
    const decoded got = decode(0, data, 7, 0xffffffff);
    EXPECT_EQ(got.result, success);
    EXPECT_EQ(got.text(), "abababa");
}

TEST(decoder, copies_exactly_at_every_short_distance_and_length) {
    for (unsigned distance = 1; distance <= 9; ++distance) {
        for (unsigned length = 2; length <= 20; ++length) {
            const script symbols =
                script().literals("123456789").match(distance, length).end_marker();
            const std::string expected = symbols.content_within(SIZE_MAX) + "....";
            EXPECT_EQ(decode(0, symbols.data(), expected.size(), expected.size()).text(), expected)
                << "distance " << distance << ", length " << length;
        }
    }
}

// The stream ends after each of its symbols in turn, with and without a marker, so that the byte
// which only the final test wants is among those that go missing.
TEST(decoder, fails_on_every_truncation_and_writes_just_the_symbols_that_were_whole) {
    std::vector<script> scripts = {script().literals("The quick brown fox")};
    const auto then = [&](auto add) { scripts.push_back(add(scripts.back())); };
    for (unsigned i = 0; i < 4; ++i) {
        then([&](script s) { return s.match(5 + i, 150); });
        then([&](script s) { return s.literals(std::string(1, 'a' + i)); });
        then([&](script s) { return s.match(130 + 7 * i, 12); });
        then([&](script s) { return s.repeat(i, 3); });
        then([&](script s) { return s.short_repeat(); });
    }

    int failed_by_the_final_test_alone = 0;
    for (script symbols : scripts) {
        const std::string content = symbols.content_within(SIZE_MAX);
        for (const std::size_t size : {content.size(), content.size() + 1}) {
            const bytes data = (size == content.size() ? symbols : symbols.end_marker()).data();
            for (std::size_t kept = 0; kept <= data.size(); ++kept) {
                SCOPED_TRACE(testing::Message()
                             << kept << " of " << data.size() << " for " << size);
                const decoded got = decode(0, byte_view(data).first(kept), size, size);
                std::string expected = symbols.content_within(kept);
                failed_by_the_final_test_alone += kept < data.size() && expected.size() == size;
                expected.resize(size, untouched);
                ASSERT_EQ(got.result, kept == data.size() ? success : data_error);
                ASSERT_EQ(got.text(), expected);
            }
        }
    }
    EXPECT_GT(failed_by_the_final_test_alone, 0);
}

// What the SDK's decoder puts out, up to `size` bytes.
bytes sdk_decode(const bytes& stream, std::size_t size) {
    const image::scratch_folder folder;
    image::write_file(folder / "stream", with_size(stream, size));
    image::run_process({"lzma_alone", "d", folder / "stream", folder / "content"});
    return image::read_file(folder / "content");
}

enum class ending { size_reached, bad_distance, input_ran_out };

struct liblzma_decoded {
    ending end;
    bool input_left;
    bytes output;
};

liblzma_decoded liblzma_decode(const bytes& stream, std::size_t size) {
    lzma_stream decoder = LZMA_STREAM_INIT;
    const std::unique_ptr<lzma_stream, decltype(&lzma_end)> cleanup(&decoder, lzma_end);
    EXPECT_EQ(lzma_alone_decoder(&decoder, UINT64_MAX), LZMA_OK);
    const bytes input = with_size(stream, size);
    bytes output(size, untouched);
    decoder.next_in = input.data();
    decoder.avail_in = input.size();
    decoder.next_out = output.data();
    decoder.avail_out = output.size();
    const lzma_ret status = lzma_code(&decoder, LZMA_RUN);
    const ending early = status == LZMA_DATA_ERROR ? ending::bad_distance : ending::input_ran_out;
    return {decoder.avail_out == 0 ? ending::size_reached : early, decoder.avail_in > 0, output};
}

// It takes two other decoders to judge ours, since neither has quite our contract:
// - Both insist on a first byte of 0, and are shown one. Both ask more of an end marker than we do,
//   and the streams have none.
// - Both call it an error if the stream goes on behind the size. So their verdict is read from
//   whether they deliver all `size` bytes.
// - liblzma delivers every whole symbol, as we do. But it takes no lc + lp above 4, and does not
//   always tell whether a byte is owed behind the last symbol, which matters if no input is left.
// - The SDK, a process for each stream, judges what remains. It holds a symbol back while a byte is
//   owed behind it, which amounts to our final test. When it fails, it may drop good bytes as well,
//   so only those that it delivers are compared.
TEST(decoder, agrees_with_the_sdk_and_liblzma_on_damaged_streams) {
    const bytes content = sample_kernel(3000);
    const bytes originals[] = {sdk_compress(content, 0x6d), sdk_compress(content, 0),
                               sdk_compress(content, 0x5d),
                               sdk_compress(content, 4 * 45 + 2 * 9 + 3)};
    std::map<ending, int> endings;
    for (unsigned seed = 0; seed < 8000; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        bytes stream = originals[random() % std::size(originals)];
        const auto somewhere = [&] {
            return stream_header_size + random() % (stream.size() - stream_header_size);
        };
        for (unsigned flips = random() % 3; flips > 0; --flips)
            stream[somewhere()] ^= 1 << random() % 8;
        if (random() % 4 == 0)
            stream.resize(somewhere() + 1);
        if (random() % 16 == 0)
            stream[0] = random() % 5 * 45 + random() % 3 * 9 + random() % 4;
        const std::size_t size = random() % (content.size() + 500) + 1;

        const decoded ours = decode(stream, size);

        stream[stream_header_size] = 0;
        if (stream[0] % 9 + stream[0] / 9 % 5 <= LZMA_LCLP_MAX) {
            const liblzma_decoded theirs = liblzma_decode(stream, size);
            ++endings[theirs.end];
            ASSERT_TRUE(ours.output == theirs.output);
            const bool size_reached = theirs.end == ending::size_reached;
            if (!size_reached || theirs.input_left) {
                ASSERT_EQ(ours.result, size_reached ? success : data_error);
                continue;
            }
        }
        const bytes theirs = sdk_decode(stream, size);
        ASSERT_EQ(ours.result, theirs.size() == size ? success : data_error);
        ASSERT_TRUE(ours.text().starts_with(std::string(theirs.begin(), theirs.end())));
    }
    for (const ending end : {ending::size_reached, ending::bad_distance, ending::input_ran_out})
        EXPECT_GT(endings[end], 500) << "too few streams have ending " << static_cast<int>(end);
}

}  // namespace

// The real image on the emulated board.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "image/limits.h"
#include "image/messages.h"
#include "image/stream.h"
#include "run/board_setup.h"
#include "tests/streams.h"

namespace {

using namespace board;
using image::hex;
using image::linked_image;
using image::settings;

const std::string banner =
    "\n\r\n\rTesrune kernel loader for AR7XXX/AR9XXX\n\rBy the Tesrune developers\n\r";
const std::string halt_message = "\n\rSystem halted!\n\r";

// Packs and links with the same settings, so that stream and layout agree.
linked_image image_of(byte_view kernel, const settings& chosen = {}) {
    return image::link_image(image::compress(kernel, chosen), chosen);
}

// RAM that nobody wrote holds this value. A write of the very same value therefore goes unnoticed.
bool is_rubbish(std::uint8_t byte) {
    return byte == memory::rubbish;
}

// The end is exclusive, as the view's length is end - start.
bool untouched(const outcome& result, std::uint32_t start, std::uint32_t end) {
    return std::ranges::all_of(result.ram.view(start, end - start), is_rubbish);
}

// Boots and checks what every good boot has in common: the ending, the whole console text, the
// kernel's bytes and the caches over them. The settings must be those the image was linked with,
// apart from the load address, which the image does not depend on.
outcome expect_good_boot(const linked_image& linked, byte_view kernel,
                         const settings& chosen = {}) {
    outcome result = boot(linked.raw, board_for(chosen));
    EXPECT_EQ(result.end, ending::kernel_entered) << describe(result);
    // The loader prints the address without a prefix, so substr(2) drops the 0x.
    EXPECT_EQ(result.console.sent(), banner +
                                         "Decompressing kernel... done!\n\rStarting kernel at " +
                                         hex(chosen.kernel_address).substr(2) + "...\n\r\n\r");
    EXPECT_TRUE(result.ram.matches(chosen.kernel_address, kernel));
    EXPECT_TRUE(result.ram.coherent(chosen.kernel_address, kernel.size()));
    return result;
}

// The cache operations expected over a run of lines. Each line is first written back from the data
// cache (0x15) and then invalidated in the instruction cache (0x10); the reverse order could
// refetch old bytes from RAM.
std::vector<event> upkeep(std::uint32_t first_line, std::uint32_t lines) {
    std::vector<event> events;
    for (std::uint32_t i = 0; i < lines; ++i)
        for (const std::uint32_t operation : {0x15, 0x10})
            events.push_back({event::kind::cache, operation, first_line + 32 * i});
    return events;
}

// Start-up's own upkeep ends with the only sync of a boot.
std::vector<event> events_after_start_up(const outcome& result) {
    const auto sync = std::ranges::find(result.events, event{event::kind::sync});
    // Without a sync the list is empty, rather than starting one past the end.
    return {sync == result.events.end() ? sync : sync + 1, result.events.end()};
}

// To the board, start-up's closing jump looks just like the one into a kernel.
outcome run_start_up(const linked_image& linked, setup how) {
    // The board stops at the address it believes to be the kernel's, so at_kernel then holds the
    // registers with which the main routine would begin.
    how.kernel_address = linked.address("load_and_start_kernel");
    return boot(linked.raw, how);
}

void expect_preserved(const outcome& result, std::initializer_list<unsigned> numbers) {
    for (const unsigned number : numbers)
        EXPECT_EQ(result.at_kernel.general[number], boot_loader_registers().general[number])
            << "register " << number;
}

TEST(start_up, moves_the_image_from_wherever_it_lies_and_prepares_the_main_routine) {
    const linked_image linked = image_of(noise(1001));
    const std::uint32_t words = linked.address("static_words_start");
    // The positions are the default load address, the run address itself, where no move is needed,
    // one that is not aligned to a cache line, and one above the run address.
    for (const std::uint32_t position : {0x80060000, 0x81800000, 0x80400004, 0x83000000}) {
        SCOPED_TRACE(hex(position));
        // Only the board's load address changes. The image is linked once, so start-up must find
        // out for itself where it lies.
        const outcome result = run_start_up(linked, board_for({.load_address = position}));
        ASSERT_EQ(result.end, ending::kernel_entered) << describe(result);

        EXPECT_TRUE(result.ram.matches(0x81800000, linked.raw));
        // The copy leaves its source as it was.
        EXPECT_TRUE(result.ram.matches(position, linked.raw));
        // The eight static words are cleared, and nothing above them is written, so start-up does
        // not use the stack.
        EXPECT_TRUE(result.ram.matches(words, bytes(32, 0)));
        EXPECT_TRUE(untouched(result, words + 32, words + 0x10000));
        // The stack has 8 KiB above the static words. The 16 bytes below its top are the area that
        // the o32 calling convention reserves for a callee's four register arguments.
        EXPECT_EQ(result.at_kernel.general[sp], words + 32 + 8192 - 16);
        // The list leaves out at, t0 to t3, sp and ra, which start-up may change.
        expect_preserved(result, {v0, v1, a0, a1, a2, a3, t4, t5, t6, t7, s0, s1,
                                  s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, fp});

        using enum event::kind;
        // Taken from the result, so this comparison shows that Config is written once and in its
        // place, not that the value is right. The hand-off test checks its caching bits.
        const std::uint32_t final_config = result.at_kernel.coprocessor0[config];
        std::vector<event> expected = {{mtc0, watch_lo, 0},
                                       {mtc0, watch_hi, 0},
                                       {mtc0, cause, 0},
                                       {mtc0, status, 0x10400000},
                                       {ehb},
                                       {mtc0, config, final_config},
                                       {mtc0, count, 0},
                                       {mtc0, compare, 0},
                                       {ehb}};
        // An image that already lies at its run address was not copied, so there are no lines to
        // treat and no sync.
        if (position != 0x81800000) {
            // The upkeep ends where the static words begin, because what follows is data and is
            // never executed.
            std::ranges::copy(upkeep(0x81800000, (words - 0x81800000) / 32),
                              std::back_inserter(expected));
            expected.push_back({sync});
        }
        EXPECT_TRUE(result.events == expected);
    }
}

TEST(start_up, changes_only_the_mode_bits_and_cu0_of_status) {
    const linked_image linked = image_of(noise(1));
    // In the first pair the interrupt mask 0xff00 survives while bit 0 is cleared. The second
    // loses all its bits and gains CU0, 0x10000000. The third keeps 0x00400000, so a value found
    // there is not overwritten wholesale.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x1000ff01, 0x1000ff00}, {0x00000017, 0x10000000}, {0x00400000, 0x10400000}};
    for (const auto& [before, after] : cases) {
        setup how = board_for({});
        how.at_entry.coprocessor0[status] = before;
        how.at_entry.coprocessor0[cause] = 0;  // or enabled interrupts would be taken at once
        EXPECT_EQ(hex(run_start_up(linked, how).at_kernel.coprocessor0[status]), hex(after));
    }
}

TEST(hand_off, gives_the_kernel_the_boot_loaders_registers_and_a_quiet_processor) {
    const bytes kernel = sample_kernel(50'000);
    const linked_image linked = image_of(kernel);
    for (const std::uint32_t position : {0x80060000, 0x81800000, 0x80400004}) {
        SCOPED_TRACE(hex(position));
        // The image was linked with the default settings; the position goes only to the board.
        const settings chosen = {.load_address = position};
        const outcome result = expect_good_boot(linked, kernel, chosen);
        const auto& [general, coprocessor0] = result.at_kernel;

        // Temporaries and result registers are absent, since the loader's C++ code may use them
        // freely.
        expect_preserved(result, {a0, a1, a2, a3, s0, s1, s2, s3, s4, s5, s6, s7, fp, gp, k0, k1});
        EXPECT_EQ(result.pc, 0x80060000);
        EXPECT_EQ(general[t9], 0x80060000);
        // The stack pointer is back where start-up had put it, so the main routine has released
        // its frame before the jump.
        EXPECT_EQ(general[sp], linked.address("stack_top") - 16);
        // The expected value comes from a second run, which stops at the end of start-up with the
        // image at the same position.
        EXPECT_EQ(general[ra], run_start_up(linked, board_for(chosen)).at_kernel.general[ra]);

        EXPECT_EQ(coprocessor0[status], 0x10400000u);
        // 3 selects cached access, where the boot loader had left 2, uncached.
        EXPECT_EQ(coprocessor0[config] & 7, 3u);
        for (const unsigned cleared : {cause, watch_lo, watch_hi})
            EXPECT_EQ(coprocessor0[cleared], 0u) << "register " << cleared << " of coprocessor 0";
        EXPECT_FALSE(result.console.busy()) << "the last character was not waited for";
    }
}

TEST(hand_off, treats_each_line_of_the_kernel_once_and_issues_nothing_else) {
    // A kernel that does not start on a line can touch one line more: 32 bytes at offset 16 cover
    // bytes 16 to 47, hence two lines, while 4 bytes at offset 28 end exactly with the first.
    const struct {
        std::uint32_t offset, size, lines;
    } cases[] = {{0, 1, 1}, {0, 32, 1}, {0, 33, 2}, {0, 65, 3}, {16, 32, 2}, {28, 4, 1}};
    for (const auto& [offset, size, lines] : cases) {
        SCOPED_TRACE(testing::Message() << size << " bytes at offset " << offset);
        const settings chosen = {.kernel_address = 0x80060000 + offset};
        const bytes kernel = noise(size);
        const outcome result = expect_good_boot(image_of(kernel, chosen), kernel, chosen);
        // Every offset is below 32, so the first line is the same throughout. Comparing the whole
        // list also catches a line treated twice or one too many.
        EXPECT_TRUE(events_after_start_up(result) == upkeep(0x80060000, lines));
    }
}

TEST(boot, writes_only_its_own_regions_and_little_of_its_stack) {
    const bytes kernel = sample_kernel(100'001);
    const linked_image linked = image_of(kernel);
    const outcome result = expect_good_boot(linked, kernel);
    const std::uint32_t words = linked.address("static_words_start");
    const std::uint32_t stack_top = linked.address("stack_top");

    EXPECT_TRUE(untouched(result, ram_start, 0x80060000));
    // The image was loaded at the kernel's address too. This holds because the kernel is longer
    // than the packed image and covers all of it.
    EXPECT_TRUE(untouched(result, 0x80060000 + 100'001, 0x81800000));
    EXPECT_TRUE(result.ram.matches(0x81800000, linked.raw));
    // The work area has four bytes for each of 1846 + 768 * 2^(lc + lp) entries. With lc 1 and lp
    // 2 that is 4 * 7990 = 31,960.
    EXPECT_TRUE(untouched(result, stack_top + 31'960, settings{}.ram_end()));

    // The 13 bytes are the header, which the loader has already read when it notes the rest of the
    // stream.
    const std::uint32_t remaining = linked.stream().size() - 13;
    const std::uint32_t cursor = linked.address("stream_start") + 13;
    std::uint32_t at = words;
    // The eight static words in their order in RAM: what remains of the stream and where it
    // starts, the three properties, the start of the work area, the kernel's size and its address.
    // A change to their layout must be repeated here.
    for (const std::uint32_t word :
         {remaining, cursor, 1u, 2u, 2u, stack_top, 100'001u, 0x80060000})
        EXPECT_EQ(result.ram.word(std::exchange(at, at + 4)), word);

    const byte_view stack = result.ram.view(words + 32, 8192 - 16);
    // The stack grows downwards, so the lowest byte that is no longer rubbish marks its deepest
    // use.
    const auto depth = stack.end() - std::ranges::find_if_not(stack, is_rubbish);
    std::cout << "deepest use of the stack: " << depth << " bytes\n";
    EXPECT_LT(depth, 1024);
}

TEST(boot, carries_a_kernel_of_real_size) {
    bytes kernel = sample_kernel(15'563'421);
    // The first 4 MiB stay as they are, the next get 1 added to each byte, and the last part gets
    // 3.
    for (std::size_t i = 0; i < kernel.size(); ++i)
        kernel[i] += i >> 22;  // the sample repeats itself, and a real kernel does not
    expect_good_boot(image_of(kernel), kernel);
}

TEST(boot, carries_a_kernel_that_ends_exactly_at_the_run_address) {
    bytes kernel = sample_kernel(1000);
    // 24,772,608 is 0x81800000 - 0x80060000, the whole room below the run address. The constant
    // filling packs into very little, so the image itself stays small.
    kernel.resize(24'772'608, 0x55);
    const linked_image linked = image_of(kernel);
    EXPECT_NO_THROW(image::check_limits(linked, {}));
    expect_good_boot(linked, kernel);
}

TEST(boot, works_with_other_addresses_and_compression_settings) {
    const bytes kernel = sample_kernel(40'000);
    // The cases cover a kernel at the very start of RAM, addresses aligned to 4 but not to a cache
    // line, a kernel ending exactly at the run address, one that spans 0x90000000 and overwrites
    // the loaded image there, the smallest dictionary with lc and pb at 4, and a properties byte
    // of zero.
    const settings cases[] = {
        {.load_address = 0x80a00000,
         .run_address = 0x80f00000,
         .kernel_address = 0x80000000,
         .ram_size = 16 * image::mib},
        {.load_address = 0x80000004, .run_address = 0x8010fffc, .kernel_address = 0x80000024},
        {.run_address = 0x80200014, .kernel_address = 0x80200014 - 40'000},
        {.load_address = 0x90000000,
         .run_address = 0x91000000,
         .kernel_address = 0x8fffc000,
         .ram_size = 288 * image::mib},
        {.lc = 4, .lp = 0, .pb = 4, .dictionary_size = 4096},
        {.lc = 0, .lp = 0, .pb = 0},
    };
    for (const settings& chosen : cases) {
        // chosen refers to an element of the array, so the difference of the pointers is the
        // case's index.
        SCOPED_TRACE(testing::Message() << "case " << &chosen - cases);
        const linked_image linked = image_of(kernel, chosen);
        EXPECT_NO_THROW(image::check_limits(linked, chosen));
        expect_good_boot(linked, kernel, chosen);
    }
}

TEST(boot, decodes_with_the_largest_work_area_if_ram_holds_it_to_the_byte) {
    const bytes kernel = sample_kernel(30'000);
    // 224 is (4 * 5 + 4) * 9 + 8, the largest properties byte: lc 8, lp 4, pb 4. liblzma takes no
    // lc + lp above 4, so the stream comes from the other compressor.
    const bytes stream = sdk_compress(kernel, 224);
    // The work area is 4 * (1846 + 768 * 2^12) = 12,590,296 bytes and begins at stack_top, which a
    // first link supplies.
    const std::uint32_t needed = image::link_image(stream, {}).address("stack_top") + 12'590'296;

    settings chosen = {.ram_size = needed - ram_start};
    expect_good_boot(image::link_image(stream, chosen), kernel, chosen);

    // With one byte less the loader must refuse before it decodes anything.
    chosen.ram_size -= 1;
    const outcome result = boot(image::link_image(stream, chosen).raw, board_for(chosen));
    EXPECT_EQ(result.console.sent(),
              banner + "Work area of 12590296 bytes does not fit in RAM!\n\r" + halt_message);
}

TEST(boot, overlooks_the_dictionary_size_the_sizes_high_half_and_the_first_data_byte) {
    const bytes kernel = sample_kernel(5000);
    bytes stream = image::compress(kernel, {});
    // Bytes 1 to 4 hold the dictionary size. The second fill covers 9 to 12, the high half of the
    // unpacked size, and 13, the first byte behind the header.
    std::fill(&stream[1], &stream[5], 0);
    std::fill(&stream[9], &stream[14], 0xff);
    expect_good_boot(image::link_image(stream, {}), kernel);
}

TEST(boot, takes_an_early_end_marker_for_success_and_still_treats_the_whole_size) {
    const bytes kernel = noise(100);
    bytes stream = sdk_compress(kernel, 0x6d, true);
    // Byte 6 is the second byte of the little-endian size, which grows from 100 to 4196.
    stream[6] = 0x10;  // 4096 bytes more
    const settings chosen = {.kernel_address = 0x80100000};
    const outcome result = expect_good_boot(image::link_image(stream, chosen), kernel, chosen);
    // No byte behind the real 100 is written, yet the cache upkeep follows the size in the header:
    // 4196 bytes need 132 lines of 32.
    EXPECT_TRUE(untouched(result, 0x80100000 + 100, 0x80102000));
    EXPECT_TRUE(events_after_start_up(result) == upkeep(0x80100000, 132));
}

TEST(boot, halts_on_a_bad_header_with_the_kernel_area_as_it_was) {
    // 225 is the first value past the largest properties byte, and 24,772,609 is one byte more
    // than the room. Sizes are reported by their low 32 bits, so 2^32 appears as 0, but the high
    // half still counts against it. The row with 255 and size 0 shows that the properties are
    // judged first.
    const struct {
        image::stream_header header;
        std::string line;
    } cases[] = {
        {{225, 0, 1000}, "Incorrect LZMA stream properties!"},
        {{255, 0, 0}, "Incorrect LZMA stream properties!"},
        {{0x6d, 0, 0}, "Kernel size of 0 bytes is not within 1 to 24772608!"},
        {{0x6d, 0, 1ull << 32}, "Kernel size of 0 bytes is not within 1 to 24772608!"},
        {{0x6d, 0, 24'772'609}, "Kernel size of 24772609 bytes is not within 1 to 24772608!"},
        {{0x6d, 0, UINT64_MAX}, "Kernel size of 4294967295 bytes is not within 1 to 24772608!"},
        {{224, 0, 1000}, "Work area of 12590296 bytes does not fit in RAM!"},
    };
    // 32 MiB leave 8 MiB above the run address, too little for the work area in the last row.
    const settings chosen = {.ram_size = 32 * image::mib};
    for (const auto& [header, line] : cases) {
        SCOPED_TRACE(line);
        bytes stream = image::compress(noise(1000), chosen);
        // The new header has the length of the old one, so the data behind it stays good and the
        // header alone causes the halt.
        std::ranges::copy(image::write_header(header), stream.begin());
        const linked_image linked = image::link_image(stream, chosen);
        const outcome result = boot(linked.raw, board_for(chosen));

        EXPECT_EQ(result.end, ending::halted) << describe(result);
        EXPECT_EQ(result.console.sent(), banner + line + "\n\r" + halt_message);
        // The load address is also the kernel's, so an intact image there shows that decoding
        // never began.
        EXPECT_TRUE(result.ram.matches(0x80060000, linked.raw));
        EXPECT_TRUE(untouched(result, 0x80060000 + linked.raw.size(), 0x81800000));
        // The work area is still untouched, so the header is judged before that area is prepared.
        EXPECT_TRUE(untouched(result, linked.address("stack_top"), chosen.ram_end()));
    }
}

TEST(boot, halts_on_a_data_error) {
    const bytes whole = image::compress(sample_kernel(5000), {});
    // Three literals are followed by a match that reaches back further than three bytes, to before
    // the kernel's start.
    bytes bad_distance = image::write_header({0, 0, 10});
    std::ranges::copy(script().literals("abc").match(4, 7).data(),
                      std::back_inserter(bad_distance));

    // The streams lack their last byte, lack all data behind the header, or hold the bad distance.
    // All three end in the same message.
    for (const bytes& stream : {bytes(whole.begin(), whole.end() - 1),
                                bytes(whole.begin(), whole.begin() + 13), bad_distance}) {
        SCOPED_TRACE(stream.size());
        const outcome result = boot(image::link_image(stream, {}).raw, board_for({}));
        EXPECT_EQ(result.end, ending::halted) << describe(result);
        EXPECT_EQ(result.console.sent(),
                  banner + "Decompressing kernel... failed, data error!\n\r" + halt_message);
    }
}

TEST(console, waits_for_ever_on_a_uart_that_stays_busy) {
    setup how = board_for({});
    how.uart_busy_polls = UINT32_MAX;
    // board_for would allow about ten thousand million instructions here, far more than is needed
    // to show that the wait does not end.
    how.instruction_limit = 1'000'000;
    const outcome result = boot(image_of(noise(1)).raw, how);
    EXPECT_EQ(result.end, ending::out_of_instructions) << describe(result);
    EXPECT_EQ(result.console.sent(), "");
}

TEST(console, takes_arguments_on_the_board_and_never_returns_from_its_fatal_stop) {
    // Only the objects are exchanged for the console's test program; the other link inputs remain
    // the loader's. The stream can be empty, as nothing unpacks it.
    image::link_inputs program = image::compiled_loader();
    program.objects = {CONSOLE_IMAGE};
    const outcome result = boot(image::link_image({}, {}, program).raw, board_for({}));
    EXPECT_EQ(result.end, ending::halted) << describe(result);
    // The last character before the line break is above 0x7f and must arrive as it is. Nothing may
    // follow the fatal error's text.
    EXPECT_EQ(result.console.sent(),
              "-42|ab  |c|0BEEF|4294967295|101|\xe9\n\rfatal error in lp_Print!");
}

}  // namespace

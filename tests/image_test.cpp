// The steps of the image build, one by one.

#include <algorithm>
#include <regex>

#include "image/container.h"
#include "image/limits.h"
#include "image/messages.h"
#include "image/process.h"
#include "image/stream.h"
#include "tests/expectations.h"
#include "tests/streams.h"

namespace {

using namespace image;

// The file's path is appended as the last argument, so the command has to accept its input there.
// Anything on the error stream fails the test, even if the command succeeds.
std::string output_of(std::vector<std::string> command, byte_view file) {
    const scratch_folder folder;
    write_file(folder / "file", file);
    command.push_back(folder / "file");
    const process_result result = run_process(command);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.errors, "");
    return result.output;
}

TEST(settings, are_decimal_or_hexadecimal_and_sizes_take_a_unit) {
    // A leading zero does not mean octal: 010K is 10 * 1024 = 10240. A unit may follow a
    // hexadecimal number too, so 0x80M is 128 MiB. Only the first equals sign separates name and
    // value, which leaves "a=b" for KERNEL.
    const std::string arguments[] = {"LOAD_ADDRESS=2148532224",
                                     "RUN_ADDRESS=0x8200ABc0",
                                     "KERNEL_ADDRESS=0x80001000",
                                     "RAM_SIZE=0x80M",
                                     "LZMA_LC=03",
                                     "LZMA_LP=1",
                                     "LZMA_PB=4",
                                     "LZMA_DICT_SIZE=010K",
                                     "KERNEL=a=b"};
    const image::settings got = parse_settings(arguments);
    EXPECT_EQ(std::tuple(got.load_address, got.run_address, got.kernel_address, got.ram_size),
              std::tuple(0x80100000, 0x8200abc0, 0x80001000, 128u << 20));
    EXPECT_EQ(std::tuple(got.lc, got.lp, got.pb, got.dictionary_size), std::tuple(3, 1, 4, 10240));
    EXPECT_EQ(got.kernel, "a=b");
}

TEST(stream, states_its_size_has_no_end_marker_and_is_as_small_as_xz_makes_it) {
    const bytes kernel = sample_kernel(0x030201);
    const bytes stream = compress(kernel, {});
    // The header is the properties byte, four bytes of dictionary size and eight of content size,
    // both with the lowest byte first. 0x6d is 109 = 2 * 45 + 2 * 9 + 1, thus pb 2, lp 2 and lc 1;
    // 0x00800000 is 8 MiB; and 1, 2, 3 is the size 0x030201.
    EXPECT_EQ(bytes(stream.begin(), stream.begin() + 13),
              (bytes{0x6d, 0, 0, 0x80, 0, 1, 2, 3, 0, 0, 0, 0, 0}));

    // xz makes the same symbols, and then a marker.
    const std::size_t with_marker =
        output_of({"xz", "-c", "--format=lzma", "--lzma1=lc=1,lp=2,pb=2,dict=8MiB"}, kernel).size();
    // Both files start with a header of 13 bytes, so the three bytes have to be saved in the coded
    // data.
    EXPECT_LE(stream.size(), with_marker - 3);
}

TEST(stream, comes_back_out_of_the_image_through_xz) {
    const bytes kernel = sample_kernel(300'000);
    // xz takes a .lzma header only if its dictionary size is a power of two or the sum of two
    // neighbouring ones, such as 96 KiB = 64 + 32. The last two sizes are neither, so they pass
    // only if the header states one that xz accepts.
    for (const std::uint32_t dictionary_size : {8 * mib, 4 * kib, 96 * kib, 70'000u, 100'000u}) {
        const linked_image linked =
            link_image(compress(kernel, {.dictionary_size = dictionary_size}), {});
        EXPECT_TRUE(to_bytes(output_of({"xz", "-dc", "--format=lzma"}, linked.stream())) == kernel)
            << dictionary_size;
    }
}

TEST(layout, puts_the_stream_last_and_the_static_words_on_the_next_line_boundary) {
    // Linked with an empty stream, the raw image is just code and texts, which gives the offset at
    // which a real stream has to start.
    const std::uint32_t loader_size = link_image({}, {}).raw.size();
    std::cout << "code and texts: " << loader_size << " bytes\n";
    EXPECT_LE(loader_size, 8192u);

    for (const std::uint32_t fill : {0, 1, 7, 31}) {
        SCOPED_TRACE(fill);
        // The size is chosen so that the stream ends `fill` bytes below 0x81804000. With a fill of
        // 7 it ends at 0x81803ff9, and the static words still have to start at 0x81804000, the
        // next multiple of 32.
        const bytes stream = noise(0x4000 - fill - loader_size);
        const linked_image linked = link_image(stream, {});
        EXPECT_TRUE(std::ranges::equal(byte_view(linked.raw).subspan(loader_size), stream));
        EXPECT_EQ(linked.address("stream_start"), 0x81800000 + loader_size);
        EXPECT_EQ(linked.address("stream_end"), 0x81804000 - fill);
        EXPECT_EQ(linked.address("static_words_start"), 0x81804000);
        EXPECT_EQ(linked.address("static_words_end"), 0x81804020);
        EXPECT_EQ(linked.address("stack_top"), 0x81806020);
    }
}

TEST(layout, holds_nothing_but_word_aligned_texts_between_code_and_stream) {
    const linked_image linked = link_image({}, {});
    ASSERT_EQ(linked.offset("texts_start") % 4, 0u);
    std::string rest(linked.raw.begin() + linked.offset("texts_start"), linked.raw.end());
    int empty_texts = 0;
    while (!rest.empty()) {
        // Reads up to the first null. The text has to be followed by one to four nulls that fill
        // up its last word: five characters take three nulls, four characters take four.
        const std::string text = rest.c_str();
        EXPECT_TRUE(std::regex_match(text, std::regex("[ -~\n]*"))) << text;
        const std::string stored = text + std::string(4 - text.size() % 4, '\0');
        // Has to stop the test on a mismatch, because the erase below relies on the stored form
        // being at the front.
        ASSERT_TRUE(rest.starts_with(stored)) << text;
        rest.erase(0, stored.size());
        empty_texts += text.empty();
    }
    // Four surplus nulls would read as one more empty text, so the count also shows that there is
    // no additional padding.
    EXPECT_EQ(empty_texts, 1);
}

// Swaps only the objects and the treatment of warnings; the other link inputs stay those of the
// real loader.
std::string verdict_on_link(std::vector<std::filesystem::path> objects, bool fatal_warnings) {
    link_inputs loader = compiled_loader();
    loader.objects = objects;
    loader.fatal_warnings = fatal_warnings;
    return refusal_of([&] { link_image({}, {}, loader); });
}

TEST(layout, refuses_what_would_make_a_wrong_image_even_where_warnings_pass) {
    const std::filesystem::path loader = compiled_loader().objects.at(0);
    // Each object beside the loader brings one fault of its own. The last case leaves the loader
    // out, so `startup' is undefined. Warnings are not fatal here, so the refusals cannot come
    // from a mere warning.
    const std::pair<std::vector<std::filesystem::path>, std::string> cases[] = {
        {{loader, STRAY_DATA}, "no initialised writable data"},
        {{loader, STRAY_WORD}, "must be all static storage"},
        {{loader, ORPHAN_SECTION}, "unplaced orphan section"},
        {{loader, SHORT_FIELD}, "relocation truncated"},
        {{STRAY_WORD}, "`startup'"},
    };
    for (const auto& [objects, reason] : cases)
        EXPECT_TRUE(contains(verdict_on_link(objects, false), reason));
}

TEST(layout, shows_a_linkers_warning_and_stops_at_it_only_if_asked_to) {
    const std::vector<std::filesystem::path> objects = {compiled_loader().objects.at(0),
                                                        LINK_WARNING};
    // The capture has to begin before the link and ends when its text is fetched. The second link
    // is judged by its exception instead, whose message has to carry the warning.
    testing::internal::CaptureStderr();
    EXPECT_EQ(verdict_on_link(objects, false), "no refusal");
    EXPECT_TRUE(contains(testing::internal::GetCapturedStderr(), "warning: linking abicalls"));
    EXPECT_TRUE(contains(verdict_on_link(objects, true), "warning: linking abicalls"));
}

// A boot shows this only for the instructions that it happens to run.
TEST(loader_code, names_no_register_that_is_not_its_own) {
    const std::string listing = output_of({CROSS_OBJDUMP, "--disassemble", "--no-show-raw-insn"},
                                          read_file(compiled_loader().objects.at(0)));
    // Without this check an empty listing would pass, since the search below succeeds by finding
    // nothing.
    ASSERT_TRUE(contains(listing, "<startup>:"));
    std::smatch found;
    // By MIPS convention k0 and k1 belong to exception handlers and gp to the global data pointer;
    // $f and $ac are the floating-point registers and the DSP accumulators.
    EXPECT_FALSE(std::regex_search(listing, found, std::regex(R"(\b(gp|k0|k1)\b|\$f\d|\$ac\d)")))
        << found.str();
}

TEST(limits, are_exact_to_the_byte) {
    const bytes stream = compress(noise(1000), {});
    const linked_image linked = link_image(stream, {});
    // The distance from the run address to the static words, so an image loaded at 0x81800000 -
    // copied ends exactly where the running copy begins.
    const std::uint32_t copied = linked.offset("static_words_start");
    // The work area above the stack holds 1846 + (768 << (lc + lp)) cells of four bytes. With lc 1
    // and lp 2 that is 7990 cells, or 31'960 bytes.
    const std::uint32_t ram_needed = linked.address("stack_top") + 31'960 - 0x80000000;
    const struct {
        image::settings chosen;
        std::string verdict;
    } cases[] = {
        {{.ram_size = ram_needed}, "no refusal"},
        {{.ram_size = ram_needed - 1}, "work area would end at " + hex(0x80000000 + ram_needed)},
        {{.load_address = 0x81800000 - copied}, "no refusal"},
        {{.load_address = 0x81800004 - copied}, "to 0x81800004, must end at or below"},
        {{.load_address = 0x81800000}, "no refusal"},
        {{.load_address = 0x81800004}, "must end at or below"},
        {{.load_address = 0x84000004 - copied}, "load area would end at 0x84000004"},
        {{.kernel_address = 0x81800000 - 1000}, "no refusal"},
        {{.kernel_address = 0x81800000 - 996}, "1000 bytes, and only 996 fit"},
    };
    for (const auto& one : cases)
        EXPECT_TRUE(
            contains(refusal_of([&] { check_limits(link_image(stream, one.chosen), one.chosen); }),
                     one.verdict));
}

TEST(limits, refuse_a_stream_that_the_loader_would_stop_at) {
    const std::pair<bytes, std::string> cases[] = {
        {bytes(12), "12 bytes, fewer than its header's 13"},
        {write_header({225, 0, 1}), "properties byte 225"},
        {write_header({0, 0, 0}), "empty"},
    };
    for (const auto& one : cases)
        EXPECT_TRUE(
            contains(refusal_of([&] { check_limits(link_image(one.first, {}), {}); }), one.second));
}

TEST(container, reads_back_field_for_field) {
    // The odd size makes the padding visible: the content ends at 0x4b3cd9, and the symbol table
    // needs a multiple of four, 0x4b3cdc.
    const bytes raw = noise(0x4b2cd9);
    const bytes file = wrap(raw, 0x80060000);
    // The section headers start at 4,930,992 and are five of 40 bytes each, which ends the file at
    // 4,931,192.
    ASSERT_EQ(file.size(), 4'931'192u);

    // The C locale keeps readelf's wording fixed, and squeezing runs of spaces makes the match
    // independent of its column widths.
    const std::string listing = std::regex_replace(
        output_of({"env", "LC_ALL=C", "readelf", "--wide", "--headers", "--syms"}, file),
        std::regex(" +"), " ");
    for (const char* line : {
             "Magic: 7f 45 4c 46 01 02 01 00 00 00 00 00 00 00 00 00",
             "Type: EXEC",
             "Machine: MIPS R3000",
             "Version: 0x1\n",
             "Entry point address: 0x80060000",
             "Start of program headers: 52 ",
             "Start of section headers: 4930992 ",
             "Flags: 0x0\n",
             "Size of this header: 52 ",
             "Size of program headers: 32 ",
             "Number of program headers: 1\n",
             "Size of section headers: 40 ",
             "Number of section headers: 5\n",
             "Section header string table index: 4\n",
             "[ 0] NULL 00000000 000000 000000 00 0 0 0\n",
             "[ 1] .text PROGBITS 80060000 001000 4b2cd9 00 AX 0 0 1\n",
             "[ 2] .symtab SYMTAB 00000000 4b3cdc 000060 10 3 2 4\n",
             "[ 3] .strtab STRTAB 00000000 4b3d3c 000051 00 0 0 1\n",
             "[ 4] .shstrtab STRTAB 00000000 4b3d8d 000021 00 0 0 1\n",
             "LOAD 0x001000 0x80060000 0x80060000 0x4b2cd9 0x4b2cd9 R E 0x1000\n",
             "0: 00000000 0 NOTYPE LOCAL DEFAULT UND",
             "1: 80060000 0 SECTION LOCAL DEFAULT 1",
             "2: 80060000 0 NOTYPE GLOBAL DEFAULT 1 startup\n",
             "3: 004b2cd9 0 NOTYPE GLOBAL DEFAULT ABS _binary_loader_bin_size\n",
             "4: 80060000 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_start\n",
             "5: 80512cd9 0 NOTYPE GLOBAL DEFAULT 1 _binary_loader_bin_end\n",
         })
        EXPECT_TRUE(contains(listing, line));

    const auto part = [&](std::size_t start, std::size_t end) {
        return bytes(file.begin() + start, file.begin() + end);
    };
    using namespace std::string_view_literals;
    // The ELF header of 52 bytes and one program header of 32 end at 84; from there to the content
    // at 0x1000 the file is zero.
    EXPECT_EQ(part(84, 0x1000), bytes(0x1000 - 84, 0));
    EXPECT_TRUE(part(0x1000, 0x4b3cd9) == raw);
    EXPECT_EQ(part(0x4b3cd9, 0x4b3cdc), bytes(3, 0));
    // The two string tables adjoin, 0x51 and 0x21 bytes long, and two nulls then align the section
    // headers. The sv suffix is needed because a plain literal would end at its first null.
    EXPECT_EQ(part(0x4b3d3c, 0x4b3db0),
              to_bytes("\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                       "_binary_loader_bin_end\0\0.symtab\0.strtab\0.shstrtab\0.text\0\0\0"sv));
}

}  // namespace

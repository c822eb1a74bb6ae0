// make bench: boots one stream with our decoder and, where the LZMA SDK's source is installed, with
// that decoder in its place, and counts the instructions of each.

#include <cstdio>
#include <string_view>

#include "bench/payload.h"
#include "image/build.h"
#include "image/command.h"
#include "image/limits.h"
#include "image/messages.h"
#include "image/process.h"
#include "image/stream.h"
#include "run/board_setup.h"

namespace {

struct contender {
    const char* name;
    const char* decoder_object;
    const char* loader_object;
};

std::size_t code_size(const char* object) {
    const image::process_result table = image::run_process({CROSS_SIZE, "--format=gnu", object});
    if (!table.succeeded)
        image::refuse("cannot measure ", object, ": ", table.errors);
    return std::stoul(table.output.substr(table.output.find('\n')));  // "text", below the heading
}

// The decoding step lies between the announcement's last character and the next one. The console's
// share of that is some 200 instructions, the same for both decoders.
std::uint64_t decoding_instructions(const board::uart& console) {
    constexpr std::string_view announcement = "Decompressing kernel... ";
    const std::size_t next = console.sent().find(announcement) + announcement.size();
    return console.time_of(next) - console.time_of(next - 1);
}

// Prints the contender's row, and returns its count.
double measure(const contender& who, image::byte_view kernel, image::byte_view stream,
               const image::settings& chosen) {
    image::link_inputs loader = image::compiled_loader();
    loader.objects = {who.loader_object};
    const image::linked_image linked = image::link_image(stream, chosen, loader);
    const image::memory_map map = image::check_limits(linked, chosen);

    const board::outcome result = board::boot(linked.raw, board_for(chosen));
    if (result.end != board::ending::kernel_entered)
        image::refuse(who.name, " did not boot: ", describe(result));
    if (!result.ram.matches(chosen.kernel_address, kernel))
        image::refuse(who.name, " decoded the wrong bytes");

    const double instructions = decoding_instructions(result.console);
    std::printf("%-10s %14.0f %10.2f %15zu %14zu\n", who.name, instructions,
                instructions / kernel.size(), code_size(who.decoder_object),
                static_cast<std::size_t>(map.loader.size()));
    return instructions;
}

void compare_decoders(const image::settings& chosen) {
    const image::bytes kernel =
        chosen.kernel ? image::read_kernel(*chosen.kernel, chosen) : mips_libraries();
    std::printf("Compressing and decoding %zu bytes...\n", kernel.size());
    std::fflush(stdout);
    const image::bytes stream = image::compress(kernel, chosen);

    std::printf("The stream has %zu bytes.\n\n", stream.size());
    std::printf("%-10s %14s %10s %15s %14s\n", "decoder", "instructions", "per byte",
                "decoder bytes", "loader bytes");
    [[maybe_unused]] const double ours =
        measure({"Tesrune", OUR_DECODER, OUR_LOADER}, kernel, stream, chosen);
#ifdef SDK_LOADER
    const double sdk = measure({"LZMA SDK", SDK_DECODER, SDK_LOADER}, kernel, stream, chosen);
    std::printf("\nRatio: %.3f. Both outputs are correct.\n", ours / sdk);
#else
    std::puts("\nThe output is correct.");
    std::puts("The comparison is left out: the LZMA SDK's source (lzma-dev) is not packaged here.");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    return image::run_command(argc, argv, compare_decoders);
}

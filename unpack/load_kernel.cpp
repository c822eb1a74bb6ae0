// The loading sequence: from the banner to a kernel that is ready to be entered.

#include "console/print.h"
#include "start/layout.h"
#include "unpack/cache.h"
#include "unpack/decoder.h"

// All of the loader's static storage. Start-up zeroes it.
struct static_words {
    uint32_t stream_remaining;
    const uint8_t* stream_cursor;
    decoder_state decoder;
    uint32_t unpacked_size;
    uint32_t kernel_load_addr;
};
static_assert(sizeof(static_words) == 8 * sizeof(uint32_t));

static_words words;

namespace {

[[noreturn]] void system_halt() {
    console_printf("\nSystem halted!\n");
    spin_forever();
}

// Every image holds a whole header, and nothing else is read this way: the count needs no test.
uint32_t stream_next_byte() {
    --words.stream_remaining;
    return *words.stream_cursor++;
}

uint32_t stream_next_little_endian_word() {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8)
        word |= stream_next_byte() << shift;
    return word;
}

void read_header() {
    const uint32_t properties = stream_next_byte();
    stream_next_little_endian_word();  // the dictionary size: our history is the whole kernel
    words.unpacked_size = stream_next_little_endian_word();
    stream_next_little_endian_word();  // the size's high half

    if (!decode_properties(properties, words.decoder)) {
        console_printf("Incorrect LZMA stream properties!\n");
        system_halt();
    }
}

// The image build has checked both limits, but the header may have been damaged since.
void check_header_against_memory() {
    const uint32_t kernel_room = address_of(run_address) - words.kernel_load_addr;
    if (words.unpacked_size == 0 || words.unpacked_size > kernel_room) {
        console_printf("Kernel size of %u bytes is not within 1 to %u!\n", words.unpacked_size,
                       kernel_room);
        system_halt();
    }

    const uint32_t work_area = work_area_size(words.decoder);
    if (address_of(stack_top) + work_area > address_of(ram_end)) {
        console_printf("Work area of %u bytes does not fit in RAM!\n", work_area);
        system_halt();
    }
}

void decompress_kernel() {
    console_printf("Decompressing kernel... ");
    words.decoder.prob_table = stack_top;
    if (decode_stream(words.decoder, words.stream_cursor, words.stream_remaining,
                      reinterpret_cast<uint8_t*>(words.kernel_load_addr),
                      words.unpacked_size) != decode_result::success) {
        console_printf("failed, ");
        console_printf("data error!\n");
        system_halt();
    }
    console_printf("done!\n");
}

}  // namespace

// The body of load_and_start_kernel (hand_off.S), which jumps to the address returned.
extern "C" uint32_t load_kernel() {
    console_printf("\n\nTesrune kernel loader for AR7XXX/AR9XXX\n");
    console_printf("By the Tesrune developers\n");

    words.kernel_load_addr = address_of(kernel_address);
    words.stream_cursor = stream_start;
    words.stream_remaining = address_of(stream_end) - address_of(stream_start);

    read_header();
    check_header_against_memory();
    decompress_kernel();

    const uint32_t base = words.kernel_load_addr;
    make_caches_coherent(base, words.unpacked_size);
    console_printf("Starting kernel at %08x...\n\n", base);
    return base;
}

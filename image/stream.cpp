/*
 * Packs a kernel with liblzma and writes or reads the 13-byte header in front of the packed data.
 * The compressor starts the stream with that header and then appends the raw encoder's output, so
 * header and encoder must be given the same lc, lp, pb and unpacked size. Multi-byte header fields
 * go through one pair of little-endian helpers, which makes the result independent of the host's
 * byte order.
 */
#include "image/stream.h"

#include <lzma.h>

#include <bit>
#include <memory>

#include "image/messages.h"
#include "unpack/decoder.h"

namespace image {
namespace {

void append_little_endian(bytes& to, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        to.push_back(static_cast<std::uint8_t>(value >> 8 * i));
}

std::uint64_t read_little_endian(byte_view field) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < field.size(); ++i)
        value |= std::uint64_t{field[i]} << 8 * i;
    return value;
}

std::uint8_t properties_byte(const settings& chosen) {
    // The defaults lc 1, lp 2, pb 2 give (2 * 5 + 2) * 9 + 1 = 109, or 0x6d.
    return static_cast<std::uint8_t>((chosen.pb * (max_lp + 1) + chosen.lp) * (max_lc + 1) +
                                     chosen.lc);
}

// xz recognises a stream only if its dictionary size is 2^n or 3 * 2^n. A larger one does no harm.
std::uint32_t recognisable_dictionary_size(std::uint32_t size) {
    const std::uint32_t power = std::bit_ceil(size);
    // 5 MiB becomes 6 MiB, and 7 MiB becomes 8 MiB. Dividing first keeps the product within 32
    // bits.
    return size <= power / 4 * 3 ? power / 4 * 3 : power;
}

}  // namespace

bytes write_header(const stream_header& header) {
    bytes written{header.properties};
    append_little_endian(written, header.dictionary_size, 4);
    append_little_endian(written, header.unpacked_size, 8);
    return written;
}

stream_header read_header(byte_view stream) {
    if (stream.size() < stream_header_size)
        refuse("the stream has ", stream.size(), " bytes, fewer than its header's ",
               stream_header_size);
    return {stream[0], static_cast<std::uint32_t>(read_little_endian(stream.subspan(1, 4))),
            read_little_endian(stream.subspan(5, 8))};
}

bytes compress(byte_view kernel, const settings& chosen) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    options.lc = chosen.lc;
    options.lp = chosen.lp;
    options.pb = chosen.pb;
    options.dict_size = chosen.dictionary_size;
    options.ext_flags = 0;  // no end marker
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream encoder = LZMA_STREAM_INIT;
    // Frees the encoder's memory on each way out, also when an exception leaves the function.
    const std::unique_ptr<lzma_stream, decltype(&lzma_end)> cleanup(&encoder, lzma_end);
    lzma_ret status = lzma_raw_encoder(&encoder, filters);
    encoder.next_in = kernel.data();
    encoder.avail_in = kernel.size();

    bytes stream =
        write_header({properties_byte(chosen), recognisable_dictionary_size(chosen.dictionary_size),
                      kernel.size()});
    bytes chunk(64 * kib);
    // A failed initialisation skips the loop and is reported below it. All input is supplied
    // beforehand, so LZMA_FINISH is right from the first call.
    while (status == LZMA_OK) {
        encoder.next_out = chunk.data();
        encoder.avail_out = chunk.size();
        status = lzma_code(&encoder, LZMA_FINISH);
        // next_out points behind the last byte produced, so a partly filled chunk adds just its
        // filled part.
        stream.insert(stream.end(), chunk.data(), encoder.next_out);
    }
    if (status == LZMA_MEM_ERROR)
        refuse("out of memory for a dictionary of ", chosen.dictionary_size, " bytes");
    if (status != LZMA_STREAM_END)
        refuse("the compressor failed with liblzma's error ", status);
    return stream;
}

}  // namespace image

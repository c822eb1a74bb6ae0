/*
 * Works out which memory the booting image occupies and refuses one that does not fit. Addresses
 * come from the linked symbols, while the kernel's size and the decoder's needs come from the
 * stream's header. The sizes are checked as 64-bit numbers, and the finished map is returned for
 * the report.
 */
#include "image/limits.h"

#include "image/messages.h"
#include "image/stream.h"
#include "unpack/decoder.h"

namespace image {
namespace {

// In 32 bits the end could wrap and look small: 0x9ffffffc plus 0x70000000 is 0x10ffffffc.
region sized(std::uint64_t start, std::uint64_t size) {
    return {start, start + size};
}

void check_inside_ram(const char* name, const region& area, const settings& chosen) {
    if (area.end > chosen.ram_end())
        refuse("the ", name, " would end at ", hex(area.end), ", beyond the end of RAM at ",
               hex(chosen.ram_end()), " (RAM_SIZE is ", chosen.ram_size, " bytes)");
}

}  // namespace

void check_kernel_size(std::uint64_t size, const settings& chosen) {
    if (size == 0)
        refuse("the kernel is empty: it has 0 bytes, and needs at least 1");
    if (size > chosen.kernel_room())
        refuse("the kernel has ", size, " bytes, and only ", chosen.kernel_room(), " fit between ",
               hex(chosen.kernel_address), " and the run address ", hex(chosen.run_address));
}

memory_map check_limits(const linked_image& linked, const settings& chosen) {
    const stream_header header = read_header(linked.stream());
    decoder_state properties{};
    // A valid byte also fills in the properties that determine the work area's size below. The
    // unary plus prints the byte as a number.
    if (!decode_properties(header.properties, properties))
        refuse("the stream's properties byte ", +header.properties, " is not a valid one");
    check_kernel_size(header.unpacked_size, chosen);

    const auto between = [&](const char* start, const char* end) {
        return region{linked.address(start), linked.address(end)};
    };
    // The load area is as long as the stretch from the run address to static_words_start: if that
    // is 0x200000 bytes, an image loaded at 0x80060000 occupies memory up to 0x80260000.
    const memory_map map = {
        .load_area = sized(chosen.load_address, linked.offset("static_words_start")),
        .kernel = sized(chosen.kernel_address, header.unpacked_size),
        .loader = between("run_address", "stream_start"),
        .stream = between("stream_start", "stream_end"),
        .static_words = between("static_words_start", "static_words_end"),
        .stack = between("static_words_end", "stack_top"),
        .work_area = sized(linked.address("stack_top"), work_area_size(properties)),
    };

    // The work area begins at the stack's top, so this check covers the end of the stack as well.
    check_inside_ram("work area", map.work_area, chosen);
    check_inside_ram("load area", map.load_area, chosen);
    // A load address above the run address is refused here too, since the area's end then lies
    // above it as well.
    if (chosen.load_address != chosen.run_address && map.load_area.end > chosen.run_address)
        refuse("the load area, ", hex(map.load_area.start), " to ", hex(map.load_area.end),
               ", must end at or below the run address ", hex(chosen.run_address),
               " or begin exactly there");
    return map;
}

}  // namespace image

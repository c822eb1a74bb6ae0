/*
 * Turns a kernel into the two output files and a report on where things will lie in memory. The
 * kernel is read with a bound on its size, compressed, linked into the loader, checked against the
 * memory limits and wrapped in an ELF container. The files are replaced after all of these steps
 * have passed, so a refusal on the way leaves the output folder untouched.
 */
#include "image/build.h"

#include <elf.h>

#include <cstring>
#include <iostream>

#include "image/container.h"
#include "image/limits.h"
#include "image/messages.h"
#include "image/stream.h"

namespace fs = std::filesystem;

namespace image {
namespace {

void warn_if_elf(byte_view kernel) {
    if (kernel.size() >= SELFMAG && std::memcmp(kernel.data(), ELFMAG, SELFMAG) == 0)
        std::cerr << "warning: the kernel is an ELF file, and would be entered at its header; "
                     "objcopy -O binary makes a raw kernel of it\n";
}

void summarise(std::ostream& report, const memory_map& map, const settings& chosen) {
    report << "The kernel's " << map.kernel.size() << " bytes became a stream of "
           << map.stream.size() << ".\n\n";
    const auto row = [&](const char* name, const region& area) {
        report << sentence("  ", hex(area.start), " - ", hex(area.end), std::setw(11), area.size(),
                           "  ", name, "\n");
    };
    row("load area", map.load_area);
    row("kernel", map.kernel);
    row("code and texts", map.loader);
    row("stream", map.stream);
    row("static words", map.static_words);
    row("stack", map.stack);
    row("work area", map.work_area);
    // Counted from the start of the segment, so gaps below and between the areas are part of the
    // RAM needed.
    report << "\nRoom left for the kernel: " << chosen.run_address - map.kernel.end << " bytes\n"
           << "RAM needed: " << map.work_area.end - segment_start << " of " << chosen.ram_size
           << " bytes\n";
}

}  // namespace

bytes read_kernel(const fs::path& path, const settings& chosen) {
    std::error_code left_to_the_read;
    if (fs::is_regular_file(path, left_to_the_read))
        check_kernel_size(fs::file_size(path), chosen);  // the true size, however large
    // One byte more than fits is enough to expose an endless or oversized source: with room for
    // 1000 bytes, 1001 are asked for, and the check below refuses them.
    bytes kernel = read_file(path, std::size_t{chosen.kernel_room()} + 1);
    check_kernel_size(kernel.size(), chosen);
    return kernel;
}

bytes build(byte_view kernel, const settings& chosen, const fs::path& folder, std::ostream& report,
            const link_inputs& loader) {
    // Flushed by endl, so that the line shows while the compressor is still at work.
    report << "Compressing " << kernel.size() << " bytes of kernel..." << std::endl;
    const bytes stream = compress(kernel, chosen);
    const linked_image linked = link_image(stream, chosen, loader);
    // Has to precede replace_files, since it throws when the image does not fit.
    const memory_map map = check_limits(linked, chosen);
    const bytes container = wrap(linked.raw, chosen.load_address);

    const output_file files[] = {{"loader.bin", linked.raw}, {"loader.elf", container}};
    replace_files(folder, files);

    warn_if_elf(kernel);
    for (const auto& [name, contents] : files)
        report << "Wrote " << (folder / name).string() << " (" << contents.size() << " bytes)\n";
    summarise(report, map, chosen);
    return linked.raw;
}

}  // namespace image

/*
 * Runs the cross linker over the loader's objects and the compressed stream, then reads the result
 * back. link_image passes the chosen addresses as linker symbols and works in a scratch folder
 * that vanishes on return. read_linker_output walks the big-endian ELF file, copying out the first
 * section and a map from symbol names to addresses. Reads of that file go through slice, which
 * refuses a range beyond its end.
 */
#include "image/link.h"

#include <elf.h>
#include <endian.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "image/messages.h"
#include "image/process.h"

namespace image {
namespace {

// Subtracting after the first test avoids the sum offset + size, which could overflow. The view
// borrows from the file.
byte_view slice(byte_view file, std::size_t offset, std::size_t size) {
    if (offset > file.size() || size > file.size() - offset)
        refuse("the linker's output is cut short");
    return file.subspan(offset, size);
}

template <typename Record>
Record record_at(byte_view file, std::size_t offset) {
    // Copied out because the offset need not suit the record's alignment. Its fields are still
    // big-endian, so users convert them one by one.
    Record record;
    std::memcpy(&record, slice(file, offset, sizeof record).data(), sizeof record);
    return record;
}

// Takes the raw image and the symbols out of the linker's ELF file. The addresses are read back,
// and not worked out again, so that the link layout stays their only home.
linked_image read_linker_output(byte_view file) {
    const auto header = record_at<Elf32_Ehdr>(file, 0);
    const auto section = [&](std::size_t index) {
        return record_at<Elf32_Shdr>(file, be32toh(header.e_shoff) + index * sizeof(Elf32_Shdr));
    };
    const auto contents = [&](const Elf32_Shdr& of) {
        return slice(file, be32toh(of.sh_offset), be32toh(of.sh_size));
    };

    // Index 0 is ELF's reserved empty section, so the layout's own sections start at 1.
    const byte_view raw = contents(section(1));  // the layout's first section
    linked_image linked{{raw.begin(), raw.end()}, {}};

    for (std::size_t index = 0; index < be16toh(header.e_shnum); ++index) {
        const Elf32_Shdr table = section(index);
        if (be32toh(table.sh_type) != SHT_SYMTAB)
            continue;
        const byte_view symbols = contents(table);
        const byte_view names = contents(section(be32toh(table.sh_link)));
        for (std::size_t at = 0; at < symbols.size(); at += sizeof(Elf32_Sym)) {
            const auto symbol = record_at<Elf32_Sym>(symbols, at);
            // The slice of one byte proves that the name starts inside the table, and the search
            // for its zero stops at the table's end at the latest. Where two symbols share a name,
            // the later one's address stays.
            const auto name = slice(names, be32toh(symbol.st_name), 1).begin();
            linked.symbols[{name, std::find(name, names.end(), 0)}] = be32toh(symbol.st_value);
        }
    }
    return linked;
}

}  // namespace

link_inputs compiled_loader() {
    return {CROSS_LINKER, LINK_LAYOUT, {LOADER_OBJECT}, FATAL_LINK_WARNINGS};
}

linked_image link_image(byte_view stream, const settings& chosen, const link_inputs& loader) {
    const scratch_folder folder;
    write_file(folder / "stream.lzma", stream);

    std::vector<std::string> command = {
        loader.linker,
        "--defsym=run_address=" + hex(chosen.run_address),
        "--defsym=kernel_address=" + hex(chosen.kernel_address),
        "--defsym=ram_end=" + hex(chosen.ram_end()),
        "--script=" + loader.layout.string(),
        "--output=" + (folder / "linked.elf").string(),
        "--orphan-handling=error",
        "--require-defined=startup",  // of a missing entry, the linker would only warn
        loader.fatal_warnings ? "--fatal-warnings" : "--no-fatal-warnings",
    };
    command.insert(command.end(), loader.objects.begin(), loader.objects.end());
    // --format applies to the inputs that follow it, so the objects must come first or they would
    // be taken for raw data too.
    command.insert(command.end(), {"--format=binary", folder / "stream.lzma"});

    const process_result result = run_process(command);
    if (!result.succeeded) {
        // Drops trailing line feeds. If there is nothing else, find_last_not_of gives npos, and
        // adding 1 wraps it to 0, which leaves an empty text.
        std::string complaint = result.errors.substr(0, result.errors.find_last_not_of('\n') + 1);
        std::ranges::replace(complaint, '\n', ' ');
        refuse("the linker failed: ", complaint.empty() ? "it gave no reason" : complaint);
    }
    std::cerr << result.errors;  // its warnings
    // The file is read into memory and the image copied out of it before the scratch folder is
    // removed.
    return read_linker_output(read_file(folder / "linked.elf"));
}

}  // namespace image

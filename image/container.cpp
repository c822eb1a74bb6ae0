/*
 * Wraps a raw image in a minimal ELF executable, written by hand from the structures in elf.h. The
 * file grows from front to back: a blank first page, the image, the symbol table, the two string
 * tables and the section headers. Offsets are noted as the pieces are appended, and the ELF and
 * program headers are copied into the blank page at the end. Values are kept in host order while
 * they are still being worked with, and turned big-endian just before they are stored.
 */
#include "image/container.h"

#include <elf.h>
#include <endian.h>

#include <cstring>
#include <string_view>

namespace image {
namespace {

constexpr Elf32_Word page_size = 0x1000;

enum section_index : Elf32_Half { no_section, text, symtab, strtab, shstrtab, section_count };

// The view borrows the record's memory, so the record must outlive it.
template <typename Record>
byte_view bytes_of(const Record& record) {
    return {reinterpret_cast<const std::uint8_t*>(&record), sizeof record};
}

// A name is referred to by its offset in the table. The single zero byte at the start makes offset
// 0 the empty name, which the unnamed section symbol uses. The section names below come to lie at
// 1, 9, 17 and 27.
struct string_table {
    bytes contents{0};

    Elf32_Word add(std::string_view name) {
        const auto offset = static_cast<Elf32_Word>(contents.size());
        contents.insert(contents.end(), name.begin(), name.end());
        contents.push_back(0);
        return offset;
    }
};

// Returns the offset at which the piece begins.
Elf32_Off append(bytes& file, byte_view piece, Elf32_Word alignment) {
    // Rounds up to a multiple of the alignment: a file of 0x1005 bytes aligned to 4 continues at
    // 0x1008, and the resize fills the gap with zeros.
    const std::size_t offset = (file.size() + alignment - 1) / alignment * alignment;
    file.resize(offset);
    file.insert(file.end(), piece.begin(), piece.end());
    return static_cast<Elf32_Off>(offset);
}

// For the records that consist of 32-bit words alone.
template <typename Record>
Record words_to_big_endian(Record record) {
    // Copying through an array avoids reading the record through a pointer of another type. A
    // record with 16-bit or 8-bit fields would have those scrambled by the swap, which is why
    // symbols and the file header are converted field by field.
    Elf32_Word words[sizeof record / sizeof(Elf32_Word)];
    std::memcpy(words, &record, sizeof record);
    for (Elf32_Word& word : words)
        word = htobe32(word);
    std::memcpy(&record, words, sizeof record);
    return record;
}

// The binding and type share a single byte, so st_info needs no swap.
Elf32_Sym symbol(Elf32_Word name, Elf32_Addr value, int binding, int type, Elf32_Half section) {
    return {.st_name = htobe32(name),
            .st_value = htobe32(value),
            .st_size = 0,
            .st_info = static_cast<unsigned char>(ELF32_ST_INFO(binding, type)),
            .st_other = STV_DEFAULT,
            .st_shndx = htobe16(section)};
}

// The one program header is announced directly behind this header, and wrap must copy it to
// exactly that place.
Elf32_Ehdr file_header(Elf32_Addr entry, Elf32_Off section_headers) {
    return {.e_ident = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT,
                        ELFOSABI_SYSV},
            .e_type = htobe16(ET_EXEC),
            .e_machine = htobe16(EM_MIPS),
            .e_version = htobe32(EV_CURRENT),
            .e_entry = htobe32(entry),
            .e_phoff = htobe32(sizeof(Elf32_Ehdr)),
            .e_shoff = htobe32(section_headers),
            .e_flags = 0,
            .e_ehsize = htobe16(sizeof(Elf32_Ehdr)),
            .e_phentsize = htobe16(sizeof(Elf32_Phdr)),
            .e_phnum = htobe16(1),
            .e_shentsize = htobe16(sizeof(Elf32_Shdr)),
            .e_shnum = htobe16(section_count),
            .e_shstrndx = htobe16(shstrtab)};
}

}  // namespace

bytes wrap(byte_view raw, std::uint32_t load_address) {
    const auto size = static_cast<Elf32_Word>(raw.size());

    string_table symbol_names;
    const auto global = [&](std::string_view name, Elf32_Addr value, Elf32_Half section) {
        return symbol(symbol_names.add(name), value, STB_GLOBAL, STT_NOTYPE, section);
    };
    // ELF wants local symbols ahead of global ones, and the symbol table's sh_info holds the index
    // of the first global. The empty entry and the section symbol make 2; a new local symbol must
    // go before "startup" and raise this number.
    constexpr Elf32_Word local_symbols = 2;
    // Building this array also fills symbol_names, so it has to be complete before that table is
    // placed in the file.
    const Elf32_Sym symbols[] = {
        {},
        symbol(0, load_address, STB_LOCAL, STT_SECTION, text),
        global("startup", load_address, text),
        global("_binary_loader_bin_size", size, SHN_ABS),
        global("_binary_loader_bin_start", load_address, text),
        global("_binary_loader_bin_end", load_address + size, text),
    };

    // Entry 0 stays all zero, as ELF demands of the section with index 0.
    Elf32_Shdr sections[section_count] = {};
    string_table section_names;
    sections[symtab].sh_name = section_names.add(".symtab");
    sections[strtab].sh_name = section_names.add(".strtab");
    sections[shstrtab].sh_name = section_names.add(".shstrtab");
    sections[text].sh_name = section_names.add(".text");

    bytes file(page_size);  // the two headers go here last, when the offsets are known
    const auto place = [&](Elf32_Shdr& section, Elf32_Word type, byte_view contents,
                           Elf32_Word alignment) {
        section.sh_type = type;
        section.sh_offset = append(file, contents, alignment);
        section.sh_size = static_cast<Elf32_Word>(contents.size());
        section.sh_addralign = alignment;
    };
    // The file is exactly one page long here and the alignment is 1, so the image starts at offset
    // 0x1000.
    place(sections[text], SHT_PROGBITS, raw, 1);
    sections[text].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
    sections[text].sh_addr = load_address;
    place(sections[symtab], SHT_SYMTAB, bytes_of(symbols), 4);
    sections[symtab].sh_link = strtab;
    sections[symtab].sh_info = local_symbols;
    sections[symtab].sh_entsize = sizeof(Elf32_Sym);
    place(sections[strtab], SHT_STRTAB, symbol_names.contents, 1);
    place(sections[shstrtab], SHT_STRTAB, section_names.contents, 1);

    // Takes sh_offset while the section headers are still in host order; after the loop below it
    // would be swapped twice.
    const Elf32_Phdr segment = words_to_big_endian(Elf32_Phdr{.p_type = PT_LOAD,
                                                              .p_offset = sections[text].sh_offset,
                                                              .p_vaddr = load_address,
                                                              .p_paddr = load_address,
                                                              .p_filesz = size,
                                                              .p_memsz = size,
                                                              .p_flags = PF_R | PF_X,
                                                              .p_align = page_size});
    for (Elf32_Shdr& section : sections)
        section = words_to_big_endian(section);
    // The header can be made only now, because appending the section headers yields the offset it
    // records.
    const Elf32_Ehdr header = file_header(load_address, append(file, bytes_of(sections), 4));

    // Copied after the last append, since growing the vector may move its memory.
    std::memcpy(file.data(), &header, sizeof header);
    std::memcpy(file.data() + sizeof header, &segment, sizeof segment);
    return file;
}

}  // namespace image

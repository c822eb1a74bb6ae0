#include "board/processor.h"

#include <endian.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "board/memory.h"

namespace board {
namespace {

// The engine has no timer: writes to Count and Compare show only as events.
constexpr coprocessor0_register modelled[] = {status, cause, config, watch_lo, watch_hi};

constexpr std::uint32_t mfc0 = 0x40000000;
constexpr std::uint32_t mtc0 = 0x40800000;

// A page for each direction, so that neither meets the engine's translation of the other.
constexpr std::uint32_t restoring_page = 0xbfc00000;
constexpr std::uint32_t saving_page = restoring_page + page_size;

uc_engine* open_engine() {
    uc_engine* engine = nullptr;
    require(
        uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &engine));
    return engine;
}

}  // namespace

void require(uc_err status) {
    if (status != UC_ERR_OK)
        throw std::runtime_error(std::string("the emulator failed: ") + uc_strerror(status));
}

processor::processor() : engine_(open_engine(), uc_close) {
    require(uc_ctl_set_cpu_model(engine(), UC_CPU_MIPS32_74KF));
}

std::uint32_t processor::general(unsigned number) const {
    std::uint32_t value = 0;
    require(uc_reg_read(engine(), UC_MIPS_REG_0 + number, &value));
    return value;
}

void processor::set_general(unsigned number, std::uint32_t value) {
    require(uc_reg_write(engine(), UC_MIPS_REG_0 + number, &value));
}

void processor::forget_line(std::uint32_t address) {
    const std::uint64_t start = address / line_size * line_size;
    require(uc_ctl_remove_cache(engine(), start, start + line_size));
}

// Moves each register of coprocessor 0 to or from the general register with the same number.
void processor::move_coprocessor0(std::uint32_t opcode, std::uint32_t address) {
    std::vector<std::uint32_t> program;
    for (const unsigned number : modelled)
        program.push_back(htobe32(opcode | number << 16 | number << 11));
    const std::size_t size = program.size() * sizeof program[0];

    require(uc_mem_map(engine(), physical(address), page_size, UC_PROT_ALL));
    require(uc_mem_write(engine(), physical(address), program.data(), size));
    require(uc_emu_start(engine(), address, address + size, 0, 0));
    require(uc_mem_unmap(engine(), physical(address), page_size));
}

void processor::restore(const registers& values) {
    for (const unsigned number : modelled)
        set_general(number, values.coprocessor0[number]);
    move_coprocessor0(mtc0, restoring_page);
    for (unsigned number = at; number <= ra; ++number)
        set_general(number, values.general[number]);
}

registers processor::save() {
    registers values;
    for (unsigned number = at; number <= ra; ++number)
        values.general[number] = general(number);
    move_coprocessor0(mfc0, saving_page);
    for (const unsigned number : modelled)
        values.coprocessor0[number] = general(number);
    return values;
}

}  // namespace board

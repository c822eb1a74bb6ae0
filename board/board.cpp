#include "board/board.h"

#include <algorithm>
#include <sstream>

#include "board/processor.h"

namespace board {
namespace {

// As much of an instruction as the board needs to watch it. The engine does the executing.
struct instruction {
    std::uint32_t word;

    unsigned opcode() const { return word >> 26; }
    unsigned rs() const { return word >> 21 & 31; }
    unsigned rt() const { return word >> 16 & 31; }
    unsigned rd() const { return word >> 11 & 31; }
    std::uint32_t offset() const { return static_cast<std::int16_t>(word); }

    bool is_load() const { return opcode() >= 0x20 && opcode() <= 0x26; }
    bool is_store() const { return opcode() >= 0x28 && opcode() <= 0x2e; }
    bool is_cache() const { return opcode() == 0x2f; }
    bool is_mtc0() const { return opcode() == 0x10 && rs() == 4; }
    bool is_ehb() const { return word == 0x000000c0; }
    bool is_sync() const { return word == 0x0000000f; }
    bool is_register_jump() const { return opcode() == 0 && (word & 0x3e) == 0x08; }  // jr, jalr
    bool is_branch_to_itself() const { return word == 0x1000ffff; }
};

class machine {
public:
    machine(outcome& result, const setup& how) : result_(result), how_(how) {
        const auto pages = result_.ram.pages();
        require(uc_mem_map_ptr(cpu_.engine(), physical(ram_start), pages.size(), UC_PROT_ALL,
                               pages.data()));
        require(uc_mmio_map(cpu_.engine(), physical(uart::base), page_size, on_uart_load, this,
                            on_uart_store, this));
    }

    void run() {
        cpu_.restore(how_.at_entry);

        uc_hook hook = 0;
        require(uc_hook_add(cpu_.engine(), &hook, UC_HOOK_CODE,
                            reinterpret_cast<void*>(on_instruction), this, 1, 0));
        constexpr std::uint64_t nowhere = 0xffffffff;
        const uc_err status = uc_emu_start(cpu_.engine(), how_.load_address, nowhere, 0, 0);
        finish(ending::fault, uc_strerror(status));  // unless a hook has ended the run

        if (result_.end == ending::kernel_entered)
            result_.at_kernel = cpu_.save();
    }

private:
    // The first ending counts: in a delay slot the engine goes on a little before it stops.
    void finish(ending end, const char* fault = "") {
        if (finished_)
            return;
        finished_ = true;
        result_.end = end;
        result_.fault = fault;
        uc_emu_stop(cpu_.engine());
    }

    // A device throws when it is misused, and no exception may cross the engine.
    template <typename Action>
    static void guarded(void* context, Action action) {
        machine& self = *static_cast<machine*>(context);
        try {
            if (!self.finished_)
                action(self);
        } catch (const std::exception& error) {
            self.finish(ending::fault, error.what());
        }
    }

    static void on_instruction(uc_engine*, std::uint64_t pc, std::uint32_t, void* context) {
        guarded(context, [&](machine& self) { self.before(static_cast<std::uint32_t>(pc)); });
    }

    static std::uint64_t on_uart_load(uc_engine*, std::uint64_t offset, unsigned size,
                                      void* context) {
        std::uint32_t value = 0;
        guarded(context, [&](machine& self) { value = self.result_.console.load(offset, size); });
        return value;
    }

    static void on_uart_store(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value,
                              void* context) {
        guarded(context, [&](machine& self) {
            self.result_.console.store(offset, size, value, self.result_.instructions);
        });
    }

    void before(std::uint32_t pc) {
        result_.pc = pc;
        const instruction next{result_.ram.fetch(pc)};

        // The address alone would not do, since the image may itself be loaded over it.
        if (pc == how_.kernel_address && before_last_.is_register_jump()) {
            result_.kernel_was_entered = true;
            if (how_.stop_at_kernel)
                return finish(ending::kernel_entered);
        }
        if (before_last_.is_branch_to_itself() && next.is_branch_to_itself())
            return finish(ending::halted);
        if (result_.instructions == how_.instruction_limit)
            return finish(ending::out_of_instructions);

        ++result_.instructions;
        if (!annuls_its_delay_slot(last_))
            watch(next);
        before_last_ = last_;
        last_ = next;
    }

    // A branch-likely that is not taken skips its delay slot. The engine reports the slot all the
    // same, and it is counted, since it takes its turn in the pipeline.
    bool annuls_its_delay_slot(instruction branch) const {
        const auto rs = [&] { return static_cast<std::int32_t>(cpu_.general(branch.rs())); };
        const auto rt = [&] { return static_cast<std::int32_t>(cpu_.general(branch.rt())); };
        switch (branch.opcode()) {
        case 0x14:  // beql
            return rs() != rt();
        case 0x15:  // bnel
            return rs() == rt();
        case 0x16:  // blezl
            return rs() > 0;
        case 0x17:  // bgtzl
            return rs() <= 0;
        case 0x01:  // bltzl and bgezl, among others
            return (branch.rt() == 2 && rs() >= 0) || (branch.rt() == 3 && rs() < 0);
        default:
            return false;
        }
    }

    std::uint32_t address_in(instruction access) const {
        return cpu_.general(access.rs()) + access.offset();
    }

    void watch(instruction next) {
        if (next.is_load() || next.is_store()) {
            watch_access(address_in(next), next.is_store());
        } else if (next.is_cache()) {
            const std::uint32_t address = address_in(next);
            result_.ram.operate_cache(next.rt(), address);
            if (next.rt() == hit_invalidate_i)
                cpu_.forget_line(address);
            result_.events.push_back({event::kind::cache, next.rt(), address});
        } else if (next.is_mtc0()) {
            result_.events.push_back({event::kind::mtc0, next.rd(), cpu_.general(next.rt())});
        } else if (next.is_ehb()) {
            result_.events.push_back({event::kind::ehb});
        } else if (next.is_sync()) {
            result_.events.push_back({event::kind::sync});
        }
    }

    // No access leaves the aligned word that holds its address, so none spans two cache lines.
    void watch_access(std::uint32_t address, bool is_store) {
        if (address - uart::base < page_size)
            return;
        if (!result_.ram.holds(address & ~3u, 4))
            throw std::runtime_error(is_store ? "a store outside RAM" : "a load outside RAM");
        if (is_store)
            result_.ram.note_store(address);
    }

    outcome& result_;
    const setup& how_;
    processor cpu_;
    instruction last_{};
    instruction before_last_{};  // what led here, if `last_` sat in its delay slot
    bool finished_ = false;
};

}  // namespace

registers boot_loader_registers() {
    registers values;
    for (unsigned number = at; number <= ra; ++number)
        values.general[number] = 0xb0070000 + number * 0x0101;
    values.coprocessor0[status] = 0x00400004;  // BEV and ERL; the FPU and the DSP stay off
    values.coprocessor0[cause] = 0x00000300;   // both software interrupts
    values.coprocessor0[config] = 2;           // the kernel segment is uncached
    values.coprocessor0[watch_lo] = 0x7ffffff8;
    values.coprocessor0[watch_hi] = 0x00000ff8;
    return values;
}

outcome boot(std::span<const std::uint8_t> image, const setup& how) {
    outcome result{memory(how.ram_size), uart(how.uart_busy_polls)};
    if (!result.ram.holds(how.load_address, image.size()))
        throw std::runtime_error("the image does not fit the board's RAM");
    std::ranges::copy(image, result.ram.pages().begin() + (how.load_address - ram_start));
    machine(result, how).run();
    return result;
}

std::string describe(const outcome& result) {
    std::ostringstream text;
    switch (result.end) {
    case ending::kernel_entered:
        text << "kernel entered";
        break;
    case ending::halted:
        text << "halted in an endless loop";
        break;
    case ending::fault:
        text << "fault (" << result.fault << ")";
        break;
    case ending::out_of_instructions:
        text << "out of instructions";
        break;
    }
    text << " at 0x" << std::hex << result.pc << " after " << std::dec << result.instructions
         << " instructions";
    return text.str();
}

}  // namespace board

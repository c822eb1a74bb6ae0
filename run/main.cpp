// make run: builds an image, boots it on the emulated board and shows the serial console.

#include <iostream>

#include "image/build.h"
#include "image/command.h"
#include "image/messages.h"
#include "run/board_setup.h"

namespace {

using image::hex;

// Prints registers as they stood on entry to the kernel. Its last sentence is true only after the
// comparisons in build_and_boot, so call it behind them.
void report_hand_off(const board::registers& state) {
    using namespace board;
    const auto& general = state.general;
    std::cout << "  a0=" << hex(general[a0]) << " a1=" << hex(general[a1])
              << " a2=" << hex(general[a2]) << " a3=" << hex(general[a3]) << "\n"
              << "  t9=" << hex(general[t9]) << " sp=" << hex(general[sp])
              << " Status=" << hex(state.coprocessor0[status])
              << " Config=" << hex(state.coprocessor0[config]) << "\n"
              << "  The kernel is in RAM byte for byte, and the caches are coherent over it.\n";
}

// Each check ends in a refusal, so the closing report appears only for a boot that passed them
// all. Without a KERNEL setting the demo kernel is used.
void build_and_boot(const image::settings& chosen) {
    const image::bytes kernel = image::read_kernel(chosen.kernel.value_or(DEMO_KERNEL), chosen);
    const image::bytes raw =
        image::build(kernel, chosen, chosen.out.value_or(DEFAULT_OUT), std::cout);

    board::setup how = board_for(chosen);
    how.stop_at_kernel = chosen.kernel.has_value();  // the board has too little for a real one
    // endl flushes the heading before the boot, whose console text is printed only once the board
    // has stopped.
    std::cout << "\nBooting on the emulated board. The serial console:" << std::endl;
    const board::outcome result = board::boot(raw, how);
    std::cout << result.console.sent() << "\n";

    // A user's kernel counts as booted when its first instruction is reached, while the demo has
    // to run on until it halts.
    const auto expected =
        how.stop_at_kernel ? board::ending::kernel_entered : board::ending::halted;
    // The demo must also have been entered, since a loader that gives up with an error halts too.
    if (!result.kernel_was_entered || result.end != expected)
        image::refuse("the boot failed: ", describe(result));
    if (!result.ram.matches(chosen.kernel_address, kernel))
        image::refuse("the kernel in RAM differs from the file");
    if (!result.ram.coherent(chosen.kernel_address, kernel.size()))
        image::refuse("the caches are not coherent over the kernel");

    std::cout << "The board stopped: " << describe(result) << ".\n";
    if (how.stop_at_kernel)
        report_hand_off(result.at_kernel);
}

}  // namespace

int main(int argc, char** argv) {
    return image::run_command(argc, argv, build_and_boot);
}

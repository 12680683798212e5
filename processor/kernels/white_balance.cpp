/*
 * Binds the white balance kernel's temperature and tint from the held state copy's wb record.
 */
#include "processor/kernels/white_balance.h"

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

WBKernel::WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path)
    : StateKernel(command_queue, "kernel_white_balance", state, source, destination, wait_until_completed,
                  library_path) {}

void WBKernel::setup(CommandEncoder& encoder) {
    const auto& wb = options_.input.wb;
    // Temperature must come before tint, because the kernel reads its arguments by position from
    // first_setup_argument.
    KernelArguments(encoder, first_setup_argument)
        .add(states::map_ranged_value(wb.temperature), states::map_ranged_value(wb.tint));
}

} // namespace quenatix

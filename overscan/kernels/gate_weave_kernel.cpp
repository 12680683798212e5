/*
 * Copies the source into a fresh texture first, so the weave kernel always reads a frame it is not
 * writing. It then fills the destination with the source when the two differ and runs
 * kernel_gate_weave over the copy's size with the scale, translation and angle.
 */
#include "overscan/kernels/gate_weave_kernel.h"

#include "gpu/kernel_arguments.h"

namespace quenatix {

GateWeaveKernel::GateWeaveKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_gate_weave", source, destination, wait_until_completed, library_path),
      StateOptions(state) {}

GateWeaveKernel::~GateWeaveKernel() = default;

void GateWeaveKernel::process() {
    const std::shared_ptr<TextureHolder>& source = get_source();
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    // The copy takes the destination's description, so it matches what the kernel writes.
    std::shared_ptr<TextureHolder> copy = TextureHolder::Make(get_command_queue(), destination->get_desc());
    PassKernel(get_command_queue(), source, copy, get_wait_completed()).process();
    // The kernel leaves positions outside the frame unwritten: they keep the incoming frame, as they
    // do when the weave runs in place.
    if (source != destination) PassKernel(get_command_queue(), source, destination, get_wait_completed()).process();

    const states::GateWeave& weave = options_.gate_weave;
    execute([&](CommandEncoder& encoder) {
        // The order must match the kernel's parameters: input copy, output, scale, x and y
        // translation, then angle.
        KernelArguments(encoder, 0).add(copy, destination, weave.scale, weave.translate_x, weave.translate_y, weave.angle);
        return texture_size(copy);
    });
}

} // namespace quenatix

/*
 * Runs one perspective warp over a whole texture on the GPU. The constructor stores the nine-float
 * matrix and binds the kernel named "kernel_warp". process() uploads the matrix as a read-only
 * buffer and encodes one dispatch sized to the target texture. When source and destination are the
 * same holder, the result goes to a temporary texture and a pass kernel then copies it back.
 */
#include "overscan/kernels/warp_kernel.h"

#include "gpu/kernel_arguments.h"
#include "gpu/memory.h"

namespace quenatix {

WarpKernel::WarpKernel(const void* command_queue, const std::array<float, 9>& warp,
                       const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                       bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_warp", source, destination, wait_until_completed, library_path), warp_(warp) {}

WarpKernel::~WarpKernel() = default;

void WarpKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> destination = get_destination();
    // With either texture missing, the call does nothing.
    if (!source || !destination) return;
    // This compares holder pointers, so two holders that wrap the same texture are not seen as in
    // place.
    const bool in_place = source == destination;
    const std::shared_ptr<TextureHolder> target =
        in_place ? TextureHolder::Make(get_command_queue(), destination->get_desc()) : destination;
    // Released after the enqueue: OpenCL keeps a buffer alive until the commands that use it are done.
    const auto matrix = MemoryHolder::Make(get_command_queue(), warp_.data(), sizeof warp_, MemFlags::read_only);
    execute([&](CommandEncoder& encoder) {
        KernelArguments(encoder).add(source, target, matrix);
        // The temporary is made from the destination's descriptor, so this size equals the
        // destination's size in both cases.
        return texture_size(target);
    });
    // The copy back keeps the stage's wait flag, so the caller finds the result in the destination
    // it passed.
    if (in_place) PassKernel(get_command_queue(), target, destination, get_wait_completed()).process();
}

} // namespace quenatix

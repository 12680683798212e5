/*
 * Mixes the processed picture with the frame as it entered the chain, weighted by the output
 * opacity. The unprocessed frame is held apart from source and destination. It may be set after
 * construction but must be present by encode time.
 */
#include "processor/kernels/output_blend.h"

#include <stdexcept>

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

OutputBlendKernel::OutputBlendKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& unprocessed_source,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : StateKernel(command_queue, "kernel_quenatix_output_blend", state, source, destination, wait_until_completed,
                  library_path),
      unprocessed_source_(unprocessed_source) {}

void OutputBlendKernel::set_unprocessed_source(const std::shared_ptr<TextureHolder>& texture) {
    unprocessed_source_ = texture;
}

void OutputBlendKernel::setup(CommandEncoder& encoder) {
    // The constructor accepts a null unprocessed source, so the check waits until encoding, after
    // set_unprocessed_source could supply one.
    if (!unprocessed_source_) throw std::runtime_error("kernel_quenatix_output_blend: no unprocessed source");
    KernelArguments(encoder, first_setup_argument)
        .add(unprocessed_source_, states::map_ranged_value(options_.output.opacity));
}

} // namespace quenatix

/*
 * Builds a state kernel by handing the queue, kernel name, textures and library path to Kernel,
 * and the state to StateOptions.
 */
#include "processor/kernels/state_kernel.h"

namespace quenatix {

StateKernel::StateKernel(const void* command_queue, const std::string& kernel_name, const State& state,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      StateOptions(state) {}

// Defaulted out of line; the StateOptions base and then the Kernel base are destroyed, in reverse
// order of construction.
StateKernel::~StateKernel() = default;

} // namespace quenatix

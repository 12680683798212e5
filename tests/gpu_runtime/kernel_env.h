#pragma once
// One queue for the whole test process, for tests that run kernels.
#include <CL/cl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/image_reference.h"  // round_to_half

namespace quenatix::test {

cl_command_queue kernel_queue();

// Reference half decoding.
float decode_half(std::uint16_t half);

} // namespace quenatix::test

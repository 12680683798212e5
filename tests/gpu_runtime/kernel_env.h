#pragma once
// One queue for the whole test process, for tests that run kernels. It is never released: the
// process-wide kernel cache is keyed by queue handle, and a freed handle could come back.
#include <CL/cl.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quenatix::test {

cl_command_queue kernel_queue();

// Reference IEEE half rounding (to nearest, ties to even) of a finite float within half range.
float round_to_half(float value);
// Reference half decoding.
float decode_half(std::uint16_t half);

} // namespace quenatix::test

/*
 * Supplies the shared test queue from the process-wide OpenCL environment, and a reference decoder
 * that turns an IEEE half into a float from its sign, exponent and mantissa fields.
 */
#include "kernel_env.h"

#include <cmath>

#include "gpu_core/cl_env.h"

namespace quenatix::test {

cl_command_queue kernel_queue() { return shared_env().queue; }

float decode_half(std::uint16_t half) {
    const int sign = (half >> 15) ? -1 : 1;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    // Exponent zero is subnormal: the mantissa times 2^-24, so 0x0001 gives 2^-24.
    if (exponent == 0) return static_cast<float>(sign * std::ldexp(mantissa, -24));
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return static_cast<float>(sign * std::ldexp(1.0 + mantissa / 1024.0, exponent - 15));
}

} // namespace quenatix::test

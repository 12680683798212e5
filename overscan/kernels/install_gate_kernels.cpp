#include "overscan/kernels/install_gate_kernels.h"

#include "processor/gate_kernels.h"

namespace quenatix {

void install_gate_kernels() {
    // Each gate kernel adds its maker here as it lands.
}

} // namespace quenatix

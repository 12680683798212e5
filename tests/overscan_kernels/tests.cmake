# The overscan kernels: frame placement and the gate frame's assembly against CPU references, the
# gate texture cache on the built-in image sets, the whole overscan kernel and its row in the base
# stage.
quenatix_add_test(overscan_kernel_tests
  overscan_kernels/placement_test.cpp
  overscan_kernels/assembly_test.cpp
  overscan_kernels/gates_cache_test.cpp
  overscan_kernels/overscan_kernel_test.cpp
  overscan_kernels/overscan_stage_test.cpp
  OPENCL)

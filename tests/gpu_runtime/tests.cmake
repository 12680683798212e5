quenatix_add_test(gpu_runtime_tests
  gpu_runtime/device_cache_test.cpp
  gpu_runtime/texture_test.cpp
  gpu_runtime/memory_test.cpp
  OPENCL)
quenatix_add_test(gpu_math_tests
  gpu_runtime/device_selection_test.cpp
  gpu_runtime/vector_test.cpp)
# Host pixel transfer and crop/flip/rotate run kernels of the built-in source on one process-wide queue.
quenatix_add_test(gpu_transfer_tests
  gpu_runtime/kernel_env.cpp
  gpu_runtime/transfer_test.cpp
  gpu_runtime/texture_transform_test.cpp
  OPENCL)

quenatix_add_test(gpu_runtime_tests
  gpu_runtime/device_cache_test.cpp
  gpu_runtime/texture_test.cpp
  gpu_runtime/memory_test.cpp
  OPENCL)
quenatix_add_test(gpu_math_tests
  gpu_runtime/device_selection_test.cpp
  gpu_runtime/vector_test.cpp)

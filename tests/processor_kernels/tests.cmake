# Film-tool kernel functions, the white-balance and chromatic-aberration reduction kernels.
quenatix_add_test(processor_kernels_tests processor_kernels/ca_reduction_size_test.cpp)
quenatix_add_test(processor_kernels_opencl_tests
  processor_kernels/kernel_functions_test.cpp processor_kernels/white_balance_test.cpp
  processor_kernels/ca_reduction_test.cpp
  OPENCL
  LIBS OpenCV::min)

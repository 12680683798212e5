# Image input into textures and colour lookup tables.
quenatix_add_test(kernels_clut_tests
  gpu_core/cl_env.cpp
  kernels_clut/texture_input_test.cpp
  kernels_clut/clut_test.cpp
  OPENCL)

# Image input into textures and colour lookup tables.
quenatix_add_test(kernels_clut_tests
  kernels_clut/texture_input_test.cpp
  kernels_clut/clut_test.cpp
  OPENCL)

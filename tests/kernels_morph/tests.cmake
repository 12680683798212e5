# Morphology, edge detection, blend and overlay, and the library kernels that no host class binds.
quenatix_add_test(kernels_morph_tests
  kernels_morph/morphology_test.cpp kernels_morph/blend_test.cpp kernels_morph/library_kernels_test.cpp kernels_morph/overlay_test.cpp kernels_morph/edges_test.cpp
  OPENCL
  LIBS OpenCV::min)

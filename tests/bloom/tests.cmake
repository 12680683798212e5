# Bloom, the halation-bloom mixer and the vignette: their numbers (no OpenCL), then their passes and
# looks on small fixtures against CPU references.
quenatix_add_test(bloom_numbers_tests bloom/bloom_numbers_test.cpp)
quenatix_add_test(bloom_kernel_tests
  bloom/bloom_kernel_test.cpp bloom/mixer_test.cpp bloom/vignette_test.cpp
  OPENCL
  LIBS OpenCV::min)

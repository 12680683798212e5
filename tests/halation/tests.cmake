# Halation kernel: its numbers and the overscan mask mixin (no OpenCL), then its passes and look on
# small fixtures against CPU references.
quenatix_add_test(halation_numbers_tests
  halation/halation_numbers_test.cpp halation/overscan_mask_test.cpp)
quenatix_add_test(halation_kernel_tests
  halation/halation_kernel_test.cpp
  OPENCL
  LIBS OpenCV::min)

# Channel split and join, separable convolution, resampling and the fast blur.
quenatix_add_test(kernels_blur_tests kernels_blur/taps_test.cpp LIBS OpenCV::min)
quenatix_add_test(kernels_blur_opencl_tests
  kernels_blur/resample_test.cpp kernels_blur/fast_blur_test.cpp
  kernels_blur/channels_test.cpp kernels_blur/unary_kernel_test.cpp
  OPENCL LIBS OpenCV::min)

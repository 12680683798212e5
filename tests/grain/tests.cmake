# Film grain and scan grain: their numbers and random engines (no OpenCL), then the kernels on small
# fixtures against CPU references.
quenatix_add_test(grain_numbers_tests grain/grain_numbers_test.cpp)
quenatix_add_test(grain_kernel_tests grain/grain_kernel_test.cpp OPENCL LIBS OpenCV::min)
quenatix_add_test(grain_stage_tests grain/stage_rows_test.cpp OPENCL LIBS OpenCV::min)

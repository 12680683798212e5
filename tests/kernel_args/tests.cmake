# The argument lists of the bound kernels of the built-in text against the host classes' tables.
quenatix_add_test(kernel_args_tests kernel_args/bound_kernel_args_test.cpp OPENCL)

# GPU runtime core: kernel source, program cache, encoder, functions, kernels and the filter chain.
quenatix_add_test(gpu_core_tests
  gpu_core/launch_geometry_test.cpp gpu_core/stream_space_test.cpp gpu_core/kernel_source_test.cpp)
# The embedded-source lookup finds test texts in the program's own symbol table.
set_target_properties(gpu_core_tests PROPERTIES ENABLE_EXPORTS ON)

quenatix_add_test(gpu_core_opencl_tests
  gpu_core/test_kernels.cpp gpu_core/program_cache_test.cpp gpu_core/function_test.cpp
  gpu_core/kernel_library_test.cpp gpu_core/filter_test.cpp gpu_core/work_texture_pool_test.cpp
  OPENCL)
set_target_properties(gpu_core_opencl_tests PROPERTIES ENABLE_EXPORTS ON)

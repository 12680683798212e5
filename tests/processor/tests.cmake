quenatix_add_test(processor_tests processor/builtin_luts_test.cpp processor/stream_input_test.cpp
  processor/time_curves_test.cpp)
# The stream transform and its LUT cache run on OpenCL.
quenatix_add_test(processor_stream_tests processor/stream_transform_test.cpp OPENCL)

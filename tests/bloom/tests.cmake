# Bloom, the halation-bloom mixer and the vignette: their numbers (no OpenCL), then their passes and
# looks on small fixtures against CPU references.
quenatix_add_test(bloom_numbers_tests bloom/bloom_numbers_test.cpp)
quenatix_add_test(bloom_kernel_tests
  bloom/bloom_kernel_test.cpp bloom/mixer_test.cpp bloom/vignette_test.cpp
  OPENCL
  LIBS OpenCV::min)

# The mixer makes new inner kernels and layers on every call. Under the sanitizers its tests run once
# more with leak checking on (the rest of the suite runs without: OpenCL objects are cached for the
# life of the process by design), PoCL's own allocations aside.
if(QUENATIX_SANITIZE)
  add_test(NAME HalationBloomMixer.NoLeaksUnderLeakSanitizer
           COMMAND bloom_kernel_tests --gtest_filter=HalationBloomMixer.*)
  set_tests_properties(HalationBloomMixer.NoLeaksUnderLeakSanitizer PROPERTIES
    LABELS opencl
    ENVIRONMENT "POCL_CACHE_DIR=${QUENATIX_POCL_CACHE_DIR};QUENATIX_LOGFILE=${CMAKE_BINARY_DIR}/test-log.txt;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/pocl_leaks.supp")
endif()

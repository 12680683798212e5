# The OpenFX layer: our C interface, the support library and the test host, exercised through a tiny
# plug-in bundle built here.
include(${CMAKE_SOURCE_DIR}/ofx/support/ofx_bundle.cmake)

set(QUENATIX_TEST_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/ofx_support)
quenatix_add_ofx_bundle(ofx_test_plugin
  NAME QuenatixTestPlugin
  OUTPUT_DIRECTORY ${QUENATIX_TEST_BUNDLE_DIR}
  SOURCES ofx_support/test_plugin/test_plugin.cpp
  LIBS OpenCL::OpenCL)

quenatix_add_test(ofx_support_tests
  ofx_support/abi_layout_test.cpp
  ofx_support/suites_test.cpp
  ofx_support/support_library_test.cpp
  ofx_support/test_host_test.cpp
  LIBS quenatix_testhost)
quenatix_add_test(ofx_support_opencl_tests
  ofx_support/test_host_opencl_test.cpp
  OPENCL
  LIBS quenatix_testhost)
foreach(target ofx_support_tests ofx_support_opencl_tests)
  add_dependencies(${target} ofx_test_plugin)
  target_compile_definitions(${target} PRIVATE
    QUENATIX_TEST_BUNDLE="${QUENATIX_TEST_BUNDLE_DIR}/QuenatixTestPlugin.ofx.bundle")
endforeach()

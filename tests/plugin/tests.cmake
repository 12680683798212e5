# The plug-in: the shipped bundle in the test host, a probe bundle that also hands out instance
# states, and the parts that run without a host (presets, user container, catalogues, factory).
set(QUENATIX_PROBE_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkHalationProbe.ofx.bundle)
add_library(plugin_probe_bundle MODULE ${QUENATIX_BUNDLE_REGISTRATION} plugin/probe/probe.cpp)
target_link_libraries(plugin_probe_bundle PRIVATE quenatix_core)
set_target_properties(plugin_probe_bundle PROPERTIES
  PREFIX "" SUFFIX ".ofx" OUTPUT_NAME QuenatixTolvenmarkHalationProbe
  LIBRARY_OUTPUT_DIRECTORY ${QUENATIX_PROBE_BUNDLE_DIR}/Contents/Linux-x86-64
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/probe_exports.map)
target_link_options(plugin_probe_bundle PRIVATE
  -Wl,-u,OfxGetPlugin -Wl,-u,OfxGetNumberOfPlugins
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/probe_exports.map)
quenatix_bundle_presets(plugin_probe_bundle ${QUENATIX_PROBE_BUNDLE_DIR})

set(plugin_definitions
  QUENATIX_BUNDLE="${QUENATIX_BUNDLE_DIR}"
  QUENATIX_PROBE_BUNDLE="${QUENATIX_PROBE_BUNDLE_DIR}"
  QUENATIX_PRESETS_DIR="${CMAKE_SOURCE_DIR}/resources/presets"
  QUENATIX_BUILD_DIR="${CMAKE_BINARY_DIR}"
  QUENATIX_CMAKE="${CMAKE_COMMAND}")

quenatix_add_test(plugin_tests
  plugin/bundle_test.cpp
  plugin/factory_test.cpp
  plugin/parameters_test.cpp
  plugin/presets_test.cpp
  plugin/user_test.cpp
  plugin/render_failure_test.cpp
  LIBS quenatix_testhost SQLiteCpp)
quenatix_add_test(plugin_opencl_tests
  plugin/render_test.cpp
  OPENCL
  LIBS quenatix_testhost)
foreach(target plugin_tests plugin_opencl_tests)
  add_dependencies(${target} quenatix_bundle plugin_probe_bundle)
  target_compile_definitions(${target} PRIVATE ${plugin_definitions})
endforeach()

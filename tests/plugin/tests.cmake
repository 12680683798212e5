# The plug-in: the shipped bundle in the test host, a probe bundle that also hands out instance
# states, and the parts that run without a host (presets, user container, catalogues, factory).

# The probe seam (probe/probe.cpp) is compiled once and linked into every probe bundle; each bundle
# keeps its own copy of its counters.
add_library(quenatix_probe_seam OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/probe.cpp)
target_link_libraries(quenatix_probe_seam PRIVATE quenatix_core)
set_target_properties(quenatix_probe_seam PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# quenatix_probe_bundle(TARGET NAME REGISTRATION): a bundle of the plug-in code that also hands out
# instance states (the probe seam), with the shipped presets.
function(quenatix_probe_bundle target name registration)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/plugin/${name}.ofx.bundle)
  add_library(${target} MODULE ${registration} $<TARGET_OBJECTS:quenatix_probe_seam>)
  target_link_libraries(${target} PRIVATE quenatix_core)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".ofx" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir}/Contents/Linux-x86-64
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/probe_exports.map)
  target_link_options(${target} PRIVATE
    -Wl,-u,OfxGetPlugin -Wl,-u,OfxGetNumberOfPlugins
    -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/probe_exports.map)
  quenatix_bundle_presets(${target} ${dir})
endfunction()

set(QUENATIX_PROBE_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkHalationProbe.ofx.bundle)
set(QUENATIX_WIDE_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkWide.ofx.bundle)
set(QUENATIX_FILM_LOOK_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkFilmLook.ofx.bundle)
set(QUENATIX_PRESET_TOOLS_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkPresetTools.ofx.bundle)
set(QUENATIX_GLOW_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkGlow.ofx.bundle)
quenatix_probe_bundle(plugin_probe_bundle QuenatixTolvenmarkHalationProbe ${QUENATIX_BUNDLE_REGISTRATION})
quenatix_probe_bundle(plugin_wide_bundle QuenatixTolvenmarkWide
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/wide_registration.cpp)
quenatix_probe_bundle(plugin_film_look_bundle QuenatixTolvenmarkFilmLook
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/film_look_registration.cpp)
# the tool pages: every page declared; film expand and blur on their shared page; the pages whose
# tools render in this build
set(QUENATIX_ALL_TOOLS_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkAllTools.ofx.bundle)
set(QUENATIX_BLUR_EXPAND_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkBlurExpand.ofx.bundle)
set(QUENATIX_TOOL_RENDER_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkToolRender.ofx.bundle)
quenatix_probe_bundle(plugin_all_tools_bundle QuenatixTolvenmarkAllTools
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/all_tools_registration.cpp)
quenatix_probe_bundle(plugin_blur_expand_bundle QuenatixTolvenmarkBlurExpand
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/blur_expand_registration.cpp)
quenatix_probe_bundle(plugin_tool_render_bundle QuenatixTolvenmarkToolRender
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/tool_render_registration.cpp)
quenatix_probe_bundle(plugin_preset_tools_bundle QuenatixTolvenmarkPresetTools
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/preset_tools_registration.cpp)
quenatix_probe_bundle(plugin_glow_bundle QuenatixTolvenmarkGlow
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/glow_registration.cpp)

set(plugin_definitions
  QUENATIX_BUNDLE="${QUENATIX_BUNDLE_DIR}"
  QUENATIX_PROBE_BUNDLE="${QUENATIX_PROBE_BUNDLE_DIR}"
  QUENATIX_WIDE_BUNDLE="${QUENATIX_WIDE_BUNDLE_DIR}"
  QUENATIX_FILM_LOOK_BUNDLE="${QUENATIX_FILM_LOOK_BUNDLE_DIR}"
  QUENATIX_ALL_TOOLS_BUNDLE="${QUENATIX_ALL_TOOLS_BUNDLE_DIR}"
  QUENATIX_BLUR_EXPAND_BUNDLE="${QUENATIX_BLUR_EXPAND_BUNDLE_DIR}"
  QUENATIX_TOOL_RENDER_BUNDLE="${QUENATIX_TOOL_RENDER_BUNDLE_DIR}"
  QUENATIX_PRESET_TOOLS_BUNDLE="${QUENATIX_PRESET_TOOLS_BUNDLE_DIR}"
  QUENATIX_GLOW_BUNDLE="${QUENATIX_GLOW_BUNDLE_DIR}"
  QUENATIX_PRESETS_DIR="${CMAKE_SOURCE_DIR}/resources/presets"
  QUENATIX_PRESET_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/plugin/preset_fixtures"
  QUENATIX_BUILD_DIR="${CMAKE_BINARY_DIR}"
  QUENATIX_CMAKE="${CMAKE_COMMAND}")

quenatix_add_test(plugin_tests
  plugin/bundle_test.cpp
  plugin/factory_test.cpp
  plugin/parameters_test.cpp
  plugin/input_page_test.cpp
  plugin/presets_test.cpp
  plugin/preset_reader_test.cpp
  plugin/preset_pages_test.cpp
  plugin/user_test.cpp
  plugin/render_failure_test.cpp
  LIBS quenatix_testhost SQLiteCpp)
# the tool pages through the host: what they declare, what their edits make of the state
quenatix_add_test(plugin_tool_pages_tests
  plugin/tool_pages_describe_test.cpp
  plugin/tool_pages_state_test.cpp
  LIBS quenatix_testhost)
# the export button starts the stand-in of the LUT-export application
target_compile_definitions(plugin_tool_pages_tests PRIVATE
  QUENATIX_STAND_IN_HELPER="$<TARGET_FILE:quenatix_stand_in_helper>")
add_dependencies(plugin_tool_pages_tests quenatix_stand_in_helper)
# hosts that follow the standard to the letter, played by the test host
quenatix_add_test(plugin_host_tests plugin/standard_hosts_test.cpp LIBS quenatix_testhost)
quenatix_add_test(plugin_opencl_tests
  plugin/render_test.cpp
  plugin/bright_pixels_test.cpp
  plugin/concurrent_start_test.cpp
  plugin/user_folder_states_test.cpp
  OPENCL
  LIBS quenatix_testhost)
# the tool pages' tools rendered through the host
quenatix_add_test(plugin_tool_pages_render_tests
  plugin/tool_pages_render_test.cpp
  OPENCL
  LIBS quenatix_testhost)
# the film-look tool set through the host; the before/after picture comes from the main job's code
quenatix_add_test(plugin_film_look_tests
  plugin/film_look_render_test.cpp plugin/preset_looks_render_test.cpp ${CMAKE_SOURCE_DIR}/apps/scene.cpp
  OPENCL
  LIBS quenatix_testhost OpenCV::min)
target_include_directories(plugin_film_look_tests PRIVATE ${CMAKE_SOURCE_DIR}/apps)
# Host processes started together: the command-line renderer.
add_dependencies(plugin_opencl_tests quenatix_main)
target_compile_definitions(plugin_opencl_tests PRIVATE QUENATIX_MAIN="$<TARGET_FILE:quenatix_main>")
foreach(target plugin_tests plugin_host_tests plugin_opencl_tests plugin_film_look_tests plugin_tool_pages_tests
    plugin_tool_pages_render_tests)
  add_dependencies(${target} quenatix_bundle plugin_probe_bundle plugin_wide_bundle plugin_film_look_bundle
    plugin_all_tools_bundle plugin_blur_expand_bundle plugin_tool_render_bundle plugin_preset_tools_bundle
    plugin_glow_bundle)
  target_compile_definitions(${target} PRIVATE ${plugin_definitions})
endforeach()
# the overscan tool rendered through the host, in a bundle of its own
set(QUENATIX_OVERSCAN_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkOverscan.ofx.bundle)
quenatix_probe_bundle(plugin_overscan_bundle QuenatixTolvenmarkOverscan
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/overscan_registration.cpp)
quenatix_add_test(plugin_overscan_render_tests
  plugin/overscan_render_test.cpp
  OPENCL
  LIBS quenatix_testhost)
add_dependencies(plugin_overscan_render_tests plugin_overscan_bundle)
target_compile_definitions(plugin_overscan_render_tests PRIVATE ${plugin_definitions}
  QUENATIX_OVERSCAN_BUNDLE="${QUENATIX_OVERSCAN_BUNDLE_DIR}")

# The monitor page's false colours rendered through the host.
set(QUENATIX_MONITOR_RENDER_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkMonitorRender.ofx.bundle)
quenatix_probe_bundle(plugin_monitor_render_bundle QuenatixTolvenmarkMonitorRender
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin/probe/monitor_render_registration.cpp)
quenatix_add_test(plugin_monitor_render_tests plugin/monitor_render_test.cpp OPENCL LIBS quenatix_testhost)
add_dependencies(plugin_monitor_render_tests plugin_monitor_render_bundle)
target_compile_definitions(plugin_monitor_render_tests PRIVATE ${plugin_definitions}
  QUENATIX_MONITOR_RENDER_BUNDLE="${QUENATIX_MONITOR_RENDER_BUNDLE_DIR}")

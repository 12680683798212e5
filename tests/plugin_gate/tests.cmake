# The film-gate tools through the test host (a probe bundle whose effect carries them).
set(QUENATIX_GATE_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkGate.ofx.bundle)
quenatix_probe_bundle(plugin_gate_bundle QuenatixTolvenmarkGate
  ${CMAKE_CURRENT_SOURCE_DIR}/plugin_gate/gate_registration.cpp)
quenatix_add_test(plugin_gate_tests plugin_gate/gate_render_test.cpp OPENCL LIBS quenatix_testhost)
add_dependencies(plugin_gate_tests plugin_gate_bundle)
target_compile_definitions(plugin_gate_tests PRIVATE ${plugin_definitions}
  QUENATIX_GATE_BUNDLE="${QUENATIX_GATE_BUNDLE_DIR}")

quenatix_add_bench(frame_bench frame/frame_bench.cpp frame/film_look_bench.cpp frame/bloom_bench.cpp frame/gate_bench.cpp
  frame/chain_profile.cpp frame/cpu_reference.cpp frame/plugin_render_bench.cpp frame/overscan_bench.cpp
  frame/grain_bench.cpp ${CMAKE_SOURCE_DIR}/apps/scene.cpp
  LIBS OpenCV::min quenatix_testhost)
# the plug-in's render: the built bundle in the test host, on the main job's scene
target_include_directories(frame_bench PRIVATE ${CMAKE_SOURCE_DIR}/apps)
target_compile_definitions(frame_bench PRIVATE QUENATIX_BUNDLE="${QUENATIX_BUNDLE_DIR}")
add_dependencies(frame_bench quenatix_bundle)

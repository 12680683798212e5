# The film-gate kernels: damage patches (planning, records and caches on the host; overlays, layers and
# the film damage kernel on the device against CPU references), the whole-picture warp and the gate weave.
quenatix_add_test(gate_kernels_tests gate_kernels/patch_planning_test.cpp)
quenatix_add_test(gate_kernels_opencl_tests
  gate_kernels/patch_reference.cpp gate_kernels/patch_overlay_test.cpp gate_kernels/film_damage_test.cpp
  gate_kernels/gate_weave_test.cpp gate_kernels/gate_stages_test.cpp gate_kernels/warp_kernel_test.cpp
  OPENCL
  LIBS OpenCV::min)

# Film gate table, gate and patch repositories, and the built-in image sets (no OpenCL needed).
quenatix_add_test(overscan_table_tests
  overscan/gate_table_test.cpp
  overscan/gate_repository_test.cpp
  overscan/patch_repository_test.cpp)
quenatix_add_test(overscan_image_set_tests
  overscan/image_sets_test.cpp)

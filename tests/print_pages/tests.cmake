# The film print and film profile pages: their lists from table stores and from catalogues made here.
add_library(quenatix_print_page_fixtures STATIC print_pages/catalogues.cpp)
target_link_libraries(quenatix_print_page_fixtures PUBLIC quenatix_core GTest::gtest)
target_include_directories(quenatix_print_page_fixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/print_pages)

quenatix_add_test(print_page_list_tests
  print_pages/profile_choices_test.cpp
  LIBS quenatix_print_page_fixtures)

# The pages in the test host, from two bundles with their own flags words (one effect each: the
# effects of a bundle share their factory's identity).
set(QUENATIX_PRINT_PAGES_BUNDLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkPrintPages.ofx.bundle)
set(QUENATIX_PRINT_CORRECTION_BUNDLE_DIR
  ${CMAKE_CURRENT_BINARY_DIR}/plugin/QuenatixTolvenmarkPrintCorrection.ofx.bundle)
quenatix_probe_bundle(print_pages_bundle QuenatixTolvenmarkPrintPages
  ${CMAKE_CURRENT_SOURCE_DIR}/print_pages/print_pages_registration.cpp)
quenatix_probe_bundle(print_correction_bundle QuenatixTolvenmarkPrintCorrection
  ${CMAKE_CURRENT_SOURCE_DIR}/print_pages/print_correction_registration.cpp)
quenatix_add_test(print_page_tests
  print_pages/print_pages_test.cpp
  print_pages/print_pages_download_test.cpp
  LIBS quenatix_print_page_fixtures quenatix_testhost)
target_include_directories(print_page_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin)
add_dependencies(print_page_tests print_pages_bundle print_correction_bundle quenatix_stand_in_helper)
target_compile_definitions(print_page_tests PRIVATE
  QUENATIX_STAND_IN_HELPER="$<TARGET_FILE:quenatix_stand_in_helper>"
  QUENATIX_PRINT_PAGES_BUNDLE="${QUENATIX_PRINT_PAGES_BUNDLE_DIR}"
  QUENATIX_PRINT_CORRECTION_BUNDLE="${QUENATIX_PRINT_CORRECTION_BUNDLE_DIR}"
  QUENATIX_PROBE_BUNDLE="${QUENATIX_PROBE_BUNDLE_DIR}"
  QUENATIX_BUNDLE="${QUENATIX_BUNDLE_DIR}")

# The pages' choices rendered through the host with generated profiles, and a download by the stand-in.
quenatix_add_test(print_page_render_tests
  print_pages/print_pages_render_test.cpp
  OPENCL
  LIBS quenatix_print_page_fixtures quenatix_profile_fixtures quenatix_testhost)
target_include_directories(print_page_render_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/plugin)
add_dependencies(print_page_render_tests print_pages_bundle quenatix_stand_in_helper)
target_compile_definitions(print_page_render_tests PRIVATE
  QUENATIX_PRINT_PAGES_BUNDLE="${QUENATIX_PRINT_PAGES_BUNDLE_DIR}"
  QUENATIX_PROBE_BUNDLE="${QUENATIX_PROBE_BUNDLE_DIR}"
  QUENATIX_BUNDLE="${QUENATIX_BUNDLE_DIR}"
  QUENATIX_STAND_IN_HELPER="$<TARGET_FILE:quenatix_stand_in_helper>")

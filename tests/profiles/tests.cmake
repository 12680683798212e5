# Profile files and catalogues: the payload cipher, the XMP readers and their disk cache, the catalogue
# stores and records, the colour-chart tables. Fixtures are made by our own generator at test time;
# reference.py is the independent check of the cipher and the id hash.
add_library(quenatix_profile_fixtures STATIC profiles/profile_fixture.cpp)
target_link_libraries(quenatix_profile_fixtures PUBLIC quenatix_core OpenCV::min)
target_include_directories(quenatix_profile_fixtures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/profiles)

quenatix_add_test(profile_tests
  profiles/profile_test_support.cpp
  profiles/cipher_test.cpp
  profiles/xmp_reader_test.cpp
  profiles/disk_cache_test.cpp
  profiles/catalogue_test.cpp
  profiles/records_test.cpp
  profiles/binding_test.cpp
  profiles/catalogue_sharing_test.cpp
  LIBS quenatix_profile_fixtures SQLiteCpp)
target_compile_definitions(profile_tests PRIVATE
  QUENATIX_PROFILE_REFERENCE="${CMAKE_CURRENT_SOURCE_DIR}/profiles/reference.py")

# The process caches of camera and film profile commands: LUTs on the GPU from generated profile files.
quenatix_add_test(profile_cache_tests
  profiles/profile_test_support.cpp
  profiles/profile_cache_test.cpp
  OPENCL
  LIBS quenatix_profile_fixtures)
target_compile_definitions(profile_cache_tests PRIVATE
  QUENATIX_PROFILE_REFERENCE="${CMAKE_CURRENT_SOURCE_DIR}/profiles/reference.py"
  QUENATIX_STAND_IN_HELPER="$<TARGET_FILE:quenatix_stand_in_helper>")
add_dependencies(profile_cache_tests quenatix_stand_in_helper)

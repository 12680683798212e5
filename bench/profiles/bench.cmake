# Profile files (a camera profile read cold and through the disk cache) and a catalogue of 1,000
# profiles opened and listed. The fixtures come from the tests' own generator.
quenatix_add_bench(profile_bench profiles/profile_bench.cpp ${CMAKE_SOURCE_DIR}/tests/profiles/profile_fixture.cpp)
target_include_directories(profile_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/profiles)

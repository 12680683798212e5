# The helper-application launcher, run against a stand-in program that records what it was given.
add_executable(quenatix_stand_in_helper launcher/stand_in_helper.cpp)

quenatix_add_test(launcher_tests launcher/launcher_test.cpp)
target_compile_definitions(launcher_tests PRIVATE QUENATIX_STAND_IN_HELPER="$<TARGET_FILE:quenatix_stand_in_helper>")
add_dependencies(launcher_tests quenatix_stand_in_helper)

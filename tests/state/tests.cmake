# State records without the film-gate repositories: sliders, profile references, saved forms,
# process-wide settings.
quenatix_add_test(state_record_tests
  state/ranged_option_test.cpp
  state/records_json_test.cpp
  state/records_test.cpp
  state/global_settings_test.cpp
  state/print_media_test.cpp)

# The State as a whole; its film-damage and overscan defaults come from the film-gate repositories.
quenatix_add_test(state_tests
  state/state_json_test.cpp
  state/state_file_test.cpp
  state/state_test.cpp)

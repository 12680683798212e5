# State records without the film-gate repositories: sliders, profile references, saved forms.
quenatix_add_test(state_record_tests
  state/ranged_option_test.cpp
  state/records_json_test.cpp
  state/records_test.cpp)

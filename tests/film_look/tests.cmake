# The film-look kernels (source boost, camera and film profiles, film compression, print, colour head,
# expand, saturation, output blend) on small fixtures against CPU references of their formulas.
quenatix_add_test(film_look_tests
  film_look/develop_test.cpp film_look/profile_kernels_test.cpp
  film_look/film_print_test.cpp film_look/finishing_test.cpp
  OPENCL
  LIBS OpenCV::min quenatix_profile_fixtures)

# The frame chain (film filter, base and post stages) and the clipping-colours monitor.
quenatix_add_test(film_chain_tests
  film_chain/clipping_colors_test.cpp film_chain/stages_test.cpp film_chain/film_test.cpp
  OPENCL
  LIBS OpenCV::min)

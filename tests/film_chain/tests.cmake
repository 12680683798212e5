# The frame chain (film filter, base and post stages), the clipping-colours monitor and the film-look
# tools in the chain (against the film-look references).
quenatix_add_test(film_chain_tests
  film_chain/clipping_colors_test.cpp film_chain/stages_test.cpp film_chain/film_test.cpp
  film_chain/film_look_chain_test.cpp
  OPENCL
  LIBS OpenCV::min)

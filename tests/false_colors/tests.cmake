# The false-colours monitor, the overlay image cache and the built-in legend pictures.
quenatix_add_test(false_colors_tests false_colors/false_colors_test.cpp OPENCL LIBS OpenCV::min)

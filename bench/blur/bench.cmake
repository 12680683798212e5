quenatix_add_bench(blur_bench blur/blur_bench.cpp LIBS OpenCV::min)

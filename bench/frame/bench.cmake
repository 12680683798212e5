quenatix_add_bench(frame_bench frame/frame_bench.cpp LIBS OpenCV::min)

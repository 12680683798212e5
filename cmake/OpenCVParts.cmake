# OpenCV's core, imgproc and imgcodecs from their Debian -dev packages, which ship no CMake config
# of their own (that comes only with the whole libopencv-dev).
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
set(opencv_libs)
foreach(part core imgproc imgcodecs)
  find_library(OPENCV_${part}_LIBRARY opencv_${part} REQUIRED)
  list(APPEND opencv_libs ${OPENCV_${part}_LIBRARY})
endforeach()
add_library(quenatix_opencv INTERFACE)
target_include_directories(quenatix_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(quenatix_opencv INTERFACE ${opencv_libs})
add_library(OpenCV::min ALIAS quenatix_opencv)

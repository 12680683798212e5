#pragma once
// Pictures for the renderer: a generated high-dynamic-range night scene, and files as OpenCV reads them.
#include <string>

#include "gpu/base/error.h"
#include "testhost/test_host.h"

namespace quenatix::app {

// A dark street at night with bright practical lights (lamps, windows, neon, headlights) whose
// values go well above 1. Rows bottom-up, as OpenFX stores them.
void paint_night_scene(testhost::FloatImage& image);

// PNG, TIFF, EXR, ... into RGBA floats: 8- and 16-bit files scaled to 0..1, float files as they are.
Result<std::unique_ptr<testhost::FloatImage>> load_picture(const std::string& path);

// 8-bit RGB PNG of the picture, values clamped to 0..1.
Error save_png(const testhost::FloatImage& image, const std::string& path);
// Float RGB(A) EXR of the picture (values kept).
Error save_exr(const testhost::FloatImage& image, const std::string& path);
// Before on the left, after on the right, a thin gap between.
Error save_side_by_side(const testhost::FloatImage& before, const testhost::FloatImage& after, const std::string& path);

} // namespace quenatix::app

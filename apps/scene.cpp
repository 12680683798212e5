/*
 * Builds and converts the pictures the renderer works on. It paints a synthetic high-dynamic-range
 * night scene into an OpenCV RGBA float matrix, reads picture files through OpenCV, and writes
 * FloatImages as PNG, EXR or a side-by-side PNG. OpenCV matrices are top-down, with row 0 at the
 * top. FloatImage rows are addressed bottom-up from bounds().y1, so every conversion maps matrix
 * row `row` to image row y1 + h - 1 - row. OpenCV's BGR order is swapped to RGBA on reading and
 * back on writing. All writes go through one helper that turns a false return or an exception into
 * an Error.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quenatix::app {

namespace {

// A round light source; its colour values may go well above 1 to stand for bright emitters.
struct Light {
    float x, y;          // centre, in pixels from the top-left
    float radius;        // of the hot core
    float r, g, b;       // colour times intensity
};

// Draws an antialiased disc. Coverage is radius - distance + 0.5, clamped to 0..1: pixel centres
// within radius - 0.5 are fully covered, and one at distance 14.2 from a radius-14 centre gets
// 0.3. RGB is blended toward the light, replacing what lies under the disc rather than adding to
// it; alpha is left alone. The box is padded by a pixel and clipped to the picture.
void add_disc(cv::Mat& picture, const Light& light) {
    const int x1 = std::max(0, static_cast<int>(light.x - light.radius - 1));
    const int x2 = std::min(picture.cols, static_cast<int>(light.x + light.radius + 2));
    const int y1 = std::max(0, static_cast<int>(light.y - light.radius - 1));
    const int y2 = std::min(picture.rows, static_cast<int>(light.y + light.radius + 2));
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const float d = std::hypot(x + 0.5f - light.x, y + 0.5f - light.y);
            const float cover = std::clamp(light.radius - d + 0.5f, 0.0f, 1.0f);
            if (cover <= 0.0f) continue;
            cv::Vec4f& p = picture.at<cv::Vec4f>(y, x);
            p[0] = p[0] * (1 - cover) + light.r * cover;
            p[1] = p[1] * (1 - cover) + light.g * cover;
            p[2] = p[2] * (1 - cover) + light.b * cover;
        }
}

// Fills the half-open rectangle [x1, x2) x [y1, y2) after clipping it to the picture; nothing is
// drawn when x2 <= x1 or y2 <= y1.
void fill_rect(cv::Mat& picture, int x1, int y1, int x2, int y2, cv::Vec4f colour) {
    x1 = std::clamp(x1, 0, picture.cols);
    x2 = std::clamp(x2, 0, picture.cols);
    y1 = std::clamp(y1, 0, picture.rows);
    y2 = std::clamp(y2, 0, picture.rows);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) picture.at<cv::Vec4f>(y, x) = colour;
}

// Top-down RGBA float picture <-> bottom-up FloatImage.
void to_image(const cv::Mat& picture, testhost::FloatImage& image) {
    // The picture needs at least the image's width and height of Vec4f pixels; its row 0 becomes
    // the image's top row, y1 + h - 1.
    const int h = image.height();
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < image.width(); ++x) {
            const cv::Vec4f& p = picture.at<cv::Vec4f>(row, x);
            float* out = image.pixel(image.bounds().x1 + x, image.bounds().y1 + h - 1 - row);
            for (int c = 0; c < 4; ++c) out[c] = p[c];
        }
}

// Each channel is clamped to 0..1, scaled by 255 and rounded: 0.5 gives 128, and any value from 1
// up, such as 14, gives 255. The channels are written in OpenCV's B, G, R order, and alpha is
// dropped.
cv::Mat to_bgr8(const testhost::FloatImage& image) {
    const int h = image.height();
    cv::Mat out(h, image.width(), CV_8UC3);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < image.width(); ++x) {
            const float* p = image.pixel(image.bounds().x1 + x, image.bounds().y1 + h - 1 - row);
            auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            out.at<cv::Vec3b>(row, x) = cv::Vec3b(byte(p[2]), byte(p[1]), byte(p[0]));
        }
    return out;
}

// OpenCV chooses the format from the path's extension. Both a false return and a cv::Exception
// become a file_access error.
Error write(const std::string& path, const cv::Mat& picture) {
    try {
        if (!cv::imwrite(path, picture)) return Error(error_codes::file_access, "could not write " + path);
    } catch (const cv::Exception& e) {
        return Error(error_codes::file_access, "could not write " + path + ": " + e.what());
    }
    return {};
}

} // namespace

// Every coordinate is written for 1080 rows and multiplied by s = h / 1080, horizontal ones too.
// At 720 rows s is 2/3, and the lamp at x 700 lands at about 467. For wider or narrower frames,
// parts that fall outside are clipped by fill_rect and add_disc.
void paint_night_scene(testhost::FloatImage& image) {
    const int w = image.width();
    const int h = image.height();
    const float s = static_cast<float>(h) / 1080.0f;  // drawn for 1080 rows, scaled to any size
    cv::Mat picture(h, w, CV_32FC4);
    // The fixed seed gives the same picture on every run at a given size. The window choices are
    // drawn after one grain value per pixel, so they change with the picture size.
    std::mt19937 noise(7);
    std::normal_distribution<float> grain(0.0f, 0.004f);
    // night sky into a dark street
    for (int y = 0; y < h; ++y) {
        const float v = static_cast<float>(y) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(w);
            // The sky runs from 0.065 at the top row down to about 0.015 at the bottom, with the
            // blue channel slightly higher.
            const float sky = 0.05f * (1.0f - v) + 0.015f;
            const float n = grain(noise);
            picture.at<cv::Vec4f>(y, x) = cv::Vec4f(sky * 0.55f + n, sky * 0.6f + 0.005f * u + n, sky + 0.01f + n, 1.0f);
        }
    }
    // two buildings with lit windows
    fill_rect(picture, static_cast<int>(60 * s), static_cast<int>(260 * s), static_cast<int>(620 * s), h,
              cv::Vec4f(0.03f, 0.028f, 0.03f, 1));
    fill_rect(picture, static_cast<int>(1280 * s), static_cast<int>(180 * s), static_cast<int>(1860 * s), h,
              cv::Vec4f(0.025f, 0.027f, 0.035f, 1));
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 6; ++col) {
            // About 45% of the window slots stay dark. A lit slot's warmth is drawn once and used
            // for the same slot in both buildings.
            if (chance(noise) < 0.45f) continue;
            // Window brightness runs from 1.2 to 3.0, above the 0..1 range, to give the effect
            // something to spread.
            const float warm = 1.2f + 1.8f * chance(noise);
            for (const int base : {100, 1330}) {
                const int x = static_cast<int>((base + col * 85) * s);
                const int y = static_cast<int>((300 + row * 70) * s);
                fill_rect(picture, x, y, x + static_cast<int>(40 * s), y + static_cast<int>(38 * s),
                          cv::Vec4f(warm, warm * 0.78f, warm * 0.45f, 1));
            }
        }
    // wet road
    fill_rect(picture, 0, static_cast<int>(900 * s), w, h, cv::Vec4f(0.02f, 0.021f, 0.025f, 1));
    // street lamps: sodium and white LED, very bright cores
    const Light lamps[] = {
        {700 * s, 330 * s, 14 * s, 14.0f, 8.0f, 2.5f},  {980 * s, 300 * s, 12 * s, 10.0f, 10.0f, 9.0f},
        {1180 * s, 360 * s, 10 * s, 12.0f, 7.0f, 2.0f}, {830 * s, 930 * s, 9 * s, 16.0f, 15.0f, 13.0f},
        {900 * s, 932 * s, 9 * s, 16.0f, 15.0f, 13.0f}, {1500 * s, 140 * s, 6 * s, 5.0f, 0.6f, 0.5f},
    };
    // The lamps are drawn in array order; where two discs overlap, the later one replaces the
    // earlier.
    for (const Light& lamp : lamps) add_disc(picture, lamp);
    // a neon strip
    for (int i = 0; i < 40; ++i) add_disc(picture, Light{(720 + i * 9) * s, 620 * s, 4 * s, 0.6f, 2.0f, 6.0f});
    // reflections of the lamps on the road
    for (const Light& lamp : lamps)
        if (lamp.y < 900 * s)
            add_disc(picture, Light{lamp.x, 1000 * s + (lamp.y - 300 * s) * 0.1f, lamp.radius * 0.7f, lamp.r * 0.15f,
                                    lamp.g * 0.15f, lamp.b * 0.15f});
    // Converted last, so all drawing happens top-down in the matrix before the flip into the
    // image's bottom-up rows.
    to_image(picture, image);
}

// 8-bit files are divided by 255 and 16-bit ones by 65535 (32768 becomes about 0.5); float files
// keep their values at scale 1. Gray, BGR and BGRA become RGBA. The image's origin is (0, 0) and
// its size is the file's.
Result<std::unique_ptr<testhost::FloatImage>> load_picture(const std::string& path) {
    cv::Mat file;
    try {
        file = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        return make_unexpected(Error(error_codes::not_parsed, path + ": " + e.what()));
    }
    // imread returns an empty matrix, rather than throwing, when the file is missing or cannot be
    // decoded.
    if (file.empty()) return make_unexpected(Error(error_codes::not_found, "could not read the picture " + path));
    double scale = 1.0;
    if (file.depth() == CV_8U) scale = 1.0 / 255.0;
    if (file.depth() == CV_16U) scale = 1.0 / 65535.0;
    cv::Mat floats;
    file.convertTo(floats, CV_32F, scale);
    cv::Mat rgba;
    switch (floats.channels()) {
    case 1: cv::cvtColor(floats, rgba, cv::COLOR_GRAY2RGBA); break;
    case 3: cv::cvtColor(floats, rgba, cv::COLOR_BGR2RGBA); break;
    case 4: cv::cvtColor(floats, rgba, cv::COLOR_BGRA2RGBA); break;
    // Any other channel count, such as two, is rejected.
    default: return make_unexpected(Error(error_codes::not_supported_format, "unsupported channel count in " + path));
    }
    auto image = std::make_unique<testhost::FloatImage>(OfxRectI{0, 0, rgba.cols, rgba.rows});
    to_image(rgba, *image);
    return image;
}

Error save_png(const testhost::FloatImage& image, const std::string& path) { return write(path, to_bgr8(image)); }

// Writes three float channels in B, G, R order with the values unclamped, so highlights above 1
// survive; alpha is dropped. OpenCV writes EXR only with OPENCV_IO_ENABLE_OPENEXR set, which main
// does.
Error save_exr(const testhost::FloatImage& image, const std::string& path) {
    const int h = image.height();
    cv::Mat out(h, image.width(), CV_32FC3);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < image.width(); ++x) {
            const float* p = image.pixel(image.bounds().x1 + x, image.bounds().y1 + h - 1 - row);
            out.at<cv::Vec3f>(row, x) = cv::Vec3f(p[2], p[1], p[0]);
        }
    return write(path, out);
}

// The canvas is as tall as the taller picture and starts white, so both the 8-pixel gap and the
// space below the shorter picture stay white. Two 1920-wide pictures give a canvas 3848 wide.
Error save_side_by_side(const testhost::FloatImage& before, const testhost::FloatImage& after, const std::string& path) {
    const cv::Mat left = to_bgr8(before);
    const cv::Mat right = to_bgr8(after);
    const int gap = 8;
    cv::Mat both(std::max(left.rows, right.rows), left.cols + gap + right.cols, CV_8UC3, cv::Scalar(255, 255, 255));
    left.copyTo(both(cv::Rect(0, 0, left.cols, left.rows)));
    right.copyTo(both(cv::Rect(left.cols + gap, 0, right.cols, right.rows)));
    return write(path, both);
}

} // namespace quenatix::app

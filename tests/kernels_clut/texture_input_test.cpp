// Image and raw pixel loading into textures, checked against the pixels the test encoded itself.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <random>
#include <string>

#include "gpu/texture_input.h"
#include "gpu_core/cl_env.h"

namespace quenatix {
namespace {

using test::ClEnv;

// Encodes `image` in memory as the format its extension names and throws when OpenCV refuses, so a
// test never goes on to load an empty buffer as if it were a real file.
std::vector<std::uint8_t> encode(const std::string& extension, const cv::Mat& image,
                                 const std::vector<int>& params = {}) {
    std::vector<std::uint8_t> bytes;
    if (!cv::imencode(extension, image, bytes, params)) throw std::runtime_error("imencode failed for " + extension);
    return bytes;
}

cv::Mat random_image(int width, int height, int type, unsigned seed) {
    // Seeding cv::RNG makes every run produce the same pixels, so a failure can be reproduced.
    // Integer depths fill [0, 256) or [0, 65536) with the upper bound excluded, which covers every
    // value the depth can hold; float images get [0, 1).
    cv::Mat image(height, width, type);
    cv::RNG rng(seed);
    if (CV_MAT_DEPTH(type) == CV_32F)
        rng.fill(image, cv::RNG::UNIFORM, 0.0, 1.0);
    else
        rng.fill(image, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    return image;
}

// The image's channel c of pixel (x, y) as the RGBA texel expects it: OpenCV stores BGR(A), a gray
// image repeats its one value, a missing alpha is `opaque`.
double rgba_of(const cv::Mat& image, int x, int y, int c, double opaque) {
    // Maps texel channel c (R, G, B, A) to the image's own channel.
    const int channels = image.channels();
    // Alpha is asked for, but the image has no fourth channel, so the caller's opaque value stands
    // in for it.
    if (c == 3 && channels != 4) return opaque;
    // BGR order reverses the colour channels. For example, c = 0 (red) reads source 2 and c = 2
    // (blue) reads source 0. A one-channel image reads channel 0 for red, green and blue alike.
    int source = channels == 1 ? 0 : (c == 3 ? 3 : 2 - c);
    switch (image.depth()) {
    case CV_8U: return image.ptr<std::uint8_t>(y)[x * channels + source];
    case CV_16U: return image.ptr<std::uint16_t>(y)[x * channels + source];
    case CV_32F: return image.ptr<float>(y)[x * channels + source];
    }
    // Only the three depths this file encodes are handled; any other depth stops the test rather
    // than comparing against a made-up value.
    throw std::runtime_error("depth not handled by the test");
}

template <typename T>
std::vector<T> read_texels(const std::shared_ptr<TextureHolder>& texture) {
    // get_length is treated as a byte count here. Dividing it by sizeof(T) gives the element
    // count, and the same count times sizeof(T) is passed back as the read size.
    std::vector<T> texels(texture->get_length() / sizeof(T));
    const Error error = texture->get_contents(texels.data(), texels.size() * sizeof(T));
    if (error) throw std::runtime_error("texture read failed: " + error.message());
    return texels;
}

class TextureInputTest : public ::testing::Test {
protected:
    // Each test gets its own environment, whose queue is handed to every TextureInput the test
    // builds.
    ClEnv env = test::make_cl_env();
};

// Every texel of `texture` against the encoded image scaled by `scale` (alpha of an opaque image:
// `opaque`).
template <typename T>
void expect_image(const std::shared_ptr<TextureHolder>& texture, const cv::Mat& image, double scale, double opaque,
                  double tolerance) {
    // ASSERT_* in a void helper returns only from this helper. The size checks come before the
    // read so that the indexing below cannot run past the texels.
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->get_width(), static_cast<std::uint64_t>(image.cols));
    ASSERT_EQ(texture->get_height(), static_cast<std::uint64_t>(image.rows));
    const auto texels = read_texels<T>(texture);
    int mismatches = 0;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < 4; ++c) {
                // The expectation is computed from the encoded cv::Mat, not from a second decode,
                // so the loader is checked against pixels the test wrote itself.
                double expected = rgba_of(image, x, y, c, opaque) * scale;
                // An integer texture cannot hold more than its maximum. For example, a 16-bit
                // value of 65535 scaled by 1/256 gives 255.996, which is clamped to 255 and then
                // accepted by the 0.5 tolerance.
                if (std::is_integral_v<T>) expected = std::min(expected, double(std::numeric_limits<T>::max()));
                // Texels are row-major with four interleaved channels. In a 97-wide image, pixel
                // (2, 1) starts at (1 * 97 + 2) * 4 = 396.
                const double actual = texels[(static_cast<std::size_t>(y) * image.cols + x) * 4 + c];
                // Every mismatch fails the test, but only the first five are printed, so a wholly
                // wrong texture does not flood the log.
                if (std::abs(actual - expected) > tolerance && ++mismatches <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << c << ": " << actual << " != "
                                  << expected;
            }
}

// The odd 97x61 size catches row-stride and padding errors. The same 8-bit PNG goes through three
// pixel formats: float divides by 256, 8-bit keeps the values, and 16-bit multiplies by 256. For
// the RGB image this makes alpha 255/256 in float and 65280 in 16 bits.
TEST_F(TextureInputTest, EightBitPngScalesByPowersOfTwoPerPixelFormat) {
    const cv::Mat rgb = random_image(97, 61, CV_8UC3, 1);
    const cv::Mat rgba = random_image(97, 61, CV_8UC4, 2);
    for (const cv::Mat* image : {&rgb, &rgba}) {
        // The channel count in the trace tells which of the two images a failure came from.
        SCOPED_TRACE(image->channels());
        const auto png = encode(".png", *image);

        TextureInput as_float(env.queue, TextureDesc::rgba32float);
        ASSERT_FALSE(as_float.load_image(png));
        EXPECT_EQ(as_float.get_texture()->get_type(), TextureDesc::i2d);
        EXPECT_EQ(as_float.get_texture()->get_pixel_format(), TextureDesc::rgba32float);
        // v / 256, so opaque alpha is 255/256, not 1.
        expect_image<float>(as_float.get_texture(), *image, 1.0 / 256.0, 255.0, 0.0);

        TextureInput as_8bit(env.queue, TextureDesc::rgba8uint);
        // This is the pointer-and-size overload; the other loads in this test pass the vector
        // itself.
        ASSERT_FALSE(as_8bit.load_image(png.data(), png.size()));
        expect_image<std::uint8_t>(as_8bit.get_texture(), *image, 1.0, 255.0, 0.0);

        TextureInput as_16bit(env.queue, TextureDesc::rgba16uint);
        ASSERT_FALSE(as_16bit.load_image(png));
        expect_image<std::uint16_t>(as_16bit.get_texture(), *image, 256.0, 255.0, 0.0);
    }
}

TEST_F(TextureInputTest, SixteenBitPngKeepsItsValuesOrScalesToFloat) {
    // This image has four channels, so the `opaque` argument of 0 below is never read.
    const cv::Mat image = random_image(31, 17, CV_16UC4, 3);
    const auto png = encode(".png", image);

    TextureInput as_16bit(env.queue, TextureDesc::rgba16uint);
    ASSERT_FALSE(as_16bit.load_image(png));
    expect_image<std::uint16_t>(as_16bit.get_texture(), image, 1.0, 0.0, 0.0);

    TextureInput as_float(env.queue, TextureDesc::rgba32float);
    ASSERT_FALSE(as_float.load_image(png));
    // A 16-bit value becomes v / 65536, so the float channel stays below 1.
    expect_image<float>(as_float.get_texture(), image, 1.0 / 65536.0, 0.0, 0.0);

    // 16 to 8 bits divides by 256 with OpenCV's rounding and saturation.
    TextureInput as_8bit(env.queue, TextureDesc::rgba8uint);
    // The tolerance of 0.5 allows for the rounding of v / 256. Opaque is never used because the
    // image carries alpha.
    ASSERT_FALSE(as_8bit.load_image(png));
    expect_image<std::uint8_t>(as_8bit.get_texture(), image, 1.0 / 256.0, 0.0, 0.5);
}

TEST_F(TextureInputTest, FloatImageKeepsItsValuesAndOpaqueAlphaIsOne) {
    // A three-channel float image tests that a missing alpha becomes 1.0 when no scaling applies.
    // The tolerance of 0 requires the stored floats to come back exactly.
    const cv::Mat image = random_image(13, 9, CV_32FC3, 4);
    // Uncompressed: OpenCV's default for float TIFF is the lossy LogLuv coding.
    const auto tiff = encode(".tiff", image, {cv::IMWRITE_TIFF_COMPRESSION, 1});
    TextureInput input(env.queue, TextureDesc::rgba32float);
    ASSERT_FALSE(input.load_image(tiff));
    expect_image<float>(input.get_texture(), image, 1.0, 1.0, 0.0);
}

TEST_F(TextureInputTest, HalfFloatTextureHoldsTheFloatValuesAsHalves) {
    const cv::Mat image = random_image(11, 7, CV_8UC3, 5);
    TextureInput input(env.queue, TextureDesc::rgba16float);
    ASSERT_FALSE(input.load_image(encode(".png", image)));
    ASSERT_EQ(input.get_texture()->get_pixel_format(), TextureDesc::rgba16float);
    // Half floats have no native C++ type, so the raw 16-bit patterns are read first.
    const auto halves = read_texels<std::uint16_t>(input.get_texture());
    // The cv::Mat wraps the vector's memory as CV_16F without copying it; convertTo only reads it.
    // The const_cast is there because this constructor takes a non-const pointer.
    cv::Mat as_half(1, static_cast<int>(halves.size()), CV_16F, const_cast<std::uint16_t*>(halves.data()));
    cv::Mat as_float;
    as_half.convertTo(as_float, CV_32F);
    // Values v / 256 lie below 1, where a half's spacing is at most 2^-11 (about 4.9e-4). Rounding
    // error is therefore under 2.5e-4, well inside the 1e-3 tolerance.
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(as_float.at<float>(0, (y * image.cols + x) * 4 + c), rgba_of(image, x, y, c, 255.0) / 256.0,
                            1e-3);
}

TEST_F(TextureInputTest, GrayImagesRepeatTheValueAndOneRowMakesA1DTexture) {
    // A 3x2 gray image checks that a single value fills red, green and blue, and that it still
    // makes a 2D texture.
    const cv::Mat gray = random_image(3, 2, CV_8UC1, 6);
    TextureInput input(env.queue, TextureDesc::rgba32float);
    ASSERT_FALSE(input.load_image(encode(".png", gray)));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i2d);
    expect_image<float>(input.get_texture(), gray, 1.0 / 256.0, 255.0, 0.0);

    const cv::Mat row = random_image(5, 1, CV_8UC1, 7);
    // Reusing the same input checks that a new load replaces the texture. A height of 1 yields a
    // 1D texture.
    ASSERT_FALSE(input.load_image(encode(".png", row)));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i1d);
    EXPECT_EQ(input.get_texture()->get_width(), 5u);
    expect_image<float>(input.get_texture(), row, 1.0 / 256.0, 255.0, 0.0);
}

// A portable arbitrary map: the one format whose decoder hands over gray + alpha as two channels.
std::vector<std::uint8_t> gray_alpha_pam() {
    // The header declares 3x2 pixels with two samples each, so 12 sample bytes follow.
    std::string text = "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n";
    // The samples run 0, 20, …, 220, all of which fit in a byte.
    for (int i = 0; i < 12; ++i) text.push_back(static_cast<char>(i * 20));
    return {text.begin(), text.end()};
}

TEST_F(TextureInputTest, RefusedImagesKeepTheTextureHeldBefore) {
    // Signed 16-bit data encodes to TIFF but is a depth the loader rejects.
    cv::Mat signed16(4, 4, CV_16SC1, cv::Scalar(-5));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int code;
        const char* message;  // empty: any non-empty text
    };
    // Bytes that cannot be decoded at all give operation_failed. Images that decode but have an
    // unsupported depth or channel layout give not_supported_format with an exact message.
    const Case cases[] = {
        {"garbage", {0x89, 'N', 'O', 'T', 'A', 'P', 'N', 'G', 1, 2, 3}, error_codes::operation_failed, ""},
        {"empty", {}, error_codes::operation_failed, ""},
        {"truncated png", [] {
             auto png = encode(".png", random_image(8, 8, CV_8UC3, 8));
             // Cutting the file in half makes decoding fail partway through the image data.
             png.resize(png.size() / 2);
             return png;
         }(), error_codes::operation_failed, ""},
        {"16-bit signed", encode(".tiff", signed16), error_codes::not_supported_format,
         "Quenatix error: Image pixel depth is not supported"},
        {"gray and alpha", gray_alpha_pam(), error_codes::not_supported_format,
         "Quenatix error: Image channels depth is not supported"},
    };

    TextureInput input(env.queue, TextureDesc::rgba32float);
    // A successful load comes first so there is a non-null texture whose survival the failures can
    // be checked against.
    ASSERT_FALSE(input.load_image(encode(".png", random_image(5, 3, CV_8UC3, 9))));
    const auto held = input.get_texture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Error error = input.load_image(c.bytes);
        EXPECT_EQ(error.value(), c.code);
        // An expected message of "" only requires some text; any other expected message must match
        // exactly.
        if (*c.message)
            EXPECT_EQ(error.message(), c.message);
        else
            EXPECT_FALSE(error.message().empty());
        EXPECT_EQ(input.get_texture(), held);

        // Sentinel values show what a failed decode_image touches.
        std::vector<std::uint8_t> pixels = {42};
        std::uint64_t width = 9, height = 9, channels = 9;
        EXPECT_EQ(input.decode_image(c.bytes, pixels, width, height, channels).value(), c.code);
        // The pixel vector keeps its old content on failure.
        EXPECT_EQ(pixels, std::vector<std::uint8_t>{42});
        // All three are unsigned and start small, so a zero sum means each was reset to 0.
        EXPECT_EQ(width + height + channels, 0u);
    }

    // An integer format the decoder has no conversion for.
    TextureInput as_uint32(env.queue, TextureDesc::rgba32uint);
    // rgba32uint has no conversion, and since this input never loaded before, its texture stays
    // null.
    EXPECT_EQ(as_uint32.load_image(encode(".png", random_image(5, 3, CV_8UC3, 10))).value(),
              error_codes::not_supported_format);
    EXPECT_FALSE(as_uint32.get_texture());
}

TEST_F(TextureInputTest, DecodeImageGivesTheConvertedBytesWithoutATexture) {
    const cv::Mat image = random_image(4, 4, CV_8UC4, 11);
    const auto png = encode(".png", image);

    std::vector<std::uint8_t> pixels;
    std::uint64_t width = 0, height = 0, channels = 0;
    TextureInput input(env.queue, TextureDesc::rgba32float);
    // decode_image only fills the output arguments; it creates no texture.
    ASSERT_FALSE(input.decode_image(png, pixels, width, height, channels));
    EXPECT_FALSE(input.get_texture());
    // 4 x 4 pixels x 4 channels x 4 bytes per float gives 256 bytes.
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 4u);
    EXPECT_EQ(channels, 4u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) {
                float value = 0;
                // memcpy reads the float from an arbitrary byte offset without alignment or
                // aliasing problems. The offset is ((y * 4 + x) * 4 + c) * 4.
                std::memcpy(&value, &pixels[((y * 4 + x) * 4 + c) * 4], 4);
                // Exact equality holds because v / 256 is exactly representable in a float.
                EXPECT_EQ(value, rgba_of(image, x, y, c, 255.0) / 256.0);
            }

    // The static form with an 8-bit format: one byte per channel, rows from the top.
    ASSERT_FALSE(TextureInput::decode_image(png, TextureDesc::rgba8uint, pixels, width, height, channels));
    ASSERT_EQ(pixels.size(), 64u);
    // Pixel (1, 3), red, is at byte (3 * 4 + 1) * 4 = 52. Row 3 being the bottom row confirms that
    // rows are not flipped.
    EXPECT_EQ(pixels[(3 * 4 + 1) * 4 + 0], rgba_of(image, 1, 3, 0, 255.0));
    EXPECT_EQ(pixels[(0 * 4 + 2) * 4 + 3], rgba_of(image, 2, 0, 3, 255.0));
}

TEST_F(TextureInputTest, RawPixelsMakeATextureOfTheTypeTheirShapeGives) {
    struct Case {
        std::uint64_t width, height, depth;
        TextureDesc::Type type;
    };
    // The shape alone picks the type: height and depth of 1 give i1d, depth 1 gives i2d, and a
    // larger depth gives i3d.
    const Case cases[] = {{7, 1, 1, TextureDesc::i1d}, {7, 5, 1, TextureDesc::i2d}, {3, 5, 4, TextureDesc::i3d}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<float> pixels = test::noise_pixels(c.width * c.height * c.depth, 1, 12);
        TextureInput input(env.queue, TextureDesc::rgba32float);
        ASSERT_FALSE(input.load_pixels(pixels, c.width, c.height, c.depth));
        const auto texture = input.get_texture();
        EXPECT_EQ(texture->get_type(), c.type);
        EXPECT_EQ(texture->get_width(), c.width);
        EXPECT_EQ(texture->get_height(), c.height);
        EXPECT_EQ(texture->get_depth(), c.depth);
        // Raw floats must come back unchanged and bit-equal.
        EXPECT_EQ(read_texels<float>(texture), pixels);
    }

    // The pointer and depth-less forms reach the same loader.
    const std::vector<float> pixels = test::noise_pixels(7, 5, 13);
    TextureInput input(env.queue, TextureDesc::rgba32float);
    // The void* overload carries no length, so the caller's buffer must hold 7 x 5 texels.
    ASSERT_FALSE(input.load_pixels(static_cast<const void*>(pixels.data()), 7, 5));
    EXPECT_EQ(read_texels<float>(input.get_texture()), pixels);
    ASSERT_FALSE(input.load_pixels(pixels, 7, 5));
    EXPECT_EQ(read_texels<float>(input.get_texture()), pixels);

    // Byte data for an 8-bit texture.
    std::vector<std::uint8_t> bytes(7 * 5 * 4);
    // i * 7 wraps modulo 256 in the byte, which gives 140 varied values.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    TextureInput as_8bit(env.queue, TextureDesc::rgba8uint);
    ASSERT_FALSE(as_8bit.load_pixels(bytes, 7, 5));
    EXPECT_EQ(read_texels<std::uint8_t>(as_8bit.get_texture()), bytes);
}

TEST_F(TextureInputTest, ShortOrMissingPixelDataIsRefusedBeforeAnythingIsRead) {
    TextureInput input(env.queue, TextureDesc::rgba32float);
    const std::vector<float> good = test::noise_pixels(4, 3, 14);
    ASSERT_FALSE(input.load_pixels(good, 4, 3));
    const auto held = input.get_texture();

    // Dropping a single float is the smallest shortfall that must be caught.
    const std::vector<float> one_short(good.begin(), good.end() - 1);
    // 48 floats is half of the 96 that a 4x3x2 load needs.
    const std::vector<float> flat_for_cube(4 * 3 * 4);  // a 4x3 picture, asked for 4x3x2
    // 191 bytes, one short of the 192 that 48 floats take.
    std::vector<std::uint8_t> bytes(4 * 3 * 4 * 4 - 1);  // one byte short of 4x3 floats
    struct Case {
        const char* name;
        std::function<Error()> load;
    };
    // Each case must fail with bad_buffer and leave the earlier texture in place.
    const Case cases[] = {
        {"float vector one float short", [&] { return input.load_pixels(one_short, 4, 3); }},
        {"float vector for a deeper cube", [&] { return input.load_pixels(flat_for_cube, 4, 3, 2); }},
        {"byte vector one byte short", [&] { return input.load_pixels(bytes, 4, 3); }},
        {"empty float vector", [&] { return input.load_pixels(std::vector<float>{}, 1, 1); }},
        {"null pointer", [&] { return input.load_pixels(static_cast<const void*>(nullptr), 4, 3, 1); }},
        {"size overflows", [&] { return input.load_pixels(good, 1ull << 32, 1ull << 32, 1ull << 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each lambda captures `input` by reference, so all cases act on the same input and the
        // same held texture.
        EXPECT_EQ(c.load().value(), error_codes::bad_buffer);
        EXPECT_EQ(input.get_texture(), held);
    }

    // A texture the device cannot make is 400, with the texture kept.
    EXPECT_EQ(input.load_pixels(static_cast<const void*>(good.data()), 0, 3, 1).value(), error_codes::operation_failed);
    EXPECT_EQ(input.get_texture(), held);
}

TEST_F(TextureInputTest, CubeLoadsAreNotSupportedByAPlainInput) {
    TextureInput input(env.queue, TextureDesc::rgba32float);
    // 2 x 2 x 2 texels of four floats each.
    const std::vector<float> cube(2 * 2 * 2 * 4, 0.5f);
    for (const Error& error : {input.load_unsupported(), input.load_unsupported(cube.data(), 2),
                               input.load_unsupported(cube, 2)}) {
        // All three overloads of load_unsupported give the same code and message, and none of them
        // creates a texture.
        EXPECT_EQ(error.value(), error_codes::not_supported_format);
        EXPECT_EQ(error.message(), "Not supported format");
    }
    EXPECT_FALSE(input.get_texture());
}

} // namespace
} // namespace quenatix

/*
 * Tests Rgba2Texture uploads and RgbaFromTexture downloads between RGBA float data and textures,
 * from host memory and from device buffers, in float and half precision, and through the ACES
 * conversion kernels. Input comes from frame, and results are checked either through texels, which
 * reads the image with OpenCL directly, or through DeviceBuffer, which owns a cl_mem created on
 * the shared queue's context. halved and test::decode_half give the expected values for half
 * textures, and HalfConversion checks detail::half_to_float against that decoder for every finite
 * half.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <chrono>
#include <random>
#include <thread>

#include "gpu/opencl/context.h"
#include "gpu/transfer.h"
#include "kernel_env.h"

namespace quenatix {
namespace {

// Seeded values in [-3, 5), so signs vary and runs repeat.
std::vector<float> frame(std::uint64_t w, std::uint64_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-3.0f, 5.0f);
    std::vector<float> pixels(w * h * 4);
    for (float& v : pixels) v = dist(rng);
    return pixels;
}

// The texture's texels as floats, read straight from OpenCL (no code under test involved).
std::vector<float> texels(const std::shared_ptr<TextureHolder>& texture) {
    // Counts texels as a 2D image of width x height with four channels.
    const std::size_t count = texture->get_width() * texture->get_height() * 4;
    std::vector<float> out(count);
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {texture->get_width(), texture->get_height(), 1};
    // The texture keeps its queue as const void*; the cast recovers the cl_command_queue used for
    // the blocking read.
    auto queue = static_cast<cl_command_queue>(const_cast<void*>(texture->get_command_queue()));
    // Float textures read straight into floats; half ones read 2 bytes per channel and are decoded
    // afterwards.
    if (texture->get_pixel_format() == TextureDesc::rgba32float) {
        EXPECT_EQ(clEnqueueReadImage(queue, texture->get_memory(), CL_TRUE, origin, region, 0, 0, out.data(), 0,
                                     nullptr, nullptr),
                  CL_SUCCESS);
    } else {
        std::vector<std::uint16_t> halves(count);
        EXPECT_EQ(clEnqueueReadImage(queue, texture->get_memory(), CL_TRUE, origin, region, 0, 0, halves.data(), 0,
                                     nullptr, nullptr),
                  CL_SUCCESS);
        for (std::size_t i = 0; i < count; ++i) out[i] = test::decode_half(halves[i]);
    }
    return out;
}

// The expected contents of a half texture: each float rounded to the nearest half and back.
std::vector<float> halved(const std::vector<float>& values) {
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = test::round_to_half(values[i]);
    return out;
}

class DeviceBuffer {
public:
    // Created on the context of the shared queue so that transfers on that queue can use it; with
    // data, the bytes are copied in at creation.
    DeviceBuffer(std::size_t bytes, const void* data = nullptr) {
        opencl::Context context(test::kernel_queue());
        cl_int status = CL_SUCCESS;
        mem_ = clCreateBuffer(context.get_context(), CL_MEM_READ_WRITE | (data ? CL_MEM_COPY_HOST_PTR : 0), bytes,
                              const_cast<void*>(data), &status);
        EXPECT_EQ(status, CL_SUCCESS);
        bytes_ = bytes;
    }
    // Releases the reference clCreateBuffer returned.
    ~DeviceBuffer() { clReleaseMemObject(mem_); }
    // The handle cast to float*, the form the transfer calls take for device pointers.
    float* handle() const { return reinterpret_cast<float*>(mem_); }
    std::vector<float> read() const {
        // One float per 4 bytes, read in a single blocking call.
        std::vector<float> out(bytes_ / 4);
        clEnqueueReadBuffer(test::kernel_queue(), mem_, CL_TRUE, 0, bytes_, out.data(), 0, nullptr, nullptr);
        return out;
    }
    // The buffer's current OpenCL reference count, or 0 when the query fails.
    cl_uint references() const {
        cl_uint count = 0;
        clGetMemObjectInfo(mem_, CL_MEM_REFERENCE_COUNT, sizeof(count), &count, nullptr);
        return count;
    }

private:
    cl_mem mem_ = nullptr;
    std::size_t bytes_ = 0;
};

TEST(HalfReference, RoundsToNearestEven) {
    EXPECT_EQ(test::round_to_half(1.0f), 1.0f);
    // Half has a step of 2^-10 at 1, so 1 + 2^-12, a quarter step, rounds down.
    EXPECT_EQ(test::round_to_half(1.0f + 1.0f / 4096), 1.0f);            // below half an ulp
    EXPECT_EQ(test::round_to_half(1.0f + 1.0f / 2048), 1.0f);            // tie -> even
    // 1 + 3 x 2^-11 lies halfway between mantissa 1 and mantissa 2, and the even one wins.
    EXPECT_EQ(test::round_to_half(1.0f + 3.0f / 2048), 1.0f + 2.0f / 1024);  // tie -> even
    // 0x3C00 is 1.0, 0xC000 is -2.0 and 0x0001 is the smallest subnormal.
    EXPECT_EQ(test::decode_half(0x3C00), 1.0f);
    EXPECT_EQ(test::decode_half(0xC000), -2.0f);
    EXPECT_EQ(test::decode_half(0x0001), std::ldexp(1.0f, -24));
}

TEST(HalfConversion, DecodesEveryFiniteHalf) {
    for (std::uint32_t h = 0; h < 0x10000; ++h) {
        // Exponent 31 is skipped because NaN never compares equal; those codes are checked below.
        if (((h >> 10) & 0x1F) == 0x1F) continue;
        ASSERT_EQ(detail::half_to_float(static_cast<std::uint16_t>(h)), test::decode_half(static_cast<std::uint16_t>(h)))
            << std::hex << h;
    }
    EXPECT_TRUE(std::isinf(detail::half_to_float(0x7C00)));
    EXPECT_TRUE(std::isnan(detail::half_to_float(0x7E00)));
}

TEST(Rgba2Texture, SmallHostUploadPlacesPixelsRowMajor) {
    std::vector<float> pixels(32);
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<float>(i);
    // Queue, pixels, width and height; false marks the pixels as host memory.
    Rgba2Texture upload(test::kernel_queue(), pixels.data(), 4, 2, false);
    auto texture = upload.get_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba32float);
    EXPECT_EQ(texture->get_width(), 4u);
    EXPECT_EQ(texture->get_height(), 2u);
    const auto back = texels(texture);
    // Texel (1, 1) is floats 20 to 23: row 1 starts at 4 texels x 4 channels = 16, plus 4 for x =
    // 1.
    EXPECT_EQ(std::vector<float>(back.begin() + 20, back.begin() + 24), (std::vector<float>{20, 21, 22, 23}));
    EXPECT_EQ(back, pixels);
}

TEST(Rgba2Texture, HostFramesRoundTripExactlyInFloat) {
    struct Case {
        std::uint64_t w, h;
    };
    // Single rows and columns as well as full HD.
    for (const Case& c : {Case{97, 61}, Case{1, 1}, Case{1, 13}, Case{13, 1}, Case{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const auto pixels = frame(c.w, c.h, static_cast<unsigned>(c.w * 31 + c.h));
        Rgba2Texture upload(test::kernel_queue(), pixels.data(), c.w, c.h, false);
        // Eight guard floats of -99 past the frame must survive the download.
        std::vector<float> back(pixels.size() + 8, -99.0f);
        RgbaFromTexture(test::kernel_queue(), back.data(), upload.get_texture(), false);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back.begin()));
        EXPECT_TRUE(std::all_of(back.end() - 8, back.end(), [](float v) { return v == -99.0f; }));
    }
}

TEST(Rgba2Texture, HalfPrecisionKeepsValuesWithinHalfPrecision) {
    const std::uint64_t w = 97, h = 61;
    const auto pixels = frame(w, h, 3);
    const auto expected = halved(pixels);
    // The trailing true asks for a half texture.
    Rgba2Texture upload(test::kernel_queue(), pixels.data(), w, h, false, true);
    auto texture = upload.get_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba16float);
    EXPECT_EQ(texels(texture), expected);

    // A host read of a half texture delivers floats, not the stored 2-byte channels.
    std::vector<float> host(pixels.size(), -99.0f);
    // Download with the half flag set, into host floats.
    RgbaFromTexture(test::kernel_queue(), host.data(), texture, false, true);
    EXPECT_EQ(host, expected);
    // The error stays within half's relative step of 2^-11, plus a small absolute term for values
    // near zero.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        ASSERT_LE(std::fabs(host[i] - pixels[i]), std::fabs(pixels[i]) * std::ldexp(1.0f, -11) + 1e-7f) << i;

    // The caller's flag does not matter: the texture's own format decides.
    std::vector<float> unflagged(pixels.size(), -99.0f);
    RgbaFromTexture(test::kernel_queue(), unflagged.data(), texture, false, false);
    EXPECT_EQ(unflagged, expected);
}

TEST(Rgba2Texture, DeviceBufferUploads) {
    const std::uint64_t w = 33, h = 9;
    const auto pixels = frame(w, h, 8);
    // 33 x 9 texels of four floats, copied into a device buffer at creation.
    DeviceBuffer buffer(pixels.size() * 4, pixels.data());

    // Float: a device copy.
    Rgba2Texture copy(test::kernel_queue(), buffer.handle(), w, h, true);
    EXPECT_EQ(copy.get_texture()->get_pixel_format(), TextureDesc::rgba32float);
    EXPECT_EQ(texels(copy.get_texture()), pixels);

    // Half: the kernel converts from the caller's buffer, which is wrapped, not taken over.
    Rgba2Texture half(test::kernel_queue(), buffer.handle(), w, h, true, true);
    EXPECT_EQ(half.get_texture()->get_pixel_format(), TextureDesc::rgba16float);
    EXPECT_EQ(texels(half.get_texture()), halved(pixels));
    // Finishing the queue completes every command before references are counted.
    clFinish(test::kernel_queue());
    // PoCL drops the references of finished commands on its own thread: give it a moment.
    for (int i = 0; i < 200 && buffer.references() != 1u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A count of 1 shows the half upload kept no reference of its own on the caller's buffer.
    EXPECT_EQ(buffer.references(), 1u);
}

TEST(Rgba2Texture, NullBufferUploadsNothing) {
    // A null pointer gives no texture at all.
    Rgba2Texture upload(test::kernel_queue(), nullptr, 8, 8, false);
    EXPECT_FALSE(upload.get_texture());

    const auto pixels = frame(5, 3, 1);
    upload.set(pixels.data(), 5, 3, false);
    auto first = upload.get_texture();
    ASSERT_TRUE(first);
    // A null set keeps the previous texture in place.
    upload.set(nullptr, 9, 9, false);
    EXPECT_EQ(upload.get_texture(), first);

    const auto other = frame(4, 4, 2);
    // New data replaces the texture, and the replacement holds the new pixels.
    upload.set(other.data(), 4, 4, false);
    EXPECT_NE(upload.get_texture(), first);
    EXPECT_EQ(texels(upload.get_texture()), other);
}

TEST(RgbaFromTexture, DeviceDownloads) {
    const std::uint64_t w = 29, h = 7;
    const auto pixels = frame(w, h, 4);
    Rgba2Texture full(test::kernel_queue(), pixels.data(), w, h, false);
    Rgba2Texture half(test::kernel_queue(), pixels.data(), w, h, false, true);

    struct Case {
        const char* name;
        std::shared_ptr<TextureHolder> texture;
        bool half_flag;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"float texture, device copy", full.get_texture(), false, pixels},
        {"float texture through the kernel", full.get_texture(), true, pixels},
        {"half texture through the kernel", half.get_texture(), true, halved(pixels)},
        // A half texture is converted even when the caller's flag says float.
        {"half texture, flag off", half.get_texture(), false, halved(pixels)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBuffer target(pixels.size() * 4);
        // true marks target as a device buffer; half_flag chooses whether the kernel path is asked
        // for.
        RgbaFromTexture(test::kernel_queue(), target.handle(), c.texture, true, c.half_flag);
        EXPECT_EQ(target.read(), c.expected);
    }
}

TEST(RgbaFromTexture, FailedTransfersThrow) {
    const auto pixels = frame(6, 6, 5);
    Rgba2Texture upload(test::kernel_queue(), pixels.data(), 6, 6, false);
    // A null target throws on both the host and the device path.
    EXPECT_THROW(RgbaFromTexture(test::kernel_queue(), nullptr, upload.get_texture(), false), std::runtime_error);
    EXPECT_THROW(RgbaFromTexture(test::kernel_queue(), nullptr, upload.get_texture(), true), std::runtime_error);
    std::vector<float> host(pixels.size());
    // A null texture throws.
    EXPECT_THROW(RgbaFromTexture(test::kernel_queue(), host.data(), nullptr, false), std::runtime_error);
}

TEST(Rgba2Texture, NullQueueIsRefused) {
    const float pixel[4] = {1, 2, 3, 4};
    try {
        // A null queue is refused before anything is uploaded.
        Rgba2Texture upload(nullptr, pixel, 1, 1, false);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get OpenCL the device");
    }
}

// ACES AP0 to ACEScct from the published AP0 -> AP1 matrix and the ACEScct curve.
float acescct_reference(const float* ap0, int channel) {
    // Row c gives linear AP1 channel c as a weighted sum of the three AP0 channels.
    static const double m[3][3] = {{1.4514393161, -0.2365107469, -0.2149285693},
                                   {-0.0765537734, 1.1762296998, -0.0996759264},
                                   {0.0083161484, -0.0060324498, 0.9977163014}};
    const double lin = m[channel][0] * ap0[0] + m[channel][1] * ap0[1] + m[channel][2] * ap0[2];
    // Below 0.0078125 the curve is a straight toe; above it log2 is scaled, so lin = 1 gives 9.72
    // / 17.52, about 0.5548.
    return static_cast<float>(lin <= 0.0078125 ? 10.5402377416545 * lin + 0.0729055341958355
                                               : (std::log2(lin) + 9.72) / 17.52);
}

TEST(Rgba2Texture, AcesVariantsEncodeAp0AsAcescctAndBack) {
    const std::uint64_t w = 11, h = 5;
    std::vector<float> pixels(w * h * 4);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(0.0f, 4.0f);
    // Alpha is 0.5 for every texel and colours fall in [0, 4).
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % 4 == 3 ? 0.5f : dist(rng);
    pixels[0] = pixels[1] = pixels[2] = 0.0f;  // black takes the linear toe

    // The kernel name chooses the conversion run during the host upload.
    Rgba2Texture upload(test::kernel_queue(), pixels.data(), w, h, false, false, "kernel_buffer_to_texture_ap0_acescct");
    const auto encoded = texels(upload.get_texture());
    for (std::size_t p = 0; p < w * h; ++p) {
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(encoded[p * 4 + c], acescct_reference(&pixels[p * 4], c), 2e-4f) << "pixel " << p;
        // Alpha passes through the encoding unchanged.
        ASSERT_EQ(encoded[p * 4 + 3], 0.5f);
    }

    DeviceBuffer back(pixels.size() * 4);
    // The matching decoding kernel writes into a device buffer.
    RgbaFromTexture(test::kernel_queue(), back.handle(), upload.get_texture(), true, false,
                    "kernel_texture_to_buffer_acescct_ap0");
    const auto decoded = back.read();
    // The tolerance grows with the value, 1e-3 x (1 + v): 0.002 at 1 and 0.005 at 4.
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_NEAR(decoded[i], pixels[i], 1e-3f * (1.0f + pixels[i])) << i;
}

} // namespace
} // namespace quenatix

// The kernels of the built-in text that no host class binds: their names and arguments as the
// program reports them, and each one's result against a CPU computation.
#include <gtest/gtest.h>

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gpu/function.h"
#include "gpu/math/vector.h"
#include "gpu/memory.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// --- names and arguments ------------------------------------------------------------------------------

TEST(LibraryKernels, EveryKernelIsInTheBuiltInTextWithItsArguments) {
    using test::by_value;
    using test::global_buffer;
    using test::read_only;
    using test::write_only;
    // Each entry pairs a kernel name with its arguments in order. An argument is a global buffer
    // or a by-value scalar with a name and type, or an image that is read-only or write-only (a 2D
    // image unless a type such as image1d_t is given). The check below compares this table against
    // the kernels the built program reports.
    const std::vector<test::KernelSignature> table = {
        {"box_blur_horizontal_kernel",
         {global_buffer("scl", "float*"), global_buffer("tcl", "float*"), by_value("w", "int"), by_value("h", "int"),
          by_value("r", "int")}},
        {"box_blur_vertical_kernel",
         {global_buffer("scl", "float*"), global_buffer("tcl", "float*"), by_value("w", "int"), by_value("h", "int"),
          by_value("r", "int")}},
        {"kernel_grid", {by_value("levels", "int"), write_only("destination")}},
        {"kernel_gauss", {read_only("source"), write_only("destination"), by_value("direction", "float2")}},
        {"kernel_lanczos", {read_only("source"), write_only("destination"), by_value("direction", "float2")}},
        {"kernel_gamma",
         {read_only("source"), write_only("destination"), by_value("params", "QNTX_GammaParameters"),
          by_value("direction", "QNTX_TransformDirection"), by_value("impact", "float")}},
        {"swap_channels_kernel",
         {global_buffer("scl", "float*"), global_buffer("tcl", "float*"), by_value("w", "int"), by_value("h", "int")}},
        {"kernel_resample1DLut_to_1DLut",
         {read_only("DLutIdentity", "image1d_t"), write_only("DLutOut", "image1d_t"), read_only("DLut", "image1d_t")}},
        {"kernel_copy_3DLut",
         {read_only("d3DLut", "image3d_t"), global_buffer("buffer", "float*"), by_value("channels", "uint")}},
        {"kernel_bgr8_to_texture",
         {global_buffer("p_Input", "uchar*"), by_value("scale", "float"), write_only("destination")}},
        {"kernel_histogram_image",
         {read_only("img"), by_value("luma_type", "int"), global_buffer("partial_histogram", "uint*"),
          by_value("num_groups", "int")}},
        {"kernel_sum_partial_histogram_image",
         {global_buffer("partial_histogram", "uint*"), by_value("num_groups", "int"),
          global_buffer("histogram", "uint*")}},
    };
    // The program is built from the built-in text with an empty extra source, so every kernel
    // found here comes from the library itself.
    const cl_program program = test::build_with_library(test::shared_env(), "");
    // Each difference in name, argument count, qualifier or type comes back as its own message, so
    // one run lists every mismatch instead of stopping at the first.
    for (const std::string& mismatch : test::kernel_signature_mismatches(program, table)) ADD_FAILURE() << mismatch;
}

// --- running them --------------------------------------------------------------------------------------

const void* queue() { return test::shared_env().queue; }

// Allocates a device buffer of the given byte size on the shared queue, filled from data.
std::shared_ptr<MemoryHolder> device_copy(const void* data, std::size_t bytes) {
    return MemoryHolder::Make(queue(), data, bytes);
}

template <typename T>
std::vector<T> read_back(const std::shared_ptr<MemoryHolder>& memory) {
    // The element count is the buffer's byte length divided by sizeof(T); any trailing bytes that
    // do not fill a whole T are not read.
    std::vector<T> values(memory->get_length() / sizeof(T));
    const Error error = memory->get_contents(values.data(), values.size() * sizeof(T));
    // A failed read throws, which fails the calling test instead of comparing an uninitialised
    // vector.
    if (error) throw std::runtime_error(error.message());
    return values;
}

// A fixed seed makes every run draw the same values. The range reaches past [0, 1] so the kernels
// are not tested only on ordinary colour values.
std::vector<float> random_floats(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 2.0f);
    std::vector<float> v(count);
    for (float& f : v) f = value(random);
    return v;
}

// The box average with the line's end values standing for the values beyond its ends.
std::vector<float> box_reference(const std::vector<float>& in, int w, int h, int r, bool horizontal) {
    // Indices are clamped into the line, so a window at x = 0 with r = 1 averages in[0], in[0] and
    // in[1]. The sum is kept in double and divided by 2r + 1; r = 0 gives a plain copy.
    std::vector<float> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int j = -r; j <= r; ++j) {
                const int sx = horizontal ? std::clamp(x + j, 0, w - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + j, 0, h - 1);
                sum += in[static_cast<std::size_t>(sy) * w + sx];
            }
            out[static_cast<std::size_t>(y) * w + x] = static_cast<float>(sum / (2 * r + 1));
        }
    return out;
}

// 37 × 23 floats is one channel per element, and the row and column kernels each see the same
// buffer laid out row by row.
TEST(LibraryKernels, BoxBlursAverageTheWindowAlongRowsAndColumns) {
    constexpr int w = 37, h = 23;
    const std::vector<float> in = random_floats(w * h, 3);
    // Radius 0 copies; radius 15 is longer than a column, whose ends then stand in for the rest.
    for (int r : {0, 1, 4, 15})
        for (bool horizontal : {true, false}) {
            SCOPED_TRACE("radius " + std::to_string(r) + (horizontal ? " rows" : " columns"));
            auto source = device_copy(in.data(), in.size() * sizeof(float));
            // The target starts at -9 everywhere, so any element the kernel fails to write shows
            // up as a mismatch.
            auto target = device_copy(std::vector<float>(in.size(), -9.0f).data(), in.size() * sizeof(float));
            Function blur(queue(), horizontal ? "box_blur_horizontal_kernel" : "box_blur_vertical_kernel", true);
            blur.execute([&](CommandEncoder& encoder) {
                encoder.set_memory(source, 0);
                encoder.set_memory(target, 1);
                encoder.set_int(std::int32_t{w}, 2);
                encoder.set_int(std::int32_t{h}, 3);
                encoder.set_int(std::int32_t{r}, 4);
                // The row kernel is launched with one work item per row (1 × h), and the column
                // kernel with one work item per column (w × 1). Each item then walks its whole
                // line.
                return horizontal ? CommandEncoder::Size{1, h, 1} : CommandEncoder::Size{w, 1, 1};
            });
            const auto out = read_back<float>(target);
            const auto expected = box_reference(in, w, h, r, horizontal);
            // The tolerance absorbs float accumulation on the device against the double reference.
            for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], expected[i], 2e-5f) << i;
        }
}

// The buffers hold w × h floats, one per texel, and the launch is one item per texel.
TEST(LibraryKernels, SwapChannelsCopiesTheBufferUnchanged) {
    constexpr int w = 19, h = 11;
    const std::vector<float> in = random_floats(w * h, 4);
    auto source = device_copy(in.data(), in.size() * sizeof(float));
    // The target has 8 extra floats set to -9; they must survive, which shows the kernel writes no
    // further than w × h elements.
    auto target = device_copy(std::vector<float>(in.size() + 8, -9.0f).data(), (in.size() + 8) * sizeof(float));
    Function copy(queue(), "swap_channels_kernel", true);
    copy.execute([&](CommandEncoder& encoder) {
        encoder.set_memory(source, 0);
        encoder.set_memory(target, 1);
        encoder.set_int(std::int32_t{w}, 2);
        encoder.set_int(std::int32_t{h}, 3);
        return CommandEncoder::Size{w, h, 1};
    });
    auto out = read_back<float>(target);
    // Exact equality: the kernel must move each float unchanged to the same index.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + in.size()), in);
    EXPECT_EQ(std::vector<float>(out.begin() + in.size(), out.end()), std::vector<float>(8, -9.0f));  // nothing beyond
}

TEST(LibraryKernels, Bgr8BytesBecomeRgbaTexels) {
    constexpr int w = 13, h = 7;
    // Three bytes per texel, stored B, G, R, with no padding between rows.
    std::vector<std::uint8_t> bytes(w * h * 3);
    std::mt19937 random(5);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xff);
    // Texel (0, 0) gets fixed bytes, so the expected values are known exactly. R = 255 gives 1.0,
    // G = 128 gives 128/255 ≈ 0.50196, and B = 0 gives 0.
    bytes[0] = 0;  // B, G, R of texel (0, 0)
    bytes[1] = 128;
    bytes[2] = 255;
    auto input = device_copy(bytes.data(), bytes.size());
    auto destination = test::upload(Picture(w, h, Rgba{-1, -1, -1, -1}));
    Function upload(queue(), "kernel_bgr8_to_texture", true);
    upload.execute([&](CommandEncoder& encoder) {
        encoder.set_memory(input, 0);
        // The kernel multiplies each byte by this scale, which turns 0–255 into 0–1.
        encoder.set_float(1.0f / 255.0f, 1);
        encoder.set_texture(destination, 2);
        return texture_size(destination);
    });
    const Picture out = test::download(destination);
    EXPECT_NEAR(out.at(0, 0)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out.at(0, 0)[1], 0.50196f, 1e-5f);
    EXPECT_NEAR(out.at(0, 0)[2], 0.0f, 1e-6f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* b = &bytes[(static_cast<std::size_t>(y) * w + x) * 3];
            const Rgba c = out.at(x, y);
            // Red comes from the third byte and blue from the first, so the byte order is reversed
            // into the texel. Alpha is always written as exactly 1.
            ASSERT_NEAR(c[0], b[2] / 255.0f, 1e-6f);
            ASSERT_NEAR(c[1], b[1] / 255.0f, 1e-6f);
            ASSERT_NEAR(c[2], b[0] / 255.0f, 1e-6f);
            ASSERT_EQ(c[3], 1.0f);
        }
}

TEST(LibraryKernels, GridIsATwelveByTwelveCheckerboard) {
    constexpr int w = 97, h = 61;
    auto destination = test::upload(Picture(w, h, Rgba{-1, -1, -1, -1}));
    Function grid(queue(), "kernel_grid", true);
    grid.execute([&](CommandEncoder& encoder) {
        // The levels argument is 7, yet the expected pattern below is worked out only from 12 × u
        // and 12 × v.
        encoder.set_int(std::int32_t{7}, 0);
        encoder.set_texture(destination, 1);
        return texture_size(destination);
    });
    const Picture out = test::download(destination);
    int odd = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // u and v run from 0 at the first texel to 1 at the last. At the last column floor(12
            // × 1) = 12, so the final column and row form a thin extra cell.
            const float u = static_cast<float>(x) / (w - 1), v = static_cast<float>(y) / (h - 1);
            const bool is_odd = (static_cast<int>(std::floor(12 * u)) + static_cast<int>(std::floor(12 * v))) % 2 == 1;
            odd += is_odd;
            // Odd cells carry the normalised coordinates in red and green with blue and alpha at
            // 1. Even cells are opaque black. For example, (x, y) = (9, 0) has u = 0.09375,
            // floor(1.125) = 1, so it is odd.
            const Rgba expected = is_odd ? Rgba{u, v, 1, 1} : Rgba{0, 0, 0, 1};
            const Rgba c = out.at(x, y);
            for (int i = 0; i < 4; ++i) ASSERT_NEAR(c[i], expected[i], 1e-6f) << x << "," << y;
        }
    // Requiring more than a third of the texels to be odd shows the pattern really alternates and
    // is not all black.
    EXPECT_GT(odd, w * h / 3);
}

// Three or nine taps at normalised coordinates along a direction, as the short filters read them.
Picture short_filter_reference(const Picture& source, int dw, int dh, float dx, float dy, bool lanczos) {
    // The centre weight plus twice the other weights comes to about 1 for both sets: 0.294 + 2 ×
    // 0.353, and 0.380 + 2 × 0.310.
    const std::vector<float> weights = lanczos ? std::vector<float>{0.38026f, 0.27667f, 0.08074f, -0.02612f, -0.02143f}
                                               : std::vector<float>{0.29411764705882354f, 0.35294117647058826f};
    Picture out(dw, dh, Rgba{0, 0, 0, 0});
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // Destination texels map corner to corner onto the source in normalised coordinates,
            // so a destination of another size samples the source bilinearly.
            const float u = static_cast<float>(x) / (dw - 1), v = static_cast<float>(y) / (dh - 1);
            Rgba sum = test::linear_normalized(source, u, v);
            for (float& c : sum) c *= weights[0];
            for (std::size_t k = 1; k < weights.size(); ++k) {
                // The Gauss filter takes one pair of taps 1.333 texels from the centre (three taps
                // in all). The Lanczos filter takes pairs at 1, 2, 3 and 4 texels (nine taps).
                const float step = lanczos ? static_cast<float>(k) : 1.3333333333333333f;
                // The offset is in source texels along the direction, turned into normalised units
                // by dividing by the source's size.
                const float ou = step * dx / source.width, ov = step * dy / source.height;
                const Rgba a = test::linear_normalized(source, u + ou, v + ov);
                const Rgba b = test::linear_normalized(source, u - ou, v - ov);
                for (int i = 0; i < 4; ++i) sum[i] += weights[k] * (a[i] + b[i]);
            }
            out.set(x, y, sum);
        }
    return out;
}

TEST(LibraryKernels, GaussAndLanczosTapsAlongTheirDirection) {
    const Picture source = test::noise(97, 61, 6);
    auto input = test::upload(source);
    struct Case {
        int dw, dh;
        float dx, dy;
    };
    for (const char* name : {"kernel_gauss", "kernel_lanczos"})
        for (const Case c : {Case{97, 61, 1, 0}, Case{97, 61, 0, 1}, Case{53, 71, 2.0f, 0.5f}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.dw) + "x" + std::to_string(c.dh));
            auto destination = test::upload(Picture(c.dw, c.dh, Rgba{-1, -1, -1, -1}));
            Function filter(queue(), name, true);
            filter.execute([&](CommandEncoder& encoder) {
                encoder.set_texture(input, 0);
                encoder.set_texture(destination, 1);
                encoder.set_float_vector(math::float2(c.dx, c.dy), 2);
                return texture_size(destination);
            });
            const Picture expected = short_filter_reference(source, c.dw, c.dh, c.dx, c.dy,
                                                            std::string(name) == "kernel_lanczos");
            const auto d = test::max_difference(test::download(destination), expected);
            EXPECT_LE(d.value, 1e-4f) << "at float " << d.index;
        }
}

// Sent as raw bytes with set_bytes, so the field order and the 4-byte sizes are what the kernel
// reads.
struct GammaParameters {  // the kernel's record: seven 4-byte fields
    std::uint32_t enabled;
    float base, lin_side_break, lin_side_coeff, lin_side_offset, lin_side_slope, gamma_side_break;
};
static_assert(sizeof(GammaParameters) == 28);

TEST(LibraryKernels, GammaConvertsTheColourByDirectionAndImpactAndKeepsAlpha) {
    const GammaParameters rec709{1u, 0.45f, 0.018f, 4.5f, 0.099f, 1.099f, 0.081f};
    // Below lin_side_break the curve is linear: for example 0.01 × 4.5 = 0.045. Above it, the
    // curve is slope × x^base − offset.
    auto forward = [&](float x) {
        return x < rec709.lin_side_break ? x * rec709.lin_side_coeff
                                         : rec709.lin_side_slope * std::pow(x, rec709.base) - rec709.lin_side_offset;
    };
    // Undoes forward. Below gamma_side_break it divides by the linear coefficient, otherwise it
    // raises (x + offset) / slope to 1 / base.
    auto inverse = [&](float x) {
        return x < rec709.gamma_side_break ? x / rec709.lin_side_coeff
                                           : std::pow((x + rec709.lin_side_offset) / rec709.lin_side_slope,
                                                      1.0f / rec709.base);
    };
    const Picture source = test::noise(41, 29, 7);
    auto input = test::upload(source);
    // Direction 0 expects forward, 1 expects inverse, and 2 expects no change to the colour.
    for (int direction : {0, 1, 2})
        for (float impact : {0.0f, 0.4f, 1.0f})
            for (int dw : {41, 60}) {  // 60 x 43: the source is sampled bilinearly
                SCOPED_TRACE("direction " + std::to_string(direction) + " impact " + std::to_string(impact) +
                             " width " + std::to_string(dw));
                const int dh = dw == 41 ? 29 : 43;
                auto destination = test::upload(Picture(dw, dh, Rgba{-1, -1, -1, -1}));
                Function gamma(queue(), "kernel_gamma", true);
                gamma.execute([&](CommandEncoder& encoder) {
                    encoder.set_texture(input, 0);
                    encoder.set_texture(destination, 1);
                    encoder.set_bytes(&rec709, sizeof rec709, 2);
                    encoder.set_int(std::int32_t{direction}, 3);
                    encoder.set_float(impact, 4);
                    return texture_size(destination);
                });
                const Picture out = test::download(destination);
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x) {
                        // The expected input is the source sampled at the destination texel. At 41
                        // × 29 that is the source texel itself.
                        const Rgba c = test::sampled(source, dw, dh, x, y);
                        const Rgba o = out.at(x, y);
                        for (int i = 0; i < 3; ++i) {
                            const float t = direction == 0 ? forward(c[i]) : direction == 1 ? inverse(c[i]) : c[i];
                            // Impact blends linearly from the input to the converted value. With
                            // impact 0 the output equals the input; with 0.4, an input of 0.5
                            // converted to 0.7 gives 0.58.
                            ASSERT_NEAR(o[i], c[i] + (t - c[i]) * impact, 2e-5f) << x << "," << y;
                        }
                        // Alpha must come through unconverted for every direction and impact.
                        ASSERT_NEAR(o[3], c[3], 2e-5f);
                    }
            }
}

// --- histogram ---

std::vector<std::uint32_t> histogram_reference(const Picture& p, int luma_type) {
    // There are four channels of 257 bins each: red at 0, green at 257, blue at 514 and luma at
    // 771.
    std::vector<std::uint32_t> bins(4 * 257, 0);
    // Values are clamped to [0, 1], then bin = ceil(v × 256). So 0 goes to bin 0, 0.5 to bin 128,
    // 0.501 to bin 129, and 1.0 to the last bin, 256.
    auto bin = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, 0.0f, 1.0f) * 256.0f)); };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgba c = p.at(x, y);
            float luma = 0.0f;
            if (luma_type == 0) luma = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
            if (luma_type == 1) luma = 0.2125f * c[0] + 0.7154f * c[1] + 0.0721f * c[2];
            // Any other luma_type, such as 9 below, leaves luma at 0, so every texel is counted in
            // the first luma bin.
            if (luma_type == 2) luma = 0.3333f * (c[0] + c[1] + c[2]);
            ++bins[bin(c[0])];
            ++bins[257 + bin(c[1])];
            ++bins[514 + bin(c[2])];
            ++bins[771 + bin(luma)];
        }
    return bins;
}

TEST(LibraryKernels, HistogramCountsEveryTexelOnceAcrossPartialGroups) {
    // 97 x 61 leaves partly filled work groups at the right and bottom edges; their items outside
    // the picture still meet the group's barriers. Values below 0 and above 1 land in the end bins.
    Picture picture = test::noise(97, 61, 8, -0.2f, 1.2f);
    picture.set(0, 0, {0.0f, 1.0f, -5.0f, 1.0f});
    auto image = test::upload(picture);
    for (int luma_type : {0, 1, 2, 9}) {
        SCOPED_TRACE("luma type " + std::to_string(luma_type));
        Function partial(queue(), "kernel_histogram_image", true);
        // The group count comes from the kernel's own launch shape for the image: grid divided by
        // block in each dimension. The partial buffer then holds one 1028-bin histogram per group.
        const ComputeSize shape = partial.ask_compute_size(texture_size(image));
        const std::uint64_t groups =
            (shape.grid.width / shape.block.width) * (shape.grid.height / shape.block.height);
        ASSERT_GT(groups, 1u);
        // Each group's slice starts at 77. A kernel that skipped any bin or any group's slice
        // would leave a stray 77 in the sum.
        auto partials = device_copy(std::vector<std::uint32_t>(groups * 1028, 77u).data(), groups * 1028 * 4);
        partial.execute([&](CommandEncoder& encoder) {
            encoder.set_texture(image, 0);
            encoder.set_int(std::int32_t{luma_type}, 1);
            encoder.set_memory(partials, 2);
            encoder.set_int(std::int32_t{-1}, 3);  // not read
            return texture_size(image);
        });

        // The histogram has four guard words after its 1028 bins, and they must still read 77
        // afterwards.
        auto histogram = device_copy(std::vector<std::uint32_t>(1028 + 4, 77u).data(), (1028 + 4) * 4);
        Function sum(queue(), "kernel_sum_partial_histogram_image", true);
        sum.execute([&](CommandEncoder& encoder) {
            encoder.set_memory(partials, 0);
            encoder.set_int(static_cast<std::int32_t>(groups), 1);
            encoder.set_memory(histogram, 2);
            // There are 1028 work items, as many as the summed histogram's bins.
            return CommandEncoder::Size{1028, 1, 1};
        });
        const auto out = read_back<std::uint32_t>(histogram);
        const auto expected = histogram_reference(picture, luma_type);
        // The counts must match exactly. Integer bins leave no room for rounding.
        EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + 1028), expected);
        EXPECT_EQ(std::vector<std::uint32_t>(out.begin() + 1028, out.end()), std::vector<std::uint32_t>(4, 77u));
    }
    const auto reference = histogram_reference(picture, 0);
    // Index 256 + 257 is green's last bin, and index 514 is blue's first bin, which is where the
    // fixed texel (0, 0) was counted.
    EXPECT_GE(reference[256 + 257], 1u);  // green 1.0 of texel (0, 0) in the last bin
    EXPECT_GE(reference[514], 1u);        // blue -5 in the first
}

} // namespace
} // namespace quenatix

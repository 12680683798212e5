// Colour lookup tables: identities, inputs and conversions, checked against CPU lookups of the same
// tables.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "gpu/clut.h"
#include "gpu/memory.h"
#include "gpu_core/cl_env.h"

namespace quenatix {
namespace {

using test::ClEnv;
using RGB = std::array<float, 3>;

// Reads a texture back as floats, four per texel, as the comparisons below index them.
std::vector<float> read_floats(const std::shared_ptr<TextureHolder>& texture) { return test::read_picture(texture); }

// A table handed over as it is, for kinds that no input class makes (1D, HALD).
class HeldLut : public CLut {
public:
    // Keeps the texture, size and type exactly as given, without checking them, so tests can also
    // hand over inconsistent tables.
    HeldLut(std::shared_ptr<TextureHolder> texture, std::uint64_t size, Type type)
        : texture_(std::move(texture)), size_(size), type_(type) {}
    std::shared_ptr<TextureHolder> get_texture() override { return texture_; }
    std::shared_ptr<TextureHolder> get_texture() const override { return texture_; }
    std::uint64_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return type_; }

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t size_;
    Type type_;
};

// The texture kind follows from the extents: any depth above 1 makes it 3D, otherwise any height
// above 1 makes it 2D, otherwise 1D. texels holds four floats per texel.
std::shared_ptr<TextureHolder> float_texture(const ClEnv& env, std::uint64_t w, std::uint64_t h, std::uint64_t d,
                                             const std::vector<float>& texels) {
    TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.depth = d;
    desc.type = d > 1 ? TextureDesc::i3d : (h > 1 ? TextureDesc::i2d : TextureDesc::i1d);
    return TextureHolder::Make(env.queue, desc, texels.data());
}

// --- CPU reference lookups ------------------------------------------------------------------------

// A cube of n entries an axis, red fastest; entry i stands for i / (n - 1).
struct Cube {
    int n = 0;
    std::vector<RGB> entries;
    // The index puts red fastest. With n = 4, entry (r, g, b) = (1, 2, 3) is (3 * 4 + 2) * 4 + 1 =
    // 57.
    const RGB& at(int r, int g, int b) const { return entries[(static_cast<std::size_t>(b) * n + g) * n + r]; }
};

// Keeps the first three of every four floats, in texture order. This is correct only when the 3D
// texture stores red fastest.
Cube cube_from_3d(const std::vector<float>& texels, int n) {
    Cube cube{n, {}};
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) * n * n; ++i)
        cube.entries.push_back({texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2]});
    return cube;
}

// Square image of clevel^3 texels a side: blue entry b is tile (b mod clevel, b div clevel).
Cube cube_from_square(const std::vector<float>& texels, int clevel) {
    // A side of s = clevel^3 texels holds n = clevel^2 tiles of n x n texels. With clevel 3: n = 9
    // and s = 27, and blue entry 5 is the tile at column 2, row 1, so red r and green g sit at x =
    // 18 + r, y = 9 + g.
    const int n = clevel * clevel, s = n * clevel;
    Cube cube{n, std::vector<RGB>(static_cast<std::size_t>(n) * n * n)};
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const int x = (b % clevel) * n + r, y = (b / clevel) * n + g;
                const float* t = &texels[(static_cast<std::size_t>(y) * s + x) * 4];
                cube.entries[(static_cast<std::size_t>(b) * n + g) * n + r] = {t[0], t[1], t[2]};
            }
    return cube;
}

// Clamps c to [0, 1] and scales it to the lattice. With n = 5 and c = 0.6: p = 2.4, so i0 = 2, i1
// = 3, f = 0.4. At c = 1, p = 4 and both indices are 4, with f = 0, so the lookup never reads past
// the last entry.
void split(float c, int n, int& i0, int& i1, float& f) {
    const float p = std::clamp(c, 0.0f, 1.0f) * static_cast<float>(n - 1);
    i0 = std::min(static_cast<int>(std::floor(p)), n - 1);
    i1 = std::min(i0 + 1, n - 1);
    f = p - static_cast<float>(i0);
}

// Interpolates along red first, then green, then blue, in each of the three output channels.
RGB trilinear(const Cube& cube, const RGB& c) {
    int r0, r1, g0, g1, b0, b1;
    float fr, fg, fb;
    split(c[0], cube.n, r0, r1, fr);
    split(c[1], cube.n, g0, g1, fg);
    split(c[2], cube.n, b0, b1, fb);
    RGB out{};
    for (int k = 0; k < 3; ++k) {
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        const float c00 = lerp(cube.at(r0, g0, b0)[k], cube.at(r1, g0, b0)[k], fr);
        const float c10 = lerp(cube.at(r0, g1, b0)[k], cube.at(r1, g1, b0)[k], fr);
        const float c01 = lerp(cube.at(r0, g0, b1)[k], cube.at(r1, g0, b1)[k], fr);
        const float c11 = lerp(cube.at(r0, g1, b1)[k], cube.at(r1, g1, b1)[k], fr);
        out[k] = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
    }
    return out;
}

// Per channel: red of the table at c.r, green at c.g, blue at c.b.
RGB linear_1d(const std::vector<float>& texels, int n, const RGB& c) {
    RGB out{};
    for (int k = 0; k < 3; ++k) {
        int i0, i1;
        float f;
        split(c[k], n, i0, i1, f);
        out[k] = texels[i0 * 4 + k] + (texels[i1 * 4 + k] - texels[i0 * 4 + k]) * f;
    }
    return out;
}

// The identity colours of a target table, texel by texel.
std::vector<RGB> identity_colours(CLut::Type type, int lut_size) {
    std::vector<RGB> colours;
    if (type == CLut::lut_1d) {
        for (int i = 0; i < lut_size; ++i) {
            const float v = static_cast<float>(i) / static_cast<float>(lut_size - 1);
            colours.push_back({v, v, v});
        }
    } else if (type == CLut::lut_2d) {
        const int clevel = static_cast<int>(std::sqrt(static_cast<float>(lut_size)));
        const int q = clevel * clevel, s = q * clevel;
        const float den = static_cast<float>(q - 1);
        // Red is x within its tile, green is y within its tile, and blue is the tile number,
        // counted row by row across the tiles. With lut_size 64 (clevel 8, side 512), texel (511,
        // 511) gives red 63/63, green 63/63 and blue (7 + 8 * 7)/63, so all three are 1.
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x)
                colours.push_back({static_cast<float>(x % q) / den, static_cast<float>(y % q) / den,
                                   static_cast<float>(x / q + clevel * (y / q)) / den});
    } else {
        // The 3D lattice stores red fastest, then green, then blue, the same order as Cube::at.
        const float den = static_cast<float>(lut_size - 1);
        for (int z = 0; z < lut_size; ++z)
            for (int y = 0; y < lut_size; ++y)
                for (int x = 0; x < lut_size; ++x)
                    colours.push_back({static_cast<float>(x) / den, static_cast<float>(y) / den,
                                       static_cast<float>(z) / den});
    }
    return colours;
}

// A square identity image as a colour grader would save it.
std::vector<float> square_identity(int clevel) {
    // Each identity colour gets an alpha of 1, as four floats per texel.
    const auto colours = identity_colours(CLut::lut_2d, clevel * clevel);
    std::vector<float> texels;
    for (const RGB& c : colours) texels.insert(texels.end(), {c[0], c[1], c[2], 1.0f});
    return texels;
}

void expect_table(const std::shared_ptr<TextureHolder>& texture, const std::vector<RGB>& expected, float tolerance) {
    ASSERT_TRUE(texture);
    const auto texels = read_floats(texture);
    // The texel count must match exactly before any value is compared.
    ASSERT_EQ(texels.size(), expected.size() * 4);
    int mismatches = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Only the first five mismatches are reported, to keep the log short. Every table must
        // carry an alpha of exactly 1.
        for (int k = 0; k < 3; ++k)
            if (std::abs(texels[i * 4 + k] - expected[i][k]) > tolerance && ++mismatches <= 5)
                ADD_FAILURE() << "texel " << i << " channel " << k << ": " << texels[i * 4 + k]
                              << " != " << expected[i][k];
        if (texels[i * 4 + 3] != 1.0f && ++mismatches <= 5) ADD_FAILURE() << "texel " << i << " alpha " << texels[i * 4 + 3];
    }
}

class CLutTest : public ::testing::Test {
protected:
    // Each test gets its own environment from make_cl_env.
    ClEnv env = test::make_cl_env();
};

// --- identities -----------------------------------------------------------------------------------

TEST_F(CLutTest, IdentitiesHoldTheirColoursInTheLayoutOfTheirKind) {
    CLut1DIdentity one(env.queue, 16, true);
    EXPECT_EQ(one.get_texture()->get_type(), TextureDesc::i1d);
    EXPECT_EQ(one.get_texture()->get_width(), 16u);
    EXPECT_EQ(one.get_lut_type(), CLut::lut_1d);
    expect_table(one.get_texture(), identity_colours(CLut::lut_1d, 16), 1e-6f);

    // Every entry of a tile axis, the last one included, reaches 1.
    CLut2DIdentity square(env.queue, 64, true);
    EXPECT_EQ(square.get_clevel(), 8u);
    EXPECT_EQ(square.get_texture()->get_width(), 512u);
    EXPECT_EQ(square.get_texture()->get_height(), 512u);
    EXPECT_EQ(square.get_lut_size(), 64u);
    expect_table(square.get_texture(), identity_colours(CLut::lut_2d, 64), 1e-6f);
    const auto texels = read_floats(square.get_texture());
    EXPECT_EQ(texels[(511 * 512 + 511) * 4 + 0], 1.0f);
    EXPECT_EQ(texels[(511 * 512 + 511) * 4 + 2], 1.0f);

    // The reported size stays 33, but the content is the 25-entry lattice of clevel 5.
    CLut2DIdentity odd(env.queue, 33, true);
    EXPECT_EQ(odd.get_clevel(), 5u);
    EXPECT_EQ(odd.get_texture()->get_width(), 125u);
    EXPECT_EQ(odd.get_lut_size(), 33u);
    expect_table(odd.get_texture(), identity_colours(CLut::lut_2d, 25), 1e-6f);

    // At size 2 the entries are exactly 0 and 1, so the table is compared with tolerance 0, in
    // red-fastest order.
    CLut3DIdentity corners(env.queue, 2, true);
    EXPECT_EQ(corners.get_texture()->get_type(), TextureDesc::i3d);
    expect_table(corners.get_texture(),
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, 0.0f);
    CLut3DIdentity cube(env.queue, 5, true);
    expect_table(cube.get_texture(), identity_colours(CLut::lut_3d, 5), 1e-6f);

    for (const CLut* lut : std::initializer_list<const CLut*>{&one, &square, &corners}) EXPECT_EQ(lut->get_channels(), 4u);
}

TEST_F(CLutTest, IdentityOptionsChooseThePixelFormat) {
    // The options carry the size of 3 and the pixel format.
    CLut3DIdentity cube(env.queue, CLut::Options{3, TextureDesc::rgba16float}, true);
    EXPECT_EQ(cube.get_texture()->get_pixel_format(), TextureDesc::rgba16float);
    // 27 texels of four half floats each. get_contents returns an error that is false on success.
    std::vector<std::uint16_t> halves(3 * 3 * 3 * 4);
    ASSERT_FALSE(cube.get_texture()->get_contents(halves.data(), halves.size() * 2));
    cv::Mat as_float;
    // The halves are widened with OpenCV's CV_16F conversion, and compared at 1e-3 to allow for
    // half precision.
    cv::Mat(1, static_cast<int>(halves.size()), CV_16F, halves.data()).convertTo(as_float, CV_32F);
    const auto colours = identity_colours(CLut::lut_3d, 3);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(as_float.at<float>(0, static_cast<int>(i * 4 + k)), colours[i][k], 1e-3);
}

// --- inputs ---------------------------------------------------------------------------------------

TEST_F(CLutTest, SquareInputTakesItsLutSizeFromTheWidth) {
    // Before any load there is no size and no channels, but the type is already 2D.
    CLutSquareInput input(env.queue);
    EXPECT_EQ(input.get_lut_size(), 0u);
    EXPECT_EQ(input.get_channels(), 0u);
    EXPECT_EQ(input.get_lut_type(), CLut::lut_2d);

    // A 512-wide picture encodes clevel 8, so the size is 64. After the load the table has four
    // channels, although the PNG has three.
    cv::Mat image(512, 512, CV_8UC3);
    cv::randu(image, 0, 256);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", image, png));
    ASSERT_FALSE(input.load(png));
    EXPECT_EQ(input.get_lut_size(), 64u);
    EXPECT_EQ(input.get_channels(), 4u);

    // A failed load keeps the size; so does the byte form, which loads but is not a table load.
    EXPECT_TRUE(input.load_image(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(input.get_lut_size(), 64u);
    ASSERT_FALSE(input.load_pixels(std::vector<std::uint8_t>(3 * 3 * 16), 3, 3));
    EXPECT_EQ(input.get_texture()->get_width(), 3u);
    EXPECT_EQ(input.get_lut_size(), 64u);

    // 125^(1/3) is a hair under 5 in floats; rounding still gives clevel 5. The depth-less pointer
    // form reaches the overriding form with a depth.
    const auto square = test::noise_pixels(125, 125, 3);
    ASSERT_FALSE(input.load_pixels(static_cast<const void*>(square.data()), 125, 125));
    EXPECT_EQ(input.get_lut_size(), 25u);
    ASSERT_FALSE(input.load_pixels(test::noise_pixels(27, 27, 4), 27, 27));
    EXPECT_EQ(input.get_lut_size(), 9u);
    // Ten floats cannot fill 8 x 8 texels, so the load reports bad_buffer.
    EXPECT_EQ(input.load_pixels(std::vector<float>(10), 8, 8).value(), error_codes::bad_buffer);
    EXPECT_EQ(input.get_lut_size(), 9u);
}

TEST_F(CLutTest, CubeInputLoadsSizeCubedFloatTexels) {
    CLutCubeInput input(env.queue);
    EXPECT_EQ(input.get_channels(), 0u);
    const int n = 65;
    // 65^3 texels of four floats each. The rgba32float texture must hand them back bit for bit.
    const auto texels = test::noise_pixels(static_cast<std::uint64_t>(n) * n * n, 1, 5);
    ASSERT_FALSE(input.load(texels.data(), n));
    const auto texture = input.get_texture();
    EXPECT_EQ(texture->get_type(), TextureDesc::i3d);
    EXPECT_EQ(texture->get_width(), 65u);
    EXPECT_EQ(texture->get_height(), 65u);
    EXPECT_EQ(texture->get_depth(), 65u);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba32float);
    EXPECT_EQ(input.get_lut_size(), 65u);
    EXPECT_EQ(input.get_lut_type(), CLut::lut_3d);
    EXPECT_EQ(read_floats(texture), texels);

    // The size is taken before the load, also when the load fails; the texture stays.
    EXPECT_EQ(input.load(std::vector<float>(4 * 4 * 4 * 4 - 1), 4).value(), error_codes::bad_buffer);
    EXPECT_EQ(input.get_lut_size(), 4u);
    EXPECT_EQ(input.get_texture(), texture);
    // A successful load at size 3 replaces the texture with one of depth 3.
    ASSERT_FALSE(input.load(test::noise_pixels(27, 1, 6), 3));
    EXPECT_EQ(input.get_texture()->get_depth(), 3u);
}

// --- conversions ----------------------------------------------------------------------------------

TEST_F(CLutTest, SquareIdentityImageConvertsToACubeThatMapsColoursToThemselves) {
    // Held in a shared_ptr because CLutTransform takes its source that way.
    auto input = std::make_shared<CLutSquareInput>(env.queue);
    // clevel 4 gives a 64 x 64 square and a size of 16.
    ASSERT_FALSE(input->load_pixels(square_identity(4), 64, 64));
    ASSERT_EQ(input->get_lut_size(), 16u);

    // With no size given, the target takes the size of its source.
    CLutTransform own_size(env.queue, input, CLut::lut_3d);
    EXPECT_EQ(own_size.get_lut_size(), 16u);
    EXPECT_EQ(own_size.get_lut_type(), CLut::lut_3d);
    EXPECT_EQ(own_size.get_texture()->get_depth(), 16u);
    expect_table(own_size.get_texture(), identity_colours(CLut::lut_3d, 16), 1e-3f);

    // Resampling onto a 33-entry lattice must still give the identity to within 1e-3.
    CLutTransform resized(env.queue, input, CLut::lut_3d, 33);
    EXPECT_EQ(resized.get_texture()->get_width(), 33u);
    expect_table(resized.get_texture(), identity_colours(CLut::lut_3d, 33), 1e-3f);
}

TEST_F(CLutTest, IdentitiesOfEveryKindStayIdentitiesThroughAConversion) {
    // The lattice of each kind and the lookups into it agree: converting an identity to another
    // identity changes nothing.
    struct Case {
        std::shared_ptr<CLut> source;
        CLut::Type target;
        int size;
    };
    // The last case shrinks a 9-entry cube to 5 entries. Trilinear interpolation of an identity is
    // still the identity, so shrinking must not change the colours.
    const Case cases[] = {
        {std::make_shared<CLut1DIdentity>(env.queue, 17, true), CLut::lut_1d, 17},
        {std::make_shared<CLut2DIdentity>(env.queue, 16, true), CLut::lut_3d, 16},
        {std::make_shared<CLut2DIdentity>(env.queue, 9, true), CLut::lut_2d, 9},
        {std::make_shared<CLut3DIdentity>(env.queue, 9, true), CLut::lut_3d, 9},
        {std::make_shared<CLut3DIdentity>(env.queue, 9, true), CLut::lut_3d, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source->get_lut_type()) + " -> " + std::to_string(c.target));
        CLutTransform transform(env.queue, c.source, c.target, c.size);
        expect_table(transform.get_texture(), identity_colours(c.target, c.size), 1e-4f);
    }
}

TEST_F(CLutTest, ConversionsBetweenKindsMatchACpuLookup) {
    // Random tables of each kind (sizes unlike the targets', so every lookup interpolates).
    const int n1 = 11, clevel = 3, n3 = 7;
    const auto texels_1d = test::noise_pixels(n1, 1, 7);
    const auto texels_2d = test::noise_pixels(27, 27, 8);
    const auto texels_3d = test::noise_pixels(n3 * n3 * n3, 1, 9);

    // HeldLut provides the 1D table, since none of the input classes makes one.
    auto one = std::make_shared<HeldLut>(float_texture(env, n1, 1, 1, texels_1d), n1, CLut::lut_1d);
    auto square = std::make_shared<CLutSquareInput>(env.queue);
    ASSERT_FALSE(square->load_pixels(texels_2d, 27, 27));
    auto cube = std::make_shared<CLutCubeInput>(env.queue);
    ASSERT_FALSE(cube->load(texels_3d, n3));

    // The CPU lookups read the very same texels that were uploaded.
    const Cube square_cube = cube_from_square(texels_2d, clevel);
    const Cube cube_cube = cube_from_3d(texels_3d, n3);
    struct Source {
        std::shared_ptr<CLut> lut;
        std::function<RGB(const RGB&)> lookup;
    };
    const Source sources[] = {
        {one, [&](const RGB& c) { return linear_1d(texels_1d, n1, c); }},
        {square, [&](const RGB& c) { return trilinear(square_cube, c); }},
        {cube, [&](const RGB& c) { return trilinear(cube_cube, c); }},
    };
    const std::pair<CLut::Type, int> targets[] = {{CLut::lut_1d, 13}, {CLut::lut_2d, 16}, {CLut::lut_3d, 6}};

    for (const Source& source : sources)
        for (const auto& [target, size] : targets) {
            SCOPED_TRACE(std::to_string(source.lut->get_lut_type()) + " -> " + std::to_string(target));
            CLutTransform transform(env.queue, source.lut, target, size);
            EXPECT_EQ(transform.get_lut_type(), target);
            EXPECT_EQ(transform.get_lut_size(), static_cast<std::uint64_t>(size));
            // The kernel name must be the one select_kernel gives for this source and target pair.
            EXPECT_EQ(transform.get_kernel_name(), CLutTransform::select_kernel(source.lut->get_lut_type(), target));
            std::vector<RGB> expected;
            // Each target texel must equal the source table looked up at that texel's identity
            // colour.
            for (const RGB& c : identity_colours(target, size)) expected.push_back(source.lookup(c));
            expect_table(transform.get_texture(), expected, 2e-4f);
        }
}

TEST_F(CLutTest, TransformKeepsTheColourSpaceAndDirectionItWasMadeFor) {
    StreamSpace space;
    space.id = "test_space";
    auto source = std::make_shared<CLut3DIdentity>(env.queue, 4, true);
    // Size 0 takes the source's size of 4. The space and the direction are only carried along, and
    // the table is still the identity.
    CLutTransform transform(env.queue, source, CLut::lut_3d, 0, space, 1, false);
    EXPECT_EQ(transform.get_stream_space().id, "test_space");
    EXPECT_EQ(transform.get_direction(), 1);
    EXPECT_EQ(transform.get_lut_size(), 4u);
    expect_table(transform.get_texture(), identity_colours(CLut::lut_3d, 4), 1e-4f);
}

// --- HALD images ----------------------------------------------------------------------------------

TEST_F(CLutTest, HaldImageIsReadAsACubeInRowOrder) {
    // Level 2: an 8 x 8 image whose 64 texels are a 4^3 cube.
    const auto texels = test::noise_pixels(8, 8, 10);
    // Declared as size 4, so the 64 texels of the 8 x 8 image form a 4^3 cube.
    auto hald = std::make_shared<HeldLut>(float_texture(env, 8, 8, 1, texels), 4, CLut::hald);

    CLutHaldTo3DTransform cube(env.queue, *hald);
    EXPECT_EQ(cube.get_lut_type(), CLut::lut_3d);
    EXPECT_EQ(cube.get_lut_size(), 4u);
    EXPECT_EQ(cube.get_texture()->get_depth(), 4u);
    // Texel (x, y) of the image becomes cube entry y * 8 + x, so a read back in order matches the
    // image.
    EXPECT_EQ(read_floats(cube.get_texture()), texels);

    // Resampled onto its own lattice the cube comes back unchanged; onto another, interpolated.
    CLutTransform same(env.queue, hald, CLut::lut_3d);
    std::vector<RGB> entries;
    for (std::size_t i = 0; i < 64; ++i) entries.push_back({texels[i * 4], texels[i * 4 + 1], texels[i * 4 + 2]});
    expect_table(same.get_texture(), entries, 1e-5f);

    CLutTransform to_1d(env.queue, hald, CLut::lut_1d, 9);
    std::vector<RGB> expected;
    // The 1D reference looks up the grey ramp in the cube read from the image.
    for (const RGB& c : identity_colours(CLut::lut_1d, 9)) expected.push_back(trilinear(cube_from_3d(texels, 4), c));
    expect_table(to_1d.get_texture(), expected, 2e-4f);
}

// A texture whose read-back fails.
class UnreadableTexture : public TextureHolder {
public:
    explicit UnreadableTexture(std::shared_ptr<TextureHolder> real) : real_(std::move(real)) {}
    const void* get_command_queue() const override { return real_->get_command_queue(); }
    cl_mem get_memory() const override { return real_->get_memory(); }
    cl_mem get_memory() override { return real_->get_memory(); }
    Error get_contents(void*, std::uint64_t) const override { return Error(error_codes::operation_failed, "lost"); }
    Error get_contents(std::vector<float>& buffer) const override {
        buffer.assign(real_->get_length() / 4, 0.0f);
        return Error(error_codes::operation_failed, "lost");
    }
    Error copy_to_device(void* buffer) const override { return real_->copy_to_device(buffer); }
    std::uint64_t get_width() const override { return real_->get_width(); }
    std::uint64_t get_height() const override { return real_->get_height(); }
    std::uint64_t get_depth() const override { return real_->get_depth(); }
    std::uint64_t get_channels() const override { return real_->get_channels(); }
    std::uint64_t get_length() const override { return real_->get_length(); }
    TextureDesc::PixelFormat get_pixel_format() const override { return real_->get_pixel_format(); }
    TextureDesc::Type get_type() const override { return real_->get_type(); }
    TextureDesc get_desc() const override { return real_->get_desc(); }

private:
    std::shared_ptr<TextureHolder> real_;
};

TEST_F(CLutTest, HaldThatCannotBeReadOrIsTooSmallIsRefused) {
    const auto texels = test::noise_pixels(8, 8, 11);
    const auto texture = float_texture(env, 8, 8, 1, texels);
    TextureDesc bytes_desc = texture->get_desc();
    bytes_desc.pixel_format = TextureDesc::rgba8uint;
    const std::vector<std::uint8_t> bytes(8 * 8 * 4 * 4, 7);  // enough bytes for a 4^3 float cube
    struct Case {
        const char* name;
        std::shared_ptr<CLut> hald;
    };
    const Case cases[] = {
        {"read-back fails", std::make_shared<HeldLut>(std::make_shared<UnreadableTexture>(texture), 4, CLut::hald)},
        {"fewer texels than n^3", std::make_shared<HeldLut>(texture, 5, CLut::hald)},
        {"8-bit texels",
         std::make_shared<HeldLut>(TextureHolder::Make(env.queue, bytes_desc, reinterpret_cast<const float*>(bytes.data())),
                                   2, CLut::hald)},
        {"no texture", std::make_shared<HeldLut>(nullptr, 4, CLut::hald)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direct HALD conversion and the general transform must both refuse each case.
        EXPECT_THROW(CLutHaldTo3DTransform(env.queue, *c.hald), std::runtime_error);
        EXPECT_THROW(CLutTransform(env.queue, c.hald, CLut::lut_3d), std::runtime_error);
    }
}

TEST_F(CLutTest, HaldTargetIsRefused) {
    auto source = std::make_shared<CLut3DIdentity>(env.queue, 4, true);
    // HALD is accepted as a source only; as a target it is refused with invalid_argument.
    EXPECT_THROW(CLutTransform(env.queue, source, CLut::hald), std::invalid_argument);
}

// --- the cube-to-buffer kernel --------------------------------------------------------------------

TEST_F(CLutTest, CopyKernelWritesOnlyTheChannelsOfEachEntry) {
    const int n = 5;
    const auto texels = test::noise_pixels(n * n * n, 1, 12);
    auto cube = std::make_shared<CLutCubeInput>(env.queue);
    ASSERT_FALSE(cube->load(texels, n));
    for (std::uint32_t channels : {3u, 4u}) {
        SCOPED_TRACE(channels);
        const std::size_t floats = static_cast<std::size_t>(n) * n * n * channels;
        // The extra entry lies past the last write a correct copy makes, so it must still read -1
        // afterwards.
        std::vector<float> host(floats + 1, -1.0f);  // one guard entry past the end
        auto buffer = MemoryHolder::Make(env.queue, host.data(), host.size() * sizeof(float));
        Function copy(env.queue, "kernel_copy_3DLut", true);
        // The kernel binds the cube at slot 0, the buffer at slot 1 and the channel count at slot
        // 2. The returned size makes it run once per cube texel.
        copy.execute([&](CommandEncoder& encoder) {
            encoder.set_texture(cube->get_texture(), 0);
            encoder.set_memory(buffer, 1);
            encoder.set_int(channels, 2);
            return texture_size(cube->get_texture());
        });
        ASSERT_FALSE(buffer->get_contents(host.data(), host.size() * sizeof(float)));
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) * n * n; ++i) {
            // Entry i starts at i * channels, so with 3 channels the RGB values lie packed, with
            // no fourth float between them.
            for (std::uint32_t k = 0; k < 3; ++k) ASSERT_EQ(host[i * channels + k], texels[i * 4 + k]) << i;
            // With four channels, the fourth float of each entry must be 1.
            if (channels == 4) ASSERT_EQ(host[i * 4 + 3], 1.0f) << i;
        }
        EXPECT_EQ(host[floats], -1.0f);
    }
}

} // namespace
} // namespace quenatix

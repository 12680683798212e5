/*
 * Checks how launch shapes are worked out from an image size and a device work-group limit, and
 * how the base command encoder turns typed kernel arguments into calls on its virtual setters. A
 * recording subclass stands in for the device: it reports a chosen limit, keeps a byte copy of
 * every set_bytes call with its index, and notes which typed setter got each other index. Through
 * it the tests check scalar widths and the 240-byte stream-space record. They also show that
 * KernelArguments gives each value the next index in call order, starting from the index it was
 * built with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/command_encoder.h"
#include "gpu/function.h"
#include "gpu/kernel_arguments.h"
#include "gpu/kernel_enums.h"
#include "gpu/math/vector.h"
#include "gpu/stream_space.h"

namespace quenatix {
namespace {

struct GeometryCase {
    std::uint64_t max_block;
    std::uint64_t width, height, depth;
    // Expected block and padded grid; grid width and height are whole multiples of the block.
    CommandEncoder::Size block, grid;
    // Expected threads_in_grid, which in every case below equals the count of blocks over width
    // times height, not counting depth.
    std::uint64_t groups;
};

TEST(LaunchGeometry, FollowsTheWorkGroupRule) {
    const GeometryCase cases[] = {
        {256, 1920, 1080, 1, {16, 16, 1}, {1920, 1088, 1}, 120 * 68},
        {300, 1920, 1080, 1, {18, 16, 1}, {1926, 1088, 1}, 107 * 68},
        {1024, 1920, 1080, 1, {64, 16, 1}, {1920, 1088, 1}, 30 * 68},
        {2000, 1920, 1080, 1, {62, 32, 1}, {1922, 1088, 1}, 31 * 34},
        {1024, 100, 100, 1, {64, 16, 1}, {128, 112, 1}, 2 * 7},
        {512, 97, 61, 1, {32, 16, 1}, {128, 64, 1}, 4 * 4},
        {4096, 97, 61, 1, {128, 32, 1}, {128, 64, 1}, 1 * 2},
        {64, 33, 33, 33, {16, 4, 1}, {48, 36, 33}, 3 * 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max_block);
        const ComputeSize size = compute_launch_size(c.max_block, c.width, c.height, c.depth);
        EXPECT_EQ(size.block.width, c.block.width);
        EXPECT_EQ(size.block.height, c.block.height);
        EXPECT_EQ(size.block.depth, 1u);
        EXPECT_EQ(size.grid.width, c.grid.width);
        EXPECT_EQ(size.grid.height, c.grid.height);
        EXPECT_EQ(size.grid.depth, c.grid.depth);
        EXPECT_EQ(size.threads_in_grid, c.groups);
        // The grid covers the image, overshoots by less than a block, and stays a whole number of blocks.
        EXPECT_GE(size.grid.width, c.width);
        EXPECT_LT(size.grid.width - c.width, size.block.width);
        EXPECT_EQ(size.grid.width % size.block.width, 0u);
        EXPECT_EQ(size.grid.height % size.block.height, 0u);
        EXPECT_LE(size.block.width * size.block.height, c.max_block);
    }
}

TEST(LaunchGeometry, SmallDeviceLimitsGetAOneRowBlock) {
    // Limits under 16, zero included, still give a block at least one wide. Because the block is
    // one row, the grid height equals the image height exactly.
    for (std::uint64_t m : {0u, 1u, 8u, 15u}) {
        SCOPED_TRACE(m);
        const ComputeSize size = compute_launch_size(m, 97, 61, 1);
        EXPECT_EQ(size.block.height, 1u);
        EXPECT_GE(size.block.width, 1u);
        EXPECT_LE(size.block.width, std::max<std::uint64_t>(m, 1));
        EXPECT_EQ(size.grid.height, 61u);
        EXPECT_GE(size.grid.width, 97u);
        EXPECT_EQ(size.grid.width % size.block.width, 0u);
    }
}

TEST(LaunchGeometry, WorkDimensionFollowsGridAndBlock) {
    ComputeSize size;
    size.grid = {128, 1, 1};
    size.block = {16, 1, 1};
    EXPECT_EQ(impl::work_dimension(size), 1u);
    // Block height alone is enough to make the launch two-dimensional; only grid depth above 1
    // makes it three.
    size.block = {16, 16, 1};  // a one-row image on a two-row block stays two-dimensional
    EXPECT_EQ(impl::work_dimension(size), 2u);
    size.grid = {128, 64, 1};
    EXPECT_EQ(impl::work_dimension(size), 2u);
    size.grid = {128, 64, 8};
    EXPECT_EQ(impl::work_dimension(size), 3u);
}

TEST(LaunchGeometry, TextureSizeOfNothingIsZero) {
    // A null texture gives a zero size instead of failing.
    const CommandEncoder::Size size = texture_size(nullptr);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
    EXPECT_EQ(size.depth, 0u);
}

// An encoder that records the bytes the base class hands to set_bytes, with a fake device limit, and
// which other setter each index went to.
class RecordingEncoder : public CommandEncoder {
public:
    // Returned by get_block_max_size, so a test can set the device limit that the base class asks
    // for.
    std::uint64_t limit = 256;
    // One copy per set_bytes call, in call order; indices holds the index of the same call at the
    // same position.
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<int> indices;
    // Pairs of index and a tag naming the overload reached, for arguments that do not go through
    // set_bytes.
    std::vector<std::pair<int, std::string>> others;

    std::uint64_t get_block_max_size() const override { return limit; }
    void set_bytes(const void* data, std::size_t length, int index) override {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.emplace_back(p, p + length);
        indices.push_back(index);
    }
    void set_bool_vector(const bool_vector<4>&, int i) override { others.emplace_back(i, "bool4"); }
    void set_bool_vector(const bool_vector<3>&, int i) override { others.emplace_back(i, "bool3"); }
    void set_bool_vector(const bool_vector<2>&, int i) override { others.emplace_back(i, "bool2"); }
    void set_float_vector(const float_vector<4>&, int i) override { others.emplace_back(i, "float4"); }
    void set_float_vector(const float_vector<3>&, int i) override { others.emplace_back(i, "float3"); }
    void set_float_vector(const float_vector<2>&, int i) override { others.emplace_back(i, "float2"); }
    // The int vectors arrive through set_float_vector overloads; the tags tell them apart from the
    // float ones.
    void set_float_vector(const int_vector<4>&, int i) override { others.emplace_back(i, "int4"); }
    void set_float_vector(const int_vector<3>&, int i) override { others.emplace_back(i, "int3"); }
    void set_float_vector(const int_vector<2>&, int i) override { others.emplace_back(i, "int2"); }
    void set_float_vector(const arma::fmat44&, int i) override { others.emplace_back(i, "float16"); }
    void set_float_vector(const arma::fmat33&, int i) override { others.emplace_back(i, "float9"); }
    void set_float_vector(const arma::fmat22&, int i) override { others.emplace_back(i, "float2x2"); }
    void set_float_vector(const math::float4&, int i) override { others.emplace_back(i, "math4"); }
    void set_float_vector(const math::float3&, int i) override { others.emplace_back(i, "math3"); }
    void set_float_vector(const math::float2&, int i) override { others.emplace_back(i, "math2"); }
    void set_bool(bool value, int i) override { others.emplace_back(i, value ? "true" : "false"); }
    void set_memory(const std::shared_ptr<MemoryHolder>&, int i) override { others.emplace_back(i, "memory"); }
    void set_texture(const std::shared_ptr<TextureHolder>&, int i) override { others.emplace_back(i, "texture"); }
};

TEST(CommandEncoderBase, AsksTheDeviceLimitForTheLaunchShape) {
    RecordingEncoder encoder;
    encoder.limit = 2000;
    const ComputeSize a = encoder.ask_compute_size(CommandEncoder::Size{1920, 1080, 1});
    // The same limit given straight to the free function must give the same shape, so the encoder
    // adds nothing of its own.
    const ComputeSize b = compute_launch_size(2000, 1920, 1080, 1);
    EXPECT_EQ(a.block.width, b.block.width);
    EXPECT_EQ(a.block.height, b.block.height);
    EXPECT_EQ(a.grid.width, b.grid.width);
    EXPECT_EQ(a.grid.height, b.grid.height);
}

TEST(CommandEncoderBase, ScalarsPassTheirOwnBytes) {
    RecordingEncoder encoder;
    encoder.set_float(1.5f, 0);
    encoder.set_int(std::uint32_t{0xdeadbeef}, 1);
    encoder.set_int(std::int32_t{-2}, 2);
    encoder.set_short(std::int16_t{-3}, 3);
    encoder.set_short(std::uint16_t{65000}, 4);
    encoder.set_char('a', 5);
    encoder.set_char(static_cast<signed char>(-4), 6);
    encoder.set_char(static_cast<unsigned char>(200), 7);
    ASSERT_EQ(encoder.bytes.size(), 8u);
    // float and both 32-bit ints take 4 bytes, both 16-bit kinds take 2 and each char kind takes
    // 1; every call keeps its own index.
    const std::size_t sizes[] = {4, 4, 4, 2, 2, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(encoder.bytes[i].size(), sizes[i]);
        EXPECT_EQ(encoder.indices[i], i);
    }
    float f;
    std::memcpy(&f, encoder.bytes[0].data(), 4);
    EXPECT_EQ(f, 1.5f);
    std::uint32_t u;
    std::memcpy(&u, encoder.bytes[1].data(), 4);
    EXPECT_EQ(u, 0xdeadbeefu);
    std::int16_t s;
    std::memcpy(&s, encoder.bytes[3].data(), 2);
    EXPECT_EQ(s, -3);
    // The unsigned char 200 arrives as the byte 200, not sign-extended.
    EXPECT_EQ(encoder.bytes[7][0], 200);
}

TEST(CommandEncoderBase, StreamSpaceIsOne240ByteRecord) {
    StreamSpace space;
    space.type = QNTX_Camera;
    space.expandable = 1;
    space.transform_func.is_identity = 0;
    // Row 1 of column 0 sits at the second float of the matrix, offset 12 + 4.
    space.transform_func.cs_forward_matrix(1, 0) = 7.0f;  // column-major storage: element 1
    space.transform_func.cs_params.gamma.lin_side_coeff = 4.5f;
    space.transform_func.cs_params.log.log2_base = 3.25f;
    space.transform_lut.inverse.channels = 3;
    RecordingEncoder encoder;
    encoder.set_stream_space(space, 4);
    ASSERT_EQ(encoder.bytes.size(), 1u);
    const std::vector<unsigned char>& b = encoder.bytes[0];
    ASSERT_EQ(b.size(), 240u);
    auto i32 = [&](std::size_t offset) {
        std::int32_t v;
        std::memcpy(&v, b.data() + offset, 4);
        return v;
    };
    auto f32 = [&](std::size_t offset) {
        float v;
        std::memcpy(&v, b.data() + offset, 4);
        return v;
    };
    // The type enumeration and the two flags take the first three 32-bit slots. The forward matrix
    // starts at 12, and a second 4x4 block at 76 (12 + 64) also holds 1 in its first element.
    EXPECT_EQ(i32(0), 30);
    EXPECT_EQ(i32(4), 1);
    EXPECT_EQ(i32(8), 0);
    EXPECT_EQ(f32(12), 1.0f);
    EXPECT_EQ(f32(12 + 4), 7.0f);
    EXPECT_EQ(f32(76), 1.0f);
    // The gamma parameters start at 140 with the coefficient 12 bytes in; the log parameters start
    // at 168 with log2_base 40 bytes in.
    EXPECT_EQ(f32(140 + 12), 4.5f);
    EXPECT_EQ(f32(168 + 40), 3.25f);
    EXPECT_EQ(i32(212), 1);
    EXPECT_EQ(i32(216 + 4), 1);   // forward size
    EXPECT_EQ(i32(228 + 8), 3);   // inverse channels
}

// The in-order binder: each value goes to the next index, to the setter of its type.
TEST(KernelArguments, BindsInSequenceFromTheStartIndexByType) {
    RecordingEncoder encoder;
    const std::shared_ptr<TextureHolder> texture;
    const std::shared_ptr<MemoryHolder> memory;
    struct Record {
        float a;
        std::int32_t b;
    } record{2.0f, 9};
    KernelArguments arguments(encoder, 2);
    // Starting at 2, the texture and memory take 2 and 3. The float, the int and 7u take 4 to 6,
    // true takes 7, the enumeration 8 and the record 9. The int2, float2, 4x4 matrix and false
    // take 10 to 13, which leaves 14 as the next index.
    arguments.add(texture, memory, 1.5f, std::int32_t{-2}, 7u, true, QNTX_Inverse)
        .add_record(record)
        .add(CommandEncoder::int_vector<2>{1, 2}, math::float2(1.0f, 0.0f), arma::fmat44(arma::fill::eye), false);
    EXPECT_EQ(arguments.next_index(), 14);
    // Only the float, the two ints, the enumeration and the record go through set_bytes; bool,
    // handles, vectors and matrices each reach their own setter.
    EXPECT_EQ(encoder.indices, (std::vector<int>{4, 5, 6, 8, 9}));
    const std::vector<std::pair<int, std::string>> others = {{2, "texture"}, {3, "memory"}, {7, "true"},
                                                             {10, "int2"},   {11, "math2"},  {12, "float16"},
                                                             {13, "false"}};
    EXPECT_EQ(encoder.others, others);
    auto i32 = [&](std::size_t call) {
        std::int32_t v;
        std::memcpy(&v, encoder.bytes[call].data(), 4);
        return v;
    };
    EXPECT_EQ(encoder.bytes[0].size(), 4u);
    EXPECT_EQ(i32(1), -2);
    EXPECT_EQ(i32(2), 7);
    EXPECT_EQ(i32(3), 1);  // the enumeration, as a 32-bit int
    // The record is copied as raw bytes of its full sizeof, padding included.
    ASSERT_EQ(encoder.bytes[4].size(), sizeof record);
    EXPECT_EQ(std::memcmp(encoder.bytes[4].data(), &record, sizeof record), 0);
}

} // namespace
} // namespace quenatix

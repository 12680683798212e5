// Channel split and join: buffer sizes, the lifetime of the holder, the lower-resolution mappings and
// the log and power curves, against CPU references.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "gpu/channels.h"
#include "reference.h"

namespace quenatix {
namespace {

using test::Picture;

// Every channel switched on; used wherever a test does not vary the switches.
const ChannelFlags all{true, true, true, true};
// Value-initialised scales, the default for round_trip. FullResolutionRoundTripIsExact expects
// them to reproduce the source exactly.
const ChannelScales full{};

// Splits `src` and joins it into a copy of `destination`; returns the joined picture.
Picture round_trip(const Picture& src, const Picture& destination, const ChannelsInput::Options& split_options,
                   const ChannelsInput::Options& join_options, const ChannelScales& scales = full,
                   const ChannelFlags& enabled = all) {
    const auto& env = test::shared_env();
    // The split works on its own uploaded copy of src. get_channels has a holder only after
    // process, as HolderSizesBuffersAndIndices checks.
    ChannelsInput split(env.queue, test::upload(src), split_options, scales, enabled, true);
    split.process();
    // The destination is uploaded fresh on each call. Channels the join does not write keep the
    // given destination's values, and the caller's Picture is never changed.
    const auto out = test::upload(destination);
    // The join takes the split's holder directly, so every channel's buffer, size and scale come
    // from the split.
    ChannelsOutput(env.queue, out, split.get_channels(), join_options, true).process();
    return test::download(out);
}

TEST(Channels, FullResolutionRoundTripIsExact) {
    const Picture src = test::noise_picture(97, 61, 21);
    // A destination of -5 makes any pixel the join missed differ from src, so equality shows every
    // sample was written.
    const Picture out = round_trip(src, Picture(97, 61, -5.0f), {}, {});
    EXPECT_EQ(out.px, src.px);
}

TEST(Channels, HolderSizesBuffersAndIndices) {
    const auto& env = test::shared_env();
    // Channel 0 halves both sides, and channel 2's 0.001 width factor leaves no whole column.
    // Channel 3 is switched off in the flags below.
    const ChannelScales scales{ChannelsDesc::Scale{0.5f, 0.5f}, ChannelsDesc::Scale{1.0f, 1.0f},
                               ChannelsDesc::Scale{0.001f, 1.0f}, ChannelsDesc::Scale{1.0f, 1.0f}};
    ChannelsInput split(env.queue, test::upload(Picture(101, 75)), {}, scales, {true, true, true, false});
    // There is no holder before process.
    EXPECT_FALSE(split.get_channels());
    split.process();
    const auto holder = split.get_channels();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->size(), 4u);
    // 101 x 0.5 = 50.5 and 75 x 0.5 = 37.5 become 50 and 37, so reduced sizes round down.
    EXPECT_EQ(holder->get_width(0), 50u);
    EXPECT_EQ(holder->get_height(0), 37u);
    ASSERT_TRUE(holder->get_channel(0));
    // The length is width x height x 4, here 50 x 37 x 4 = 7400.
    EXPECT_EQ(holder->get_channel(0)->get_length(), 50u * 37u * 4u);
    EXPECT_EQ(holder->get_channel(1)->get_length(), 101u * 75u * 4u);
    // 101 x 0.001 = 0.101 rounds down to no columns, so the channel gets no buffer.
    EXPECT_FALSE(holder->get_channel(2));  // 0 wide
    EXPECT_EQ(holder->get_width(2), 0u);
    EXPECT_FALSE(holder->get_channel(3));  // disabled
    // The switched-off channel keeps its full width of 101 even though it gets no buffer, unlike
    // the zero-width one.
    EXPECT_EQ(holder->get_width(3), 101u);
    EXPECT_EQ(holder->get_scale(0).x, 0.5f);
    EXPECT_EQ(holder->get_desc().width, 101u);
    // Indices outside 0 to 3 throw out_of_range on both accessors.
    EXPECT_THROW(holder->get_width(4), std::out_of_range);
    EXPECT_THROW(holder->get_channel(-1), std::out_of_range);
}

TEST(Channels, HolderSurvivesOnlyASourceOfTheSameSize) {
    const auto& env = test::shared_env();
    ChannelsInput split(env.queue, test::upload(Picture(31, 17)), {}, full, all);
    split.process();
    const auto first = split.get_channels();
    // At the same 31 x 17 size the very same holder object survives the new source, without
    // another process.
    split.set_source(test::upload(Picture(31, 17)));
    EXPECT_EQ(split.get_channels(), first);
    // A change of width drops the holder until the next process, which builds a new one at the new
    // width.
    split.set_source(test::upload(Picture(33, 17)));
    EXPECT_FALSE(split.get_channels());
    split.process();
    ASSERT_TRUE(split.get_channels());
    EXPECT_NE(split.get_channels(), first);
    EXPECT_EQ(split.get_channels()->get_width(0), 33u);
    // A null source drops the holder as well.
    split.set_source(nullptr);
    EXPECT_FALSE(split.get_channels());

    // A split never has a destination, a join never a source.
    split.set_destination(test::upload(Picture(3, 3)));
    EXPECT_FALSE(split.get_destination());
    // Built with no destination but with first, whose channels still have buffers.
    ChannelsOutput join(env.queue, nullptr, first, {});
    join.set_source(test::upload(Picture(3, 3)));
    EXPECT_FALSE(join.get_source());
    EXPECT_THROW(join.process(), std::runtime_error);  // buffers but nowhere to write them
}

TEST(Channels, SplitWithoutSourceGivesEmptyChannelsAndAJoinThatWritesNothing) {
    const auto& env = test::shared_env();
    // With no source, process still yields a holder, with four zero-width channels and no buffers.
    ChannelsInput split(env.queue, nullptr, {}, full, all);
    split.process();
    const auto holder = split.get_channels();
    ASSERT_TRUE(holder);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(holder->get_width(i), 0u);
        EXPECT_FALSE(holder->get_channel(i));
    }
    const Picture before = test::noise_picture(9, 7, 2);
    const auto destination = test::upload(before);
    // Joining that holder leaves the destination exactly as uploaded, value for value.
    ChannelsOutput(env.queue, destination, holder, {}, true).process();
    EXPECT_EQ(test::download(destination).px, before.px);
}

TEST(Channels, JoinLeavesChannelsWithoutBufferUntouched) {
    const Picture src = test::noise_picture(97, 61, 8);
    const Picture destination = test::noise_picture(97, 61, 9);
    // Channels 1 and 3 are switched off, so the join must leave the destination's values in them.
    // Channels 0 and 2 must be copied from src exactly.
    const Picture out = round_trip(src, destination, {}, {}, full, {true, false, true, false});
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            ASSERT_EQ(out(x, y, 0), src(x, y, 0));
            ASSERT_EQ(out(x, y, 1), destination(x, y, 1));
            ASSERT_EQ(out(x, y, 2), src(x, y, 2));
            ASSERT_EQ(out(x, y, 3), destination(x, y, 3));
        }
}

TEST(Channels, LowerResolutionsFollowTheSplitAndJoinMappings) {
    const Picture src = test::noise_picture(101, 75, 13);
    const ChannelScales scales{ChannelsDesc::Scale{0.5f, 0.5f}, ChannelsDesc::Scale{0.25f, 1.0f},
                               ChannelsDesc::Scale{1.0f, 0.3f}, ChannelsDesc::Scale{1.0f, 1.0f}};
    // The reduced channels are 0 at half size both ways, 1 at a quarter of the width, 2 at 0.3 of
    // the height and 3 at full size.
    const Picture out = round_trip(src, Picture(101, 75), {}, {}, scales);
    const ChannelsDesc desc{101, 75, scales};
    for (int c = 0; c < 4; ++c) {
        const ChannelsDesc d = desc.channel(c);
        // The CPU twin reduces the channel to the size desc.channel gives and joins it back to
        // full size. The GPU result must match it per channel within 1e-5.
        const cv::Mat buffer = test::split_channel(src, c, static_cast<int>(d.width), static_cast<int>(d.height));
        EXPECT_LE(test::max_difference(out, test::join_channel(buffer, src.w, src.h), c), 1e-5f) << "channel " << c;
    }

    // A constant survives the reduced round trip up to the last row and column.
    const Picture flat = round_trip(Picture(101, 75, 0.625f), Picture(101, 75), {}, {}, scales);
    // A mapping that dropped or doubled samples at the edges would move a constant away from
    // 0.625.
    for (float v : flat.px) ASSERT_NEAR(v, 0.625f, 1e-6f);
}

TEST(Channels, SweepOfSmallOddSizesMatchesTheCpuTwin) {
    // Each channel has its own scale, curve slope and switch, so that a launch bound with another
    // channel's index, size or settings shows; the destination's channel without a buffer keeps its
    // content.
    struct Size {
        int w, h;
    };
    // Sizes down to 1 x 1, with odd widths and heights, test how reduced sizes round at the
    // smallest extents.
    const Size sizes[] = {{1, 1}, {3, 1}, {1, 5}, {5, 3}, {9, 7}, {17, 11}, {33, 5}};
    const ChannelScales scales{ChannelsDesc::Scale{0.5f, 0.5f}, ChannelsDesc::Scale{1.0f, 1.0f},
                               ChannelsDesc::Scale{0.34f, 1.0f}, ChannelsDesc::Scale{1.0f, 0.6f}};
    // Channel 2 is switched off, so its destination content must survive.
    const ChannelFlags enabled{true, true, false, true};
    ChannelsInput::Options split;
    split.type = QNTX_pow_linear;
    split.direction = QNTX_Forward;
    split.slope = math::float4{2.0f, 0.5f, 1.5f, 3.0f};
    split.offset = math::float4{0.0f, 0.0f, 0.0f, 0.0f};
    // The split curve is on for channels 0, 2 and 3. With the pow type in the forward direction,
    // each switched-on channel is raised to its own slope.
    split.transform = {1, 0, 1, 1};
    ChannelsInput::Options join = split;
    join.direction = QNTX_Inverse;
    join.slope = math::float4{1.25f, 2.5f, 1.5f, 0.75f};
    // The join curve is on for channels 0 and 1 only. So channel 0 becomes v^2 then ^(1/1.25),
    // channel 1 only ^(1/2.5), and channel 3 only ^3.
    join.transform = {1, 1, 0, 0};
    // The CPU curve: v raised to exponent where the switch is on, unchanged where it is off.
    const auto curve = [](float v, bool on, double exponent) {
        return on ? static_cast<float>(std::pow(static_cast<double>(v), exponent)) : v;
    };
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h);
        Picture src = test::noise_picture(size.w, size.h, 5 + static_cast<unsigned>(size.w));
        for (float& v : src.px) v += 0.05f;  // powers of positive values
        const Picture destination = test::noise_picture(size.w, size.h, 77);
        const Picture out = round_trip(src, destination, split, join, scales, enabled);
        const ChannelsDesc desc{static_cast<std::size_t>(size.w), static_cast<std::size_t>(size.h), scales};
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(::testing::Message() << "channel " << c);
            const ChannelsDesc d = desc.channel(c);
            // Channels that are switched off, or reduced to no rows or columns, must equal the
            // destination exactly.
            if (!enabled[static_cast<std::size_t>(c)] || d.width == 0 || d.height == 0) {
                EXPECT_EQ(test::max_difference(out, destination, c), 0.0f);
                continue;
            }
            cv::Mat buffer = test::split_channel(src, c, static_cast<int>(d.width), static_cast<int>(d.height));
            for (auto it = buffer.begin<float>(); it != buffer.end<float>(); ++it)
                *it = curve(*it, split.transform[static_cast<std::size_t>(c)] != 0, split.slope[static_cast<std::size_t>(c)]);
            cv::Mat expected = test::join_channel(buffer, size.w, size.h);
            // Join side: raised to 1 / join slope after the join's resampling. The test expects
            // the GPU to apply the two curves in this order.
            for (auto it = expected.begin<float>(); it != expected.end<float>(); ++it)
                *it = curve(*it, join.transform[static_cast<std::size_t>(c)] != 0,
                            1.0 / join.slope[static_cast<std::size_t>(c)]);
            EXPECT_LE(test::max_difference(out, expected, c), 2e-5f);
        }
    }
}

TEST(Channels, LogAndPowerCurvesRoundTripAndApplyOnlyWhereSwitchedOn) {
    Picture src = test::noise_picture(37, 23, 17);
    for (float& v : src.px) v = 0.05f + v;  // log2 needs positive values
    struct Case {
        QNTX_TransformType type;
        QNTX_TransformDirection direction;
        float slope, offset;
        double (*split_curve)(double v, double slope, double offset);
    };
    // The log cases undo each other. With slope 0.5 and offset 1.5, the inverse split maps v = 1
    // to (0 + 1.5) / 0.5 = 3, and the forward split maps 3 back to exp2(1.5 - 1.5) = 1.
    const Case cases[] = {
        {QNTX_log_linear, QNTX_Inverse, 0.5f, 1.5f, [](double v, double s, double o) { return (std::log2(v) + o) / s; }},
        {QNTX_log_linear, QNTX_Forward, 0.5f, 1.5f, [](double v, double s, double o) { return std::exp2(v * s - o); }},
        {QNTX_pow_linear, QNTX_Forward, 2.2f, 0.0f, [](double v, double s, double) { return std::pow(v, s); }},
        {QNTX_pow_linear, QNTX_Inverse, 2.2f, 0.0f, [](double v, double s, double) { return std::pow(v, 1.0 / s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " direction " << c.direction);
        ChannelsInput::Options split;
        split.type = c.type;
        split.direction = c.direction;
        split.slope = math::float4{c.slope, c.slope, c.slope, c.slope};
        split.offset = math::float4{c.offset, c.offset, c.offset, c.offset};
        split.transform = {1, 1, 7, 0};  // alpha stays linear
        ChannelsInput::Options join = split;
        // flipped gives the opposite direction, so the join undoes the split's curve and the round
        // trip returns src.
        join.direction = flipped(c.direction);

        const Picture back = round_trip(src, Picture(37, 23), split, join);
        // The tolerance is relative to each source sample, as the curves can map larger values to
        // much larger ones.
        for (std::size_t i = 0; i < src.px.size(); ++i) ASSERT_NEAR(back.px[i], src.px[i], 1e-4f * src.px[i]) << i;

        // The join without its curve shows what the split wrote.
        join.output_transform = false;
        const Picture curved = round_trip(src, Picture(37, 23), split, join);
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                // Channel 2's switch value of 7 counts as on: it is checked against the curve just
                // like channels 0 and 1.
                for (int ch = 0; ch < 3; ++ch) {
                    const double expected = c.split_curve(src(x, y, ch), c.slope, c.offset);
                    ASSERT_NEAR(curved(x, y, ch), expected, 1e-4 * std::max(1.0, std::abs(expected)));
                }
                // Alpha, switched off, is passed through exactly.
                ASSERT_EQ(curved(x, y, 3), src(x, y, 3));
            }

        // With the split's switch off and the join's off too, nothing is curved.
        split.input_transform = false;
        EXPECT_EQ(round_trip(src, Picture(37, 23), split, join).px, src.px);
    }
}

} // namespace
} // namespace quenatix

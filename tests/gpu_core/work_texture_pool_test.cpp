// Work textures kept across frames: handed back when their holders let go, taken again only for the
// same description, label and queue, released by a purge, and never piling up.
#include <gtest/gtest.h>

#include "cl_env.h"
#include "gpu/filter.h"
#include "gpu/work_texture_pool.h"

namespace quenatix {
namespace {

using test::make_cl_env;

TextureDesc work_desc(std::uint64_t width, const char* label) {
    TextureDesc desc;
    desc.width = width;
    desc.height = 9;
    desc.pixel_format = TextureDesc::rgba16float;
    desc.label = label;
    return desc;
}

TEST(WorkTexturePool, AReleasedTextureComesBackOnlyForItsDescriptionLabelAndQueue) {
    const auto env = make_cl_env();
    purge_work_textures();
    auto first = take_work_texture(env.queue, work_desc(17, "a"));
    const cl_mem memory = first->get_memory();
    EXPECT_EQ(free_work_textures(), 0u);
    first.reset();
    EXPECT_EQ(free_work_textures(), 1u);

    struct Case {
        const char* what;
        TextureDesc desc;
    };
    for (const Case& c : {Case{"another label", work_desc(17, "b")}, Case{"another width", work_desc(19, "a")}}) {
        const auto other = take_work_texture(env.queue, c.desc);
        EXPECT_NE(other->get_memory(), memory) << c.what;
        EXPECT_EQ(other->get_width(), c.desc.width) << c.what;
    }
    // The two others went back too; the first is still there for its own description.
    EXPECT_EQ(free_work_textures(), 3u);
    const auto again = take_work_texture(env.queue, work_desc(17, "a"));
    EXPECT_EQ(again->get_memory(), memory);
    EXPECT_EQ(free_work_textures(), 2u);
    purge_work_textures();
}

TEST(WorkTexturePool, APurgeReleasesTheFreeTexturesAndLeavesHeldOnes) {
    const auto env = make_cl_env();
    purge_work_textures();
    auto held = take_work_texture(env.queue, work_desc(17, "held"));
    take_work_texture(env.queue, work_desc(17, "free")).reset();
    EXPECT_EQ(free_work_textures(), 1u);
    purge_work_textures();
    EXPECT_EQ(free_work_textures(), 0u);
    held.reset();
    EXPECT_EQ(free_work_textures(), 1u);
    purge_work_textures();
}

TEST(WorkTexturePool, FramesOfManySizesDoNotPileUp) {
    const auto env = make_cl_env();
    purge_work_textures();
    std::vector<std::shared_ptr<TextureHolder>> held;
    for (std::uint64_t width = 1; width <= 20; ++width) held.push_back(take_work_texture(env.queue, work_desc(width, "w")));
    held.clear();
    EXPECT_EQ(free_work_textures(), 16u);
    // The oldest went: the first widths are made anew, the last ones kept.
    const auto last = take_work_texture(env.queue, work_desc(20, "w"));
    EXPECT_EQ(free_work_textures(), 15u);
    const auto first = take_work_texture(env.queue, work_desc(1, "w"));
    EXPECT_EQ(free_work_textures(), 15u);
    purge_work_textures();
}

cl_uint references(cl_command_queue queue) {
    cl_uint count = 0;
    clGetCommandQueueInfo(queue, CL_QUEUE_REFERENCE_COUNT, sizeof(count), &count, nullptr);
    return count;
}

TEST(WorkTexturePool, AKeptTextureHoldsItsQueueUntilItIsTakenOrPurged) {
    // A queue released by its maker and made anew at the same address must not find the old
    // queue's textures: the pool keeps the queue alive while it keeps textures for it.
    const auto env = make_cl_env();
    purge_work_textures();
    cl_int status = CL_SUCCESS;
    cl_command_queue queue = clCreateCommandQueue(env.context, env.device, 0, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    auto texture = take_work_texture(queue, work_desc(17, "q"));
    EXPECT_EQ(references(queue), 1u);
    texture.reset();
    EXPECT_EQ(references(queue), 2u);
    texture = take_work_texture(queue, work_desc(17, "q"));
    EXPECT_EQ(references(queue), 1u);
    texture.reset();
    purge_work_textures();
    EXPECT_EQ(references(queue), 1u);
    clReleaseCommandQueue(queue);
}

TEST(WorkTexturePool, AFilterRunsItsNextFrameInTheSameWorkTextures) {
    const auto env = make_cl_env();
    purge_work_textures();
    const auto pixels = test::noise_pixels(23, 13, 3);
    const auto source = test::make_picture(env, 23, 13, pixels);
    const auto destination = test::make_picture(env, 23, 13, std::vector<float>(pixels.size(), -1.0f));
    std::vector<cl_mem> pings;
    for (int frame = 0; frame < 2; ++frame) {
        Filter filter(env.queue, source, destination, true);
        // Two pass kernels: the first writes the ping, the second the destination.
        filter.add(std::make_shared<PassKernel>(env.queue, nullptr, nullptr, true));
        filter.add(std::make_shared<PassKernel>(env.queue, nullptr, nullptr, true));
        filter.process();
        pings.push_back(filter.get_items()[1]->kernel->get_source()->get_memory());
        const auto out = test::read_picture(destination);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], pixels[i], 1e-6f) << frame << " " << i;
    }
    EXPECT_EQ(pings[0], pings[1]);
    purge_work_textures();
}

} // namespace
} // namespace quenatix

/*
 * Exercises the compute layer against the test kernels: argument packing, argument errors, launch
 * shape, thread safety, texture creation, the Kernel and PassKernel classes, and library path
 * lookup. Probe kernels write their arguments back into a buffer, which read_words returns as
 * 32-bit words for exact bit comparison. Error paths are checked by the exact exception text that
 * error_of captures. Each test starts from make_cl_env, so kernels cached for one queue are not
 * reused by another test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "cl_env.h"
#include "gpu/function.h"
#include "gpu/kernel.h"
#include "gpu/library_path_source.h"
#include "gpu/math/vector.h"
#include "gpu/memory.h"
#include "gpu/program_cache.h"

namespace quenatix {
namespace {

using test::ClEnv;
using test::make_cl_env;

// Reads the whole buffer as length / 4 words; the test treats a false return from get_contents as
// success.
std::vector<std::uint32_t> read_words(const std::shared_ptr<MemoryHolder>& buffer) {
    std::vector<std::uint32_t> words(buffer->get_length() / 4);
    EXPECT_FALSE(buffer->get_contents(words.data(), buffer->get_length()));
    return words;
}

// Copies the float's bit pattern, so float arguments are compared exactly rather than within a
// tolerance.
std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Returns what() of any std::exception thrown by action. A call that does not throw yields "(no
// exception)", so it fails the message comparison with a readable value.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

// The probe writes its arguments back one after another, with no padding between vectors. That
// makes 4 scalar words, then 2 + 3 + 4 float words, 2 + 3 + 4 int words, 4 + 3 + 2 bool words and
// 4 matrix words: 35 words in all, inside the 64-word buffer.
TEST(CommandEncoder, EverySetterReachesTheKernelPackedAsOpenclExpects) {
    const ClEnv env = make_cl_env();
    Function probe(env.queue, "test_probe_args", true, test::test_kernels_path);
    auto out = MemoryHolder::Make(env.queue, nullptr, 64 * 4);
    arma::fmat44 m;
    // Element i holds i + 0.5, so the expected 0.5, 1.5, 5.5 and 15.5 name memptr elements 0, 1, 5
    // and 15.
    for (int i = 0; i < 16; ++i) m.memptr()[i] = static_cast<float>(i) + 0.5f;
    probe.execute([&](CommandEncoder& e) {
        e.set_memory(out, 0);
        e.set_float(2.5f, 1);
        e.set_int(std::uint32_t{0xfeedbeef}, 2);
        e.set_int(std::int32_t{-7}, 3);
        e.set_bool(true, 4);
        e.set_float_vector(math::float2{1.0f, 2.0f}, 5);
        e.set_float_vector(math::float3{1.0f, 2.0f, 3.0f}, 6);
        e.set_float_vector(CommandEncoder::float_vector<4>{4.0f, 5.0f, 6.0f, 7.0f}, 7);
        e.set_float_vector(CommandEncoder::int_vector<2>{-1, 2}, 8);
        e.set_float_vector(CommandEncoder::int_vector<3>{3, -4, 5}, 9);
        e.set_float_vector(CommandEncoder::int_vector<4>{6, 7, -8, 9}, 10);
        // Any nonzero bool component must arrive as 1, so 5, 9 and 255 all read back as 1 and zero
        // stays 0.
        e.set_bool_vector(CommandEncoder::bool_vector<4>{5, 0, 1, 255}, 11);
        e.set_bool_vector(CommandEncoder::bool_vector<3>{0, 9, 0}, 12);
        e.set_bool_vector(CommandEncoder::bool_vector<2>{5, 0}, 13);
        e.set_float_vector(m, 14);
        return CommandEncoder::Size{1, 1, 1};
    });
    const std::vector<std::uint32_t> w = read_words(out);
    const std::uint32_t expected[] = {bits(2.5f), 0xfeedbeef, static_cast<std::uint32_t>(-7), 1,
                                      bits(1.0f), bits(2.0f),
                                      bits(1.0f), bits(2.0f), bits(3.0f),
                                      bits(4.0f), bits(5.0f), bits(6.0f), bits(7.0f),
                                      static_cast<std::uint32_t>(-1), 2,
                                      3, static_cast<std::uint32_t>(-4), 5,
                                      6, 7, static_cast<std::uint32_t>(-8), 9,
                                      1, 0, 1, 1,
                                      0, 1, 0,
                                      1, 0,
                                      bits(0.5f), bits(1.5f), bits(5.5f), bits(15.5f)};
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(w[i], expected[i]) << "word " << i;

    // Each 16- and 8-bit argument is written back as a full 32-bit word. Signed values are
    // sign-extended (-300, -5) and unsigned ones zero-extended (65000, 250).
    Function small(env.queue, "test_probe_small", true, test::test_kernels_path);
    auto out_small = MemoryHolder::Make(env.queue, nullptr, 4 * 4);
    small.execute([&](CommandEncoder& e) {
        e.set_memory(out_small, 0);
        e.set_short(std::int16_t{-300}, 1);
        e.set_short(std::uint16_t{65000}, 2);
        e.set_char(static_cast<signed char>(-5), 3);
        e.set_char(static_cast<unsigned char>(250), 4);
        return CommandEncoder::Size{1, 1, 1};
    });
    const std::vector<std::uint32_t> s = read_words(out_small);
    EXPECT_EQ(static_cast<std::int32_t>(s[0]), -300);
    EXPECT_EQ(s[1], 65000u);
    EXPECT_EQ(static_cast<std::int32_t>(s[2]), -5);
    EXPECT_EQ(s[3], 250u);
}

// A null texture, a null buffer and null bytes all fail with the same "memory object" wording at
// their own index. Bytes of the wrong size (2 for an int argument) report the OpenCL error code
// instead.
TEST(CommandEncoder, ArgumentErrorsNameTheKernelAndIndex) {
    const ClEnv env = make_cl_env();
    Function fill(env.queue, "test_fill", false, test::test_kernels_path);
    std::shared_ptr<TextureHolder> none;
    const std::int32_t value = 3;
    struct Case {
        std::function<void(CommandEncoder&)> set;
        std::string message;
    };
    const Case cases[] = {
        {[&](CommandEncoder& e) { e.set_texture(none, 2); }, "Unable to pass to kernel test_fill the memory object at index: 2"},
        {[&](CommandEncoder& e) { e.set_memory(nullptr, 0); }, "Unable to pass to kernel test_fill the memory object at index: 0"},
        {[&](CommandEncoder& e) { e.set_bytes(nullptr, 4, 1); }, "Unable to pass to kernel test_fill the memory object at index: 1"},
        {[&](CommandEncoder& e) { e.set_bytes(&value, 2, 1); }, "Unable to pass to kernel test_fill bytes at index: 1, error code: -51"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] {
                      fill.execute([&](CommandEncoder& e) {
                          c.set(e);
                          return CommandEncoder::Size{1, 1, 1};
                      });
                  }),
                  c.message);
    }
}

// The second launch leaves argument 1 unset, and it must be refused rather than silently reuse
// 0.25 from the first launch. Afterwards first still holds 0.25 and second keeps its zeros, so the
// refused launch wrote nothing.
TEST(Function, ArgumentLeftUnsetFailsInsteadOfReusingTheLastLaunch) {
    const ClEnv env = make_cl_env();
    auto first = test::make_picture(env, 9, 7, std::vector<float>(9 * 7 * 4, 0.0f));
    auto second = test::make_picture(env, 9, 7, std::vector<float>(9 * 7 * 4, 0.0f));
    Function fill(env.queue, "test_fill", true, test::test_kernels_path);
    fill.execute([&](CommandEncoder& e) {
        e.set_texture(first, 0);
        e.set_float(0.25f, 1);
        return texture_size(first);
    });
    EXPECT_EQ(error_of([&] {
                  fill.execute([&](CommandEncoder& e) {
                      e.set_texture(second, 0);
                      return texture_size(second);
                  });
              }),
              "Unable to enqueue kernel: test_fill argument at index: 1 was not set");
    for (float v : test::read_picture(first)) ASSERT_EQ(v, 0.25f);
    for (float v : test::read_picture(second)) ASSERT_EQ(v, 0.0f);
}

TEST(Function, LaunchShapeFollowsTheBinderExtent) {
    const ClEnv env = make_cl_env();
    Function shape(env.queue, "test_launch_shape", true, test::test_kernels_path);
    auto out = MemoryHolder::Make(env.queue, nullptr, 8 * 4);
    struct Case {
        CommandEncoder::Size extent;
    };
    // The extents cover a 2D picture, a single row and a 3D volume. As the reads show, the kernel
    // writes the dimension count in word 0, the grid sizes in words 1 to 3 and the block sizes
    // from word 4.
    for (const CommandEncoder::Size extent : {CommandEncoder::Size{97, 61, 1}, CommandEncoder::Size{97, 1, 1},
                                              CommandEncoder::Size{9, 7, 5}}) {
        shape.execute([&](CommandEncoder& e) {
            e.set_memory(out, 0);
            return extent;
        });
        const ComputeSize expected = shape.ask_compute_size(extent);
        // ask_compute_size must pick the same block width as the free compute_launch_size rule fed
        // with the function's maximum block size.
        const ComputeSize rule = compute_launch_size(shape.get_block_max_size(), extent.width, extent.height, extent.depth);
        EXPECT_EQ(expected.block.width, rule.block.width);
        const std::vector<std::uint32_t> w = read_words(out);
        EXPECT_EQ(w[0], impl::work_dimension(expected));
        EXPECT_EQ(w[1], expected.grid.width);
        EXPECT_EQ(w[4], expected.block.width);
        if (w[0] >= 2) {
            EXPECT_EQ(w[2], expected.grid.height);
            EXPECT_EQ(w[5], expected.block.height);
        }
        // Any depth above 1 forces three dimensions, and the third grid size is the depth itself.
        if (extent.depth > 1) {
            EXPECT_EQ(w[0], 3u);
            EXPECT_EQ(w[3], extent.depth);
        }
    }
    // A one-row extent stays two-dimensional when the block has rows.
    if (shape.ask_compute_size(97, 1, 1).block.height > 1) {
        shape.execute([&](CommandEncoder& e) {
            e.set_memory(out, 0);
            return CommandEncoder::Size{97, 1, 1};
        });
        EXPECT_EQ(read_words(out)[0], 2u);
    }
}

// Two threads each build their own Function for the same kernel on one queue and launch it 2000
// times into separate buffers. If arguments ever leaked between threads, a total would differ from
// 2000 or 4000. These whole-number sums stay exact in float.
TEST(Function, ThreadsSharingAQueueNeverSwapArguments) {
    const ClEnv env = make_cl_env();
    const float zero = 0.0f;
    auto a = MemoryHolder::Make(env.queue, &zero, sizeof zero);
    auto b = MemoryHolder::Make(env.queue, &zero, sizeof zero);
    constexpr int runs = 2000;
    auto worker = [&](const std::shared_ptr<MemoryHolder>& target, float amount) {
        Function add(env.queue, "test_accumulate", false, test::test_kernels_path);
        for (int i = 0; i < runs; ++i)
            add.execute([&](CommandEncoder& e) {
                e.set_memory(target, 0);
                e.set_float(amount, 1);
                return CommandEncoder::Size{1, 1, 1};
            });
    };
    std::thread first(worker, a, 1.0f);
    std::thread second(worker, b, 2.0f);
    first.join();
    second.join();
    // Waits for every enqueued launch before reading back the totals.
    clFinish(env.queue);
    float va = 0, vb = 0;
    ASSERT_FALSE(a->get_contents(&va, sizeof va));
    ASSERT_FALSE(b->get_contents(&vb, sizeof vb));
    EXPECT_EQ(va, runs * 1.0f);
    EXPECT_EQ(vb, runs * 2.0f);
}

// make_texture picks the image type from the extents: height and depth 1 give 1D, depth 1 alone
// gives 2D, anything deeper gives 3D, each in rgba32float. The reported limits must match the
// device's own image size queries.
TEST(Command, MakesTexturesOfTheRightKindAndReportsLimits) {
    const ClEnv env = make_cl_env();
    Command command(env.queue);
    struct Case {
        std::uint64_t w, h, d;
        TextureDesc::Type type;
    };
    for (const Case c : {Case{512, 1, 1, TextureDesc::i1d}, Case{512, 512, 1, TextureDesc::i2d},
                         Case{32, 32, 32, TextureDesc::i3d}}) {
        auto texture = command.make_texture(c.w, c.h, c.d);
        EXPECT_EQ(texture->get_type(), c.type);
        EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba32float);
        EXPECT_EQ(texture->get_width(), c.w);
        EXPECT_EQ(texture->get_depth(), c.d);
    }
    std::size_t w2 = 0, d3 = 0;
    clGetDeviceInfo(env.device, CL_DEVICE_IMAGE2D_MAX_WIDTH, sizeof w2, &w2, nullptr);
    clGetDeviceInfo(env.device, CL_DEVICE_IMAGE3D_MAX_DEPTH, sizeof d3, &d3, nullptr);
    EXPECT_EQ(command.get_max_texture_size(TextureDesc::i2d).width, w2);
    EXPECT_EQ(command.get_max_texture_size(TextureDesc::i3d).depth, d3);
    // Completion waiting starts off and follows set_wait_completed.
    EXPECT_FALSE(command.get_wait_completed());
    command.set_wait_completed(true);
    EXPECT_TRUE(command.get_wait_completed());
}

// --- Kernel base class -----------------------------------------------------------------------------

class FillKernel : public Kernel {
public:
    // Has a destination but no source, so the base class binds the destination at index 0 and
    // setup fills index 1.
    FillKernel(const void* queue, const std::shared_ptr<TextureHolder>& destination, float value)
        : Kernel(queue, "test_fill", nullptr, destination, true, test::test_kernels_path), value_(value) {}
    void setup(CommandEncoder& encoder) override { encoder.set_float(value_, 1); }

private:
    float value_;
};

TEST(Kernel, DestinationAloneIsArgumentZeroAndSetsTheExtent) {
    const ClEnv env = make_cl_env();
    // The empty pixel list supplies no initial contents; the fill must then cover all 97 x 61
    // texels.
    auto target = test::make_picture(env, 97, 61, {});
    FillKernel fill(env.queue, target, 0.75f);
    fill.process();
    for (float v : test::read_picture(target)) ASSERT_EQ(v, 0.75f);
}

TEST(Kernel, EncoderHookBindsTheExtraArguments) {
    const ClEnv env = make_cl_env();
    auto source = test::make_picture(env, 13, 11, test::noise_pixels(13, 11, 3));
    auto target = test::make_picture(env, 13, 11, {});
    Kernel add(env.queue, "test_add", source, target, true, test::test_kernels_path);
    // The hook binds argument 2 and returns an empty Size, yet the launch still covers the whole
    // 13 x 11 picture, as the per-texel check proves.
    add.encoder_hook = [](CommandEncoder& e) {
        e.set_float(0.5f, 2);
        return CommandEncoder::Size{};
    };
    add.process();
    const auto in = test::read_picture(source), out = test::read_picture(target);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i] + 0.5f);
}

TEST(Kernel, WithoutTexturesTheExtentMustComeFromTheSubclass) {
    const ClEnv env = make_cl_env();
    Kernel bare(env.queue, "test_launch_shape", nullptr, nullptr, true, test::test_kernels_path);
    // With neither textures nor an extent from the subclass, process fails and names the kernel.
    EXPECT_EQ(error_of([&] { bare.process(); }), "get_encoder_size must be defined for kernel: test_launch_shape");
}

class RecordingKernel : public PassKernel {
public:
    using PassKernel::PassKernel;
    // Records the destination passed through the virtual setter, so the test can see that
    // process_textures routes through overrides.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override {
        recorded = destination;
        PassKernel::set_destination(destination);
    }
    std::shared_ptr<TextureHolder> recorded;
};

TEST(Kernel, ProcessTexturesGoesThroughTheOverrides) {
    const ClEnv env = make_cl_env();
    auto source = test::make_picture(env, 5, 3, test::noise_pixels(5, 3, 4));
    auto target = test::make_picture(env, 5, 3, {});
    RecordingKernel copy(env.queue, nullptr, nullptr, true);
    // Neither texture was given at construction; process_textures must install both before running
    // the copy.
    copy.process_textures(source, target);
    EXPECT_EQ(copy.recorded, target);
    EXPECT_EQ(copy.get_source(), source);
    EXPECT_EQ(test::read_picture(target), test::read_picture(source));
}

TEST(Kernel, ViewportRecordIsStoredAndHandedBack) {
    const ClEnv env = make_cl_env();
    PassKernel copy(env.queue);
    EXPECT_EQ(copy.get_mask(), nullptr);
    auto viewport = std::make_shared<Viewport>();
    viewport->origin = {0.25f, 0.5f};
    // The mask and the viewport accessors return the very pointer stored, and the mask starts out
    // null.
    copy.set_mask(viewport);
    EXPECT_EQ(copy.get_mask(), viewport);
    EXPECT_EQ(copy.get_viewport(), viewport);
    EXPECT_EQ(copy.get_name(), "kernel_quenatix_pass");
}

// --- Pass kernel -----------------------------------------------------------------------------------

TEST(PassKernel, CopiesFullHdBitExact) {
    const ClEnv env = make_cl_env();
    const auto pixels = test::noise_pixels(1920, 1080, 7);
    auto source = test::make_picture(env, 1920, 1080, pixels);
    auto target = test::make_picture(env, 1920, 1080, {});
    PassKernel(env.queue, source, target, true).process();
    const auto out = test::read_picture(target);
    ASSERT_EQ(out.size(), pixels.size());
    // A same-size pass must copy the pixels bit for bit, so the whole frame is compared with
    // memcmp rather than a tolerance.
    EXPECT_EQ(std::memcmp(out.data(), pixels.data(), pixels.size() * sizeof(float)), 0);
}

TEST(PassKernel, ResizesBilinearlyCornerToCorner) {
    const ClEnv env = make_cl_env();
    struct Case {
        int sw, sh, dw, dh;
    };
    // Destination texel x maps to source coordinate x / (dw - 1) * (sw - 1), so corners meet
    // corners. For 100 to 200, x = 199 lands on 199 / 199 * 99 = 99, the last source texel.
    for (const Case c : {Case{100, 100, 200, 200}, Case{97, 61, 49, 31}, Case{7, 5, 1, 1}, Case{7, 5, 13, 1}}) {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
        const auto pixels = test::noise_pixels(c.sw, c.sh, 11);
        auto source = test::make_picture(env, c.sw, c.sh, pixels);
        auto target = test::make_picture(env, c.dw, c.dh, {});
        PassKernel(env.queue, source, target, true).process();
        const auto out = test::read_picture(target);
        float worst = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x) {
                // A destination one texel wide or high samples the first source texel of that axis.
                const float sx = c.dw > 1 ? static_cast<float>(x) / (c.dw - 1) * (c.sw - 1) : 0.0f;
                const float sy = c.dh > 1 ? static_cast<float>(y) / (c.dh - 1) * (c.sh - 1) : 0.0f;
                for (int ch = 0; ch < 4; ++ch) {
                    const float expected = test::bilinear_reference(pixels, c.sw, c.sh, sx, sy, ch);
                    const float got = out[(static_cast<std::size_t>(y) * c.dw + x) * 4 + ch];
                    ASSERT_TRUE(std::isfinite(got));
                    worst = std::max(worst, std::fabs(got - expected));
                }
            }
        // 2e-4 is the worst absolute error allowed against bilinear_reference over all texels and
        // channels.
        EXPECT_LT(worst, 2e-4f);
        // The first destination texel is the first source texel.
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(out[ch], pixels[ch], 1e-6f);
    }
}

TEST(PassKernel, QueuesFreedByTheHostNeverInheritAnotherContextsKernels) {
    // A host may free its queue after a frame; the kernels cached for it must not be handed to a new
    // queue that happens to get the same handle.
    const ClEnv base = make_cl_env();
    const auto pixels = test::noise_pixels(9, 7, 3);
    std::vector<cl_command_queue> seen;
    // Each of six rounds makes its own context and queue and checks the new handle against every
    // earlier one. The copy must then come out exact using only kernels built for the new queue.
    for (int round = 0; round < 6; ++round) {
        cl_int status = CL_SUCCESS;
        cl_context context = clCreateContext(nullptr, 1, &base.device, nullptr, nullptr, &status);
        ASSERT_EQ(status, CL_SUCCESS);
        cl_command_queue queue = clCreateCommandQueue(context, base.device, 0, &status);
        ASSERT_EQ(status, CL_SUCCESS);
        for (cl_command_queue old : seen) EXPECT_NE(queue, old) << "round " << round;
        seen.push_back(queue);
        {
            // The textures live in this inner scope, so they are destroyed before the queue and
            // context are released at the end of the round.
            const ClEnv env{base.device, context, queue};
            auto source = test::make_picture(env, 9, 7, pixels);
            auto target = test::make_picture(env, 9, 7, {});
            PassKernel(queue, source, target, true).process();
            EXPECT_EQ(test::read_picture(target), pixels);
        }
        clReleaseCommandQueue(queue);
        clReleaseContext(context);
    }
}

// The runtime takes the default library path from the source its user installs (the plug-in layer's,
// which names the built-in text); a function's own path still comes first.
TEST(LibraryPathSource, FunctionsWithoutAPathOfTheirOwnAskTheInstalledSource) {
    const ClEnv env = make_cl_env();
    // With an empty path and no installed source there is no library to build from, so
    // construction throws.
    EXPECT_THROW(Function(env.queue, "test_fill", true, ""), std::runtime_error);
    set_library_path_source([] { return std::string(test::test_kernels_path); });
    EXPECT_EQ(default_library_path(), test::test_kernels_path);
    EXPECT_NO_THROW(Function(env.queue, "test_fill", true, ""));
    // Removing the source makes the default path empty again.
    set_library_path_source(nullptr);
    EXPECT_EQ(default_library_path(), "");
    // The built-in pass kernel still builds with an empty path and no installed source.
    EXPECT_NO_THROW(Function(env.queue, "kernel_quenatix_pass", true, ""));
}

} // namespace
} // namespace quenatix

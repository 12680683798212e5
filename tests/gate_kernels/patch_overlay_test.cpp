// The damage overlay kernels against the patch drawn on the CPU, and the patch record's layout as
// the device sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gate_kernels/patch_reference.h"
#include "gpu/kernel.h"
#include "gpu/kernel_arguments.h"
#include "gpu/memory.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// Odd sizes, so patch centres and texel edges do not line up by chance.
constexpr int W = 23, H = 17;

// A patch texture and the record that places it; each is uploaded separately for the kernel.
struct Patch {
    Picture texture;
    patch_params_t record;
};

// Runs the overlay kernel of patches.size() patches over `frame`.
Picture run_overlay(const Picture& frame, const std::vector<Patch>& patches, const Picture& mask) {
    const void* queue = test::shared_env().queue;
    const auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    std::vector<std::shared_ptr<TextureHolder>> textures;
    std::vector<std::shared_ptr<MemoryHolder>> records;
    for (const Patch& p : patches) {
        textures.push_back(test::upload(p.texture));
        // The record is uploaded at its host size, 88 bytes, which the layout test ties to the
        // device struct.
        records.push_back(MemoryHolder::Make(queue, &p.record, sizeof p.record, MemFlags::read_only));
    }
    const auto mask_texture = test::upload(mask);
    // The patch count is spliced into the kernel name, so n patches select
    // kernel_quenatix_patch0n_overlay; the tests use 1 to 6.
    Kernel kernel(queue, "kernel_quenatix_patch0" + std::to_string(patches.size()) + "_overlay", test::upload(frame),
                  destination, true);
    kernel.encoder_hook = [&](CommandEncoder& encoder) {
        KernelArguments arguments(encoder, Kernel::first_setup_argument);
        // The extra arguments follow the kernel's own setup arguments: a texture and a record for
        // each patch in order, then the mask last.
        for (std::size_t i = 0; i < patches.size(); ++i) arguments.add(textures[i], records[i]);
        arguments.add(mask_texture);
        return CommandEncoder::Size{};
    };
    kernel.process();
    return test::download(destination);
}

// Every texel within reach of the CPU picture of the same patches; where a patch position lies on a
// texel edge, either neighbour is accepted.
void expect_matches_reference(const Picture& frame, const std::vector<Patch>& patches, const Picture& mask,
                              const Picture& out, const std::string& what) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Each patch is applied to every candidate left by the patch before, because
            // reference_patch can give several results where a position lies on a texel edge.
            std::vector<Rgba> candidates = {frame.at(x, y)};
            for (const Patch& p : patches) {
                std::vector<Rgba> next;
                for (const Rgba& c : candidates)
                    for (const Rgba& r : test::reference_patch(c, x, y, W, H, p.texture, p.record, &mask))
                        next.push_back(r);
                candidates = std::move(next);
            }
            const Rgba got = out.at(x, y);
            const auto close = [&](const Rgba& c) {
                for (int i = 0; i < 4; ++i)
                    if (std::fabs(got[i] - c[i]) > 2e-4f) return false;
                return true;
            };
            if (std::none_of(candidates.begin(), candidates.end(), close)) {
                // Only the first candidate is printed, alongside how many candidates were
                // accepted.
                const Rgba& c = candidates.front();
                FAIL() << what << " at " << x << ", " << y << ": got " << got[0] << " " << got[1] << " " << got[2] << " "
                       << got[3] << ", expected " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " (of "
                       << candidates.size() << " choices)";
            }
        }
}

// Noise, plus two opaque black texels at a corner and in the middle of the right edge.
Picture patch_fixture(int width, int height, unsigned seed) {
    Picture p = test::noise(width, height, seed, 0.0f, 1.0f);
    // Black texels with full alpha: they must leave the picture alone.
    p.set(0, 0, {0, 0, 0, 1});
    p.set(width - 1, height / 2, {0, 0, 0, 1});
    return p;
}

// A record at (x, y) in frame fractions, with viewport scale 1, opacity 0.8 and full tint; the
// tests change only the fields they need.
patch_params_t centred(float x, float y) {
    patch_params_t p;
    p.position[0] = x;
    p.position[1] = y;
    p.viewport_scale = 1.0f;
    p.opacity = 0.8f;
    p.chromaticity = 1.0f;
    return p;
}

// A 1 x 1 mask counts as no mask, as TheDamageMaskMultipliesEveryPatch checks, so this zero texel
// hides nothing.
const Picture one_texel_mask(1, 1, Rgba{0, 0, 0, 0});

TEST(PatchOverlay, OnePatchMatchesTheReference) {
    struct Case {
        const char* name;
        void (*shape)(patch_params_t&);
    };
    const Case cases[] = {
        {"plain", [](patch_params_t&) {}},
        {"flipped", [](patch_params_t& p) { p.flip_horizontal = p.flip_vertical = 1; }},
        {"flipped across", [](patch_params_t& p) { p.flip_horizontal = 1; }},
        {"turned and stretched",
         [](patch_params_t& p) {
             p.angle = 0.6f;
             p.scale[0] = 0.8f;
             p.scale[1] = 1.3f;
         }},
        {"warped",
         [](patch_params_t& p) {
             // The warp matrix is built from eight offsets and copied into the record's warp
             // field.
             const auto warp = make_warp_matrix({-0.2f, -0.1f, -0.3f, 0.1f, -0.2f, -0.25f, 0.05f, -0.2f}, true);
             std::copy(warp.begin(), warp.end(), p.warp);
         }},
        {"negative", [](patch_params_t& p) { p.inverse = 1; p.opacity = 1.0f; }},
        {"own colours", [](patch_params_t& p) { p.chromaticity = 0.0f; }},
        {"half tint", [](patch_params_t& p) { p.chromaticity = 0.5f; }},
        {"overlay", [](patch_params_t& p) { p.overlay = 1; p.chromaticity = 0.5f; }},
        {"negative overlay", [](patch_params_t& p) { p.overlay = 1; p.inverse = 1; }},
        {"small window", [](patch_params_t& p) { p.viewport_scale = 0.25f; }},
        {"at the corner", [](patch_params_t& p) { p.position[0] = 0.0625f; p.position[1] = 0.9375f; }},
        {"enlarged", [](patch_params_t& p) { p.scale[0] = p.scale[1] = 2.5f; p.viewport_scale = 2.0f; }},
    };
    const Picture frame = test::noise(W, H, 3, 0.0f, 1.0f);
    const Picture texture = patch_fixture(7, 5, 11);
    for (const Case& c : cases) {
        Patch patch{texture, centred(0.5f, 0.5f)};
        c.shape(patch.record);
        const Picture out = run_overlay(frame, {patch}, one_texel_mask);
        expect_matches_reference(frame, {patch}, one_texel_mask, out, c.name);
        // Each case must also change the frame by more than 0.01, so a case that draws nothing
        // cannot pass by matching the unchanged picture.
        EXPECT_GT(test::max_difference(out, frame).value, 0.01f) << c.name << ": the patch drew nothing";
    }
}

TEST(PatchOverlay, PatchesThatCannotShowLeaveThePictureExactly) {
    const Picture frame = test::noise(W, H, 4, 0.0f, 1.0f);
    struct Case {
        const char* name;
        Patch patch;
    };
    Patch black{Picture(7, 5, Rgba{0, 0, 0, 1}), centred(0.5f, 0.5f)};
    Patch zero_scale{patch_fixture(7, 5, 12), centred(0.5f, 0.5f)};
    zero_scale.record.scale[0] = 0.0f;
    Patch zero_scale_y{patch_fixture(7, 5, 12), centred(0.5f, 0.5f)};
    zero_scale_y.record.scale[1] = 0.0f;
    // Positions far outside the frame, up to 3e9, must draw nothing and leave the picture exact.
    Patch far{patch_fixture(7, 5, 12), centred(5.0f, -3.0f)};
    Patch very_far{patch_fixture(7, 5, 12), centred(3e9f, -3e9f)};
    Patch transparent{patch_fixture(7, 5, 12), centred(0.5f, 0.5f)};
    transparent.record.opacity = 0.0f;
    const Case cases[] = {{"black patch", black},      {"scale x 0", zero_scale}, {"scale y 0", zero_scale_y},
                          {"far outside", far},        {"very far outside", very_far},
                          {"opacity 0", transparent}};
    for (const Case& c : cases) {
        const Picture out = run_overlay(frame, {c.patch}, one_texel_mask);
        // Exact equality: each of these patches must leave every texel untouched, not merely
        // close.
        EXPECT_EQ(out.pixels, frame.pixels) << c.name;
    }
}

TEST(PatchOverlay, TheDamageMaskMultipliesEveryPatch) {
    const Picture frame = test::noise(W, H, 5, 0.0f, 1.0f);
    const Patch patch{patch_fixture(7, 5, 13), centred(0.5f, 0.5f)};
    // A black mask removes the patch.
    const Picture black(W, H, Rgba{0, 0, 0, 0});
    // An all-zero mask of frame size removes the patch completely.
    EXPECT_EQ(run_overlay(frame, {patch}, black).pixels, frame.pixels);
    // A graded mask scales it texel by texel.
    Picture graded(W, H, Rgba{0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The mask weight rises from 0 in column 0 to 1 in column 22; column 11 gets 0.5.
            const float m = static_cast<float>(x) / (W - 1);
            graded.set(x, y, {m, m, m, 1});
        }
    expect_matches_reference(frame, {patch}, graded, run_overlay(frame, {patch}, graded), "graded mask");
    // A 1 x 1 mask means no mask, whatever it holds.
    const Picture white_texel(1, 1, Rgba{1, 1, 1, 1});
    // Whatever its single texel holds, a 1 x 1 mask gives the same picture as the zero one.
    EXPECT_EQ(run_overlay(frame, {patch}, white_texel).pixels, run_overlay(frame, {patch}, one_texel_mask).pixels);
}

TEST(PatchOverlay, SixPatchesApplyInOrder) {
    const Picture frame = test::noise(W, H, 6, 0.0f, 1.0f);
    std::vector<Patch> patches;
    // Patches 1 and 3 sit on the same spot, and patch 5 overlaps them, so the result depends on
    // the order they are drawn in.
    const float places[6][2] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.625f, 0.5f}};
    for (int i = 0; i < 6; ++i) {
        // Sizes cycle through widths 5 and 7 and heights 3, 5 and 7, so the textures differ in
        // shape.
        Patch p{patch_fixture(5 + 2 * (i % 2), 3 + 2 * (i % 3), 20 + i), centred(places[i][0], places[i][1])};
        // Patch 3 is a negative one, and each patch is turned by 0.3 radians more than the last.
        p.record.inverse = i == 3 ? 1 : 0;
        p.record.angle = 0.3f * i;
        patches.push_back(p);
    }
    // Every prefix from one to six patches is checked, so each of the patch01 to patch06 kernels
    // runs.
    for (std::size_t n = 1; n <= 6; ++n) {
        const std::vector<Patch> first(patches.begin(), patches.begin() + n);
        expect_matches_reference(frame, first, one_texel_mask, run_overlay(frame, first, one_texel_mask),
                                 std::to_string(n) + " patches");
    }
}

TEST(PatchRecord, TheDeviceReadsThe88ByteLayout) {
    // A small device kernel reports the struct's size and field offsets as floats, compiled with
    // the shared library.
    const cl_program program = test::build_with_library(test::shared_env(), R"(
__kernel void patch_record_layout(__global float* out) {
    out[0] = (float)sizeof(patch_params_t);
    out[1] = (float)__builtin_offsetof(patch_params_t, scale);
    out[2] = (float)__builtin_offsetof(patch_params_t, viewport_scale);
    out[3] = (float)__builtin_offsetof(patch_params_t, angle);
    out[4] = (float)__builtin_offsetof(patch_params_t, warp);
    out[5] = (float)__builtin_offsetof(patch_params_t, opacity);
    out[6] = (float)__builtin_offsetof(patch_params_t, flip_vertical);
    out[7] = (float)__builtin_offsetof(patch_params_t, mask_mode);
}
)");
    const std::vector<float> got = test::run_buffer_kernel(test::shared_env(), program, "patch_record_layout", 1, 8, 0, {});
    // Warp spans bytes 24 to 60, that is 36 bytes, and mask_mode at 84 is the last four bytes of
    // 88.
    const std::vector<float> expected = {88, 8, 16, 20, 24, 60, 68, 84};
    EXPECT_EQ(got, expected);
    // The host struct must be the same 88 bytes, because records are uploaded by their host size
    // and read with the device layout.
    EXPECT_EQ(sizeof(patch_params_t), 88u);
}

} // namespace
} // namespace quenatix

#pragma once
// One damage layer (dust, hairs or scratches) drawn over the frame: a number of patches, each a damage
// image of the layer's kind placed with a random position, size, rotation, warp, flip and opacity,
// drawn in passes of at most six patches.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/kernel.h"
#include "gpu/memory.h"
#include "overscan/kernels/patch_params.h"
#include "overscan/patch_repository.h"
#include "state/patch_state.h"

namespace quenatix {

namespace impl {
struct PatchKernelImpl;
}

class PatchKernel : public PassKernel {
public:
    struct Options {
        bool amount_jitter = false;  // vary the patch count from frame to frame
        bool freeze = false;         // keep images and placements from frame to frame
        // multiplied into every patch; a 1 x 1 texture (or none) leaves them unmasked
        std::shared_ptr<TextureHolder> damage_mask;
    };

    // One overlay dispatch.
    struct Pass {
        std::string kernel_name;
        int first = 0;
        int count = 0;
        bool reads_layer_source = false;
    };

    PatchKernel(const void* command_queue, const states::PatchState& state,
                const std::shared_ptr<const PatchBundle>& bundle, const Options& options,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                bool wait_until_completed = false, const std::string& library_path = std::string());
    ~PatchKernel() override;

    // Takes the state, forgets the layer's textures and counts its negative patches anew.
    void set_state(const states::PatchState& state);
    // Draws the layer into the destination, or copies the source when no patch is drawn.
    void process() override;

    // Diagnostics of the last process(): the patches drawn, the passes run and the area group that
    // each gathered texture came from.
    std::uint32_t drawn_count() const;
    const std::vector<Pass>& passes() const;
    const std::vector<std::uint64_t>& texture_areas() const;

private:
    std::shared_ptr<impl::PatchKernelImpl> impl_;
};

// The patch count of a layer: amount x amount_factor (x 1 when frozen), floored; 0 when that is
// negative or not a number, and never more than the amount slider's largest value after the
// total-amount factor.
std::uint32_t patch_count(const states::PatchState& state, bool freeze);
constexpr std::uint32_t max_patch_count = 192;

// Passes of six patches, then one for the rest.
std::vector<PatchKernel::Pass> plan_patch_passes(std::uint32_t patches);

// The record's placement fitted to a W x H pass source: moved into the viewport (origin and extent in
// parts of the frame; none means the whole frame) and sized relative to the reference width.
void fit_patch_params(patch_params_t& record, const Viewport* viewport, std::uint64_t width, std::uint64_t height,
                      float reference_width);

namespace impl {

struct PatchKernelImpl {
    states::PatchState state;
    std::shared_ptr<const PatchBundle> bundle;
    PatchKernel::Options options;
    std::vector<std::shared_ptr<TextureHolder>> textures;
    std::vector<std::uint64_t> texture_areas;
    std::vector<std::shared_ptr<MemoryHolder>> params_buffers;
    std::shared_ptr<TextureHolder> placeholder;
    std::int32_t inverse_count = 0;
    std::uint32_t drawn = 0;
    std::vector<PatchKernel::Pass> passes;

    std::uint32_t patch_count() const { return quenatix::patch_count(state, options.freeze); }
    // Takes the state, forgets the textures and counts the negative patches: the patch count times the
    // mapped negative balance, truncated.
    void set_state(const states::PatchState& state);
    // One record drawn from the shared engine (counts down the negative patches).
    patch_params_t make_patch_params();
};

// One pass: 1 to 6 patches of a layer, from patch number `first` on.
class PatchNxKernel : public quenatix::Kernel {
public:
    PatchNxKernel(const void* command_queue, const std::string& kernel_name, int first, int count,
                  const std::shared_ptr<PatchKernelImpl>& impl, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = std::string());
    ~PatchNxKernel() override;

    void process() override;

private:
    // Gathers textures for the layer until it holds as many as it draws patches.
    void fill_patch_textures();
    CommandEncoder::Size encode_arguments(CommandEncoder& encoder);

    std::shared_ptr<PatchKernelImpl> impl_;
    int first_ = 0;
    int count_ = 0;
};

} // namespace impl

} // namespace quenatix

#pragma once
// Chromatic-aberration reduction: finds thin bright-edged detail on a reduced copy of the picture and
// there replaces each pixel's chroma by a local average, keeping its lightness.
#include <functional>
#include <memory>
#include <string>

#include "gpu/resample.h"
#include "processor/kernels/state_kernel.h"

namespace quenatix {

// The base pass ("kernel_bilinear") scales the source into the small copy; the inner kernels and the
// generic blur, edge, dilate and chroma-average kernels do the rest (see process()).
class CAReductionKernel : public ResampleKernel, public StateOptions {
public:
    struct WorkTextures {
        std::shared_ptr<TextureHolder> small_copy;      // the resampled source, later chroma-averaged
        std::shared_ptr<TextureHolder> highlight_blur;  // log-space blur of the small copy
        std::shared_ptr<TextureHolder> path_mask;       // edges of the small copy, later the fringe mask
    };

    // The steps of one run, in order.
    enum class Pass { resampled, highlights_blurred, edges_found, overlay, mask_widened, chroma_averaged, reduced };
    using PassObserver = std::function<void(Pass, const WorkTextures&)>;

    CAReductionKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& source = nullptr,
                      const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    ~CAReductionKernel() override;
    CAReductionKernel(const CAReductionKernel&) = delete;
    CAReductionKernel& operator=(const CAReductionKernel&) = delete;

    // Throws std::runtime_error without a source or a destination; GPU failures throw as usual.
    void process() override;

    // The caller's destination; the base keeps its own (the small copy) for the resample pass.
    const std::shared_ptr<TextureHolder>& get_destination() const override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The source's description at min(basic_size / height, 1) of its size (products truncated),
    // never smaller than 1 x 1.
    static TextureDesc working_desc(const TextureDesc& source, float basic_size);

    // Test hook: the observer sees the work textures after every pass, and while one is set the
    // work textures outlive the run.
    void set_pass_observer(PassObserver observer) { observer_ = std::move(observer); }
    const WorkTextures& get_work_textures() const { return work_; }

private:
    void prepare_work_textures(const TextureDesc& desc);
    void release_work_textures();
    void notify(Pass pass) const;

    std::shared_ptr<TextureHolder> destination_;
    WorkTextures work_;
    std::shared_ptr<Kernel> overlay_;    // "kernel_ca_reduction_overlay"
    std::shared_ptr<Kernel> reduction_;  // "kernel_ca_reduction"
    PassObserver observer_;
};

} // namespace quenatix

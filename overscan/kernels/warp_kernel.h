#pragma once
// A whole picture through a damage patch's perspective warp: the same matrix the patch overlays read
// (patch_params.h), applied to the frame. Where the warped position leaves the picture, opaque black.
#include <array>
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

class WarpKernel : public Kernel {
public:
    // `warp` is stored column by column, as make_warp_matrix() gives it.
    WarpKernel(const void* command_queue, const std::array<float, 9>& warp,
               const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
               bool wait_until_completed = false, const std::string& library_path = std::string());
    ~WarpKernel() override;

    // Through a temporary texture when source and destination are one, since texels move.
    void process() override;

    const std::array<float, 9>& get_warp() const { return warp_; }

private:
    std::array<float, 9> warp_;
};

} // namespace quenatix

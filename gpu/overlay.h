#pragma once
// Fits an overlay image into the destination (keeping its aspect ratio), centres it, optionally
// mirrors it and lays it over the source with an opacity.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "gpu/math/vector.h"

namespace quenatix {

class OverlayKernel : public Kernel {
public:
    struct Options {
        float opacity = 1.0f;
        bool is_h_flipped = false;
        bool is_v_flipped = false;
    };

    // interpolation_mode: how the overlay is resampled into its fitted size (Bilinear 0, Bicubic 1,
    // Smooth bicubic 2, Box average 3).
    OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& overlay,
                  const Options& options, int interpolation_mode, bool wait_until_completed = false,
                  const std::string& library_path = std::string());
    ~OverlayKernel() override;

    // Arguments after the two textures; none before a fit exists (the launch then fails).
    void setup(CommandEncoder& encoder) override;
    // Refits when the destination's size differs from the one of the last fit.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
    // Drops the fitted overlay and refits.
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);

    const std::shared_ptr<TextureHolder>& get_overlay() const { return overlay_; }
    const std::shared_ptr<TextureHolder>& get_fitted_overlay() const { return fitted_; }
    const math::float2& get_offset() const { return offset_; }
    const Options& get_options() const { return options_; }
    void set_options(const Options& options) { options_ = options; }

private:
    void fit();

    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> fitted_;
    int interpolation_mode_;
    Options options_;
    math::float2 offset_{0.0f, 0.0f};
    std::uint64_t fitted_for_width_ = 0;
    std::uint64_t fitted_for_height_ = 0;
};

} // namespace quenatix

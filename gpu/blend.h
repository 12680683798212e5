#pragma once
// Lays an overlay texture of any size over the source through a blending mode, an opacity and an
// optional mask.
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

class BlendKernel : public Kernel {
public:
    // mode: a blending mode (Normal 0, Luminosity 1, Color 2, Mix 3, Overlay 4, Min 5, Max 6, Add 7,
    // Subtract 8); int_mode: the interpolation of overlays of another size (Bilinear 0, Bicubic 1,
    // Smooth bicubic 2, Box average 3). Without a mask, a 1 x 1 mask of 1.0 stands in, so that the
    // weights are the opacity.
    BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& overlay,
                const std::shared_ptr<TextureHolder>& mask, float opacity, int mode, int int_mode,
                bool wait_until_completed = false, const std::string& library_path = std::string());
    ~BlendKernel() override;

    // Arguments after the two textures; none without an overlay (the launch then fails).
    void setup(CommandEncoder& encoder) override;
    // A source reduced bicubically is launched in runs of texels of a row, which share their reads.
    void process() override;

    void set_opacity(float opacity) { opacity_ = opacity; }
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }
    float get_opacity() const { return opacity_; }
    const std::shared_ptr<TextureHolder>& get_overlay() const { return overlay_; }
    const std::shared_ptr<TextureHolder>& get_mask_texture() const { return mask_; }

private:
    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> mask_;
    float opacity_;
    int mode_;
    int int_mode_;
};

} // namespace quenatix

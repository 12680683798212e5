#pragma once
// Three small kernels that place one image relative to another for the overscan frame: the picture
// scaled and shifted into the frame's texture, the gate frame (or its damage mask) centred over the
// picture, and a picture placed at an offset inside a larger texture that is red elsewhere.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "gpu/math/vector.h"

namespace quenatix {

class TransformKernel : public Kernel {
public:
    struct Options {
        float x = 0.0f;  // shift, as a share of the destination's width; negative moves right
        float y = 0.0f;
        float angle = 0.0f;  // radians
        float scale_x = 1.0f;
        float scale_y = 1.0f;
    };

    TransformKernel(const void* command_queue, const Options& options,
                    const std::shared_ptr<TextureHolder>& source = nullptr,
                    const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~TransformKernel() override;

    // Through a temporary texture, so source and destination may be the same. Nothing happens without
    // a destination.
    void process() override;

    const Options& get_transform() const { return options_; }

private:
    Options options_;
};

class OverscanOverlayKernel : public Kernel {
public:
    struct Options {
        float opacity = 1.0f;
        bool is_h_flipped = false;
        bool is_v_flipped = false;
    };

    OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination,
                          const std::shared_ptr<TextureHolder>& overlay, const Options& options,
                          bool wait_until_completed = false, const std::string& library_path = std::string());
    ~OverscanOverlayKernel() override;

    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);
    // Centres the overlay on the destination, then binds overlay, opacity, flips and offset.
    void setup(CommandEncoder& encoder) override;

    // The offset of the last setup, in destination pixels.
    const math::float2& get_offset() const { return offset_; }

private:
    std::shared_ptr<TextureHolder> overlay_;
    Options options_;
    math::float2 offset_{0.0f, 0.0f};
};

class ViewportOverlayKernel : public Kernel {
public:
    // `offset` in destination pixels.
    ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination,
                          const std::shared_ptr<TextureHolder>& overlay, const math::float2& offset,
                          bool wait_until_completed = false, const std::string& library_path = std::string());
    ~ViewportOverlayKernel() override;

    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<TextureHolder> overlay_;
    math::float2 offset_;
};

} // namespace quenatix

#pragma once
// Exposure monitor: every pixel takes the colour of its luminance zone, and a legend (a grey gradient
// bar and a numbered scale beside it) is laid over the frame so that the zones can be read.
#include <memory>
#include <string>

#include "gpu/memory.h"
#include "gpu/overlay.h"

namespace quenatix {

class FalseColorsKernel : public OverlayKernel {
public:
    struct Options {
        bool scale_enabled = true;  // draw the legend
    };

    FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
                      const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    FalseColorsKernel(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                      const std::string& library_path = std::string());
    ~FalseColorsKernel() override;

    void set_scale_enabled(bool enabled) { options_.scale_enabled = enabled; }
    bool get_scale_enabled() const { return options_.scale_enabled; }

    // Also fetches the legend images of the new destination's size class.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
    // The gradient bar, the zone colours, then the scale. A legend image that could not be had (its
    // decode failed) leaves its pass out; the zone colours are always drawn.
    void process() override;

    // The palette: r, g, b of every zone, zone 0 first.
    static constexpr int levels = 16;
    const std::shared_ptr<OverlayKernel>& get_scale_overlay() const { return scale_overlay_; }
    const std::shared_ptr<Kernel>& get_zone_kernel() const { return zone_kernel_; }

private:
    Options options_;
    std::shared_ptr<MemoryHolder> palette_;
    std::shared_ptr<Kernel> zone_kernel_;
    std::shared_ptr<OverlayKernel> scale_overlay_;
};

} // namespace quenatix

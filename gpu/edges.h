#pragma once
// Edge map of a picture: a blur, a 3 x 3 luma derivative, a blur of the edge map, and a bilinear
// resample into the destination.
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

class EdgesDetector : public Kernel {
public:
    struct Options {
        float pre_blur = 1.0f;   // detail of the first blur: radius (1 - pre_blur) * 15 + 1
        float post_blur = 0.0f;  // radius of the blur of the edge map
        float radius = 1.0f;     // distance of the derivative taps, in texels
        float strength = 1.0f;   // factor of the squared derivatives
    };

    EdgesDetector(const void* command_queue, const Options& options,
                  const std::shared_ptr<TextureHolder>& source = nullptr,
                  const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                  const std::string& library_path = std::string());
    ~EdgesDetector() override;

    void process() override;
    // The derivative kernel's arguments after the two textures.
    void setup(CommandEncoder& encoder) override;

    const Options& get_options() const { return options_; }
    void set_options(const Options& options) { options_ = options; }

    static float pre_blur_radius(float pre_blur) { return (1.0f - pre_blur) * 15.0f + 1.0f; }

private:
    Options options_;
};

} // namespace quenatix

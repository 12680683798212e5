/*
 * Holds two luminance thresholds, low defaulting to 0 and high to 1, which setup() passes to the
 * GPU kernel on every run until set_thresholds replaces them.
 */
#pragma once
// Monitoring overlay that marks crushed shadows blue and clipped highlights red by luminance.
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

class ClippingColorsKernel : public Kernel {
public:
    ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source = nullptr,
                         const std::shared_ptr<TextureHolder>& destination = nullptr,
                         bool wait_until_completed = false, const std::string& library_path = std::string());
    ~ClippingColorsKernel() override;

    // No order or range is enforced; the values are used as given.
    void set_thresholds(float low, float high);
    float get_low() const { return low_; }
    float get_high() const { return high_; }

    void setup(CommandEncoder& encoder) override;

private:
    float low_ = 0.0f;
    float high_ = 1.0f;
};

} // namespace quenatix

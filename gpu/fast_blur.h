#pragma once
// A separable blur in two passes of "kernel_convolve2_line": each bilinear read falls between two
// neighbouring taps at their weighted position, so a pass reads half as many texels as it has taps.
// Large radii are blurred on a copy reduced by a power of two and enlarged back.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gpu/command_encoder.h"
#include "gpu/kernel.h"
#include "gpu/memory.h"

namespace quenatix {

// The folded taps of one radius, as the kernel reads them.
struct FastBlurTaps {
    std::vector<float> weights;  // one per bilinear read pair
    std::vector<float> offsets;  // in texels from the centre
    float scale = 1.0f;          // the factor by which the picture is reduced before blurring
};

// Weight kinds of FastBlur.
enum FastBlurKind : int {
    fast_blur_gaussian = 0,
    fast_blur_quadratic = 1,
};

// The taps for a radius; a negative, NaN or infinite radius counts as 0.
FastBlurTaps fast_blur_taps(float radius, int kind);

class FastBlur : public Kernel {
public:
    struct Options {
        std::shared_ptr<MemoryHolder> weights;
        std::shared_ptr<MemoryHolder> offsets;
        int samples = 0;
        float scale = 1.0f;
        std::uint64_t run = 1;  // texels per work item along a pass
    };

    // The largest sigma blurred at full scale.
    static constexpr int max_sigma = 17;

    FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, float radius, int kind,
             bool wait_until_completed = false, const std::string& library_path = std::string());
    FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed = false,
             const std::string& library_path = std::string());
    ~FastBlur() override;

    // Recomputes the taps and uploads them as new buffers.
    void set_radius(float radius);
    // Blurs the current source into the current destination. Throws std::runtime_error without both.
    void process() override;
    void fast_process(const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                      const Options& options);

    const Options& get_options() const { return options_; }
    const std::array<float, 4>& get_radius() const { return radius_; }
    int get_kind() const { return kind_; }
    // Diagnostics: the size of the work texture of the last blur ({0, 0, 0} when none was made).
    const CommandEncoder::Size& get_last_work_size() const { return last_work_size_; }

private:
    void convolve_line(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                       const Options& options, float dx, float dy);

    std::array<float, 4> radius_{};
    Options options_;
    int kind_ = fast_blur_gaussian;
    CommandEncoder::Size last_work_size_{0, 0, 0};
};

} // namespace quenatix

#pragma once
// The film-gate frame for one picture size: the four edge parts of a gate image and the two
// perforation strips from the gate texture cache, laid out on one texture by
// "kernel_quenatix_overscan", with the damage mask (1 but under the strips).
#include <cstddef>
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "gpu/memory.h"
#include "overscan/gate_table.h"
#include "state/overscan.h"

namespace quenatix {

// The kernel's parameter record as the host writes it: 68 bytes, no padding.
struct overscan_params_t {
    struct gate_t {
        float l_offset[2] = {0.0f, 0.0f};
        float r_offset[2] = {0.0f, 0.0f};
        float t_offset[2] = {0.0f, 0.0f};
        float b_offset[2] = {0.0f, 0.0f};
    } gate;
    struct perforation_t {
        float l_offset[2] = {0.0f, 0.0f};  // y: rows down, as a share of the height
        float r_offset[2] = {0.0f, 0.0f};  // x: the right strip's left edge as a share of the width
        float left_opacity = 1.0f;
        float right_opacity = 1.0f;
        float exposure = 0.0f;  // stops
        float pad = 0.0f;
    } perforation;
    float opacity = 1.0f;
};
static_assert(sizeof(overscan_params_t) == 68, "the host record is 68 bytes without padding");
static_assert(offsetof(overscan_params_t, perforation) == 32 && offsetof(overscan_params_t, opacity) == 64,
              "field offsets of the kernel's record");

// The kernel-side type is 8-byte aligned (float2 members), so the device's sizeof is 72: the buffer
// is that long, the tail zero.
constexpr std::size_t overscan_params_device_size = 72;

class OverscanAssembleKernel : public Kernel {
public:
    OverscanAssembleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination,
                           const std::shared_ptr<TextureHolder>& gate_left,
                           const std::shared_ptr<TextureHolder>& gate_right,
                           const std::shared_ptr<TextureHolder>& gate_top,
                           const std::shared_ptr<TextureHolder>& gate_bottom,
                           const std::shared_ptr<TextureHolder>& perforation_left,
                           const std::shared_ptr<TextureHolder>& perforation_right, const overscan_params_t& params,
                           bool wait_until_completed = false, const std::string& library_path = std::string());
    ~OverscanAssembleKernel() override;

    // Runs the kernel once over the destination; the damage mask is made on the first run.
    void process() override;

    const std::shared_ptr<TextureHolder>& get_damage_mask() const { return damage_mask_; }

private:
    overscan_params_t params_;
    std::shared_ptr<TextureHolder> gate_left_, gate_right_, gate_top_, gate_bottom_;
    std::shared_ptr<TextureHolder> perforation_left_, perforation_right_;
    std::shared_ptr<TextureHolder> damage_mask_;
    std::shared_ptr<MemoryHolder> params_buffer_;
};

class OverscanAssembler {
public:
    struct GateLayer {
        std::shared_ptr<TextureHolder> gate;
        std::shared_ptr<TextureHolder> mask;
    };

    // Only the work texture's description and queue are used.
    OverscanAssembler(const std::shared_ptr<TextureHolder>& work,
                      const std::shared_ptr<const OverscanBundleDefinition>& format, const states::Overscan& overscan);

    // The frame at the size of the processed gate image, or empty when a part is missing (the cache
    // has logged why).
    std::shared_ptr<GateLayer> assembly();

    // The record that assembly() fills for strips of these widths; exposed for the tests.
    static overscan_params_t make_params(const OverscanBundleDefinition& format, const states::Overscan& overscan,
                                         std::uint64_t gate_width, std::uint64_t right_strip_width);

private:
    std::shared_ptr<TextureHolder> work_;
    std::shared_ptr<const OverscanBundleDefinition> format_;
    states::Overscan overscan_;
};

} // namespace quenatix

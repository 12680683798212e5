#pragma once
// Halation and bloom together: both glows are rendered from the same source frame into two
// full-size layers (halation added to the source, bloom alone) and joined with the source in one
// pass, so that neither sees the other's glow and both mask views still work.
#include <functional>
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "state/state.h"

namespace quenatix {

class HalationKernel;
class FilmBloomKernel;

class HalationBloomMixer : public Kernel {
public:
    // Handed to the layer observer after both layers are rendered, before the joining pass; the inner
    // kernels are those of this call (empty for a tool that is off) and are released with it.
    struct Layers {
        std::shared_ptr<TextureHolder> halation;
        std::shared_ptr<TextureHolder> bloom;
        std::shared_ptr<HalationKernel> halation_kernel;
        std::shared_ptr<FilmBloomKernel> bloom_kernel;
    };
    using LayerObserver = std::function<void(const Layers&)>;

    HalationBloomMixer(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                       const std::string& library_path = std::string());
    ~HalationBloomMixer() override;
    HalationBloomMixer(const HalationBloomMixer&) = delete;
    HalationBloomMixer& operator=(const HalationBloomMixer&) = delete;

    // Saves the state's two mask views, then keeps a copy of the state with the bloom mask view
    // forced on (the bloom layer is the glow alone) and the halation mask view forced off.
    void update(const State& state);
    const State& get_options() const { return options_; }
    bool get_bloom_mask_view() const { return bloom_mask_view_; }
    bool get_halation_mask_view() const { return halation_mask_view_; }

    // Passed on to both inner kernels.
    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    const std::shared_ptr<TextureHolder>& get_overscan_mask() const { return overscan_mask_; }

    // Renders the layers of the enabled tools with new inner kernels, joins them, releases them.
    void process() override;
    // Arguments 2 to 7 of the joining pass.
    void setup(CommandEncoder& encoder) override;

    void set_layer_observer(LayerObserver observer) { observer_ = std::move(observer); }
    // Empty outside process().
    const std::shared_ptr<TextureHolder>& get_halation_layer() const { return halation_layer_; }
    const std::shared_ptr<TextureHolder>& get_bloom_layer() const { return bloom_layer_; }

private:
    void prepare_textures();
    void release_textures();

    State options_;
    bool bloom_mask_view_ = false;
    bool halation_mask_view_ = false;
    std::shared_ptr<TextureHolder> bloom_layer_;
    std::shared_ptr<TextureHolder> halation_layer_;
    std::shared_ptr<TextureHolder> overscan_mask_;
    LayerObserver observer_;
};

} // namespace quenatix

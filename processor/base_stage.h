#pragma once
// The film-look stage of the frame chain: the effect kernels of the tools present in the state, in one
// fixed order from the input colour transform to the output colour transform. The stage runs in
// emplace mode: the first enabled kernel reads the frame, the later ones work in place.
//
// Item order (tools whose kernels this build does not carry are refused, see unavailable_tools.h):
//   input transform, [source boost, camera profile], CA reduction, white balance, [film compression],
//   halation [or the halation-bloom mixer], [bloom], [vignette], [overscan], [film grain, scan grain],
//   [film print], [normalize, film profile], [print profile, print transform], [expand],
//   [colour head], [film damage], [saturation], output transform.
#include <memory>
#include <string>

#include "gpu/filter.h"
#include "gpu/kernel.h"
#include "processor/kernels/ca_reduction.h"
#include "processor/kernels/halation.h"
#include "processor/kernels/white_balance.h"
#include "processor/stream_transform.h"
#include "state/state.h"

namespace quenatix::processor {

class Base : public Filter {
public:
    // Builds the kernels of the present tools, without textures. Throws UnavailableToolError when the
    // state makes present a tool this build has no kernel for; kernel creation failures propagate.
    Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source = nullptr,
         const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
         const std::string& library_path = std::string());
    ~Base() override;

    void set_viewport(const std::shared_ptr<Viewport>& viewport);
    const std::shared_ptr<Viewport>& get_viewport() const { return viewport_; }

    // Pushes the state into the built kernels and sets every item's enabled flag; which kernels exist
    // was fixed at construction.
    void update(const State& state);

    // The colour transforms run only around real work: any present film-look tool switched on, or an
    // input colour space other than the default one.
    static bool chain_active(const State& state);

    // The built kernels; empty when their tool is absent.
    const std::shared_ptr<StreamTransform>& get_input_transform() const { return input_transform_; }
    const std::shared_ptr<StreamTransform>& get_output_transform() const { return output_transform_; }
    const std::shared_ptr<CAReductionKernel>& get_ca_reduction() const { return ca_reduction_; }
    const std::shared_ptr<WBKernel>& get_white_balance() const { return white_balance_; }
    const std::shared_ptr<HalationKernel>& get_halation() const { return halation_; }

private:
    // Declaration order is the reverse of release order.
    std::shared_ptr<StreamTransform> input_transform_;
    std::shared_ptr<StreamTransform> output_transform_;
    std::shared_ptr<CAReductionKernel> ca_reduction_;
    std::shared_ptr<WBKernel> white_balance_;
    std::shared_ptr<HalationKernel> halation_;
    std::shared_ptr<Viewport> viewport_;
};

} // namespace quenatix::processor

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
#include "overscan/overscan_mask.h"
#include "processor/kernels/bloom.h"
#include "processor/kernels/ca_reduction.h"
#include "processor/kernels/camera_profile.h"
#include "processor/kernels/color_head.h"
#include "processor/kernels/film_compression.h"
#include "processor/kernels/film_expand.h"
#include "processor/kernels/film_normalize.h"
#include "processor/kernels/film_print.h"
#include "processor/kernels/film_profile.h"
#include "processor/kernels/film_saturation.h"
#include "processor/kernels/grain.h"
#include "processor/kernels/halation.h"
#include "processor/kernels/halation_bloom_mixer.h"
#include "processor/kernels/source_boost.h"
#include "processor/kernels/vignette.h"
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
    const std::shared_ptr<StreamTransform>& get_print_transform() const { return print_transform_; }
    const std::shared_ptr<SourceBoost>& get_source_boost() const { return source_boost_; }
    const std::shared_ptr<FilmCompression>& get_film_compression() const { return film_compression_; }
    const std::shared_ptr<CameraProfileKernel>& get_camera_profile() const { return camera_profile_; }
    const std::shared_ptr<CAReductionKernel>& get_ca_reduction() const { return ca_reduction_; }
    const std::shared_ptr<WBKernel>& get_white_balance() const { return white_balance_; }
    const std::shared_ptr<HalationKernel>& get_halation() const { return halation_; }
    const std::shared_ptr<FilmBloomKernel>& get_bloom() const { return bloom_; }
    const std::shared_ptr<HalationBloomMixer>& get_mixer() const { return mixer_; }
    const std::shared_ptr<VignetteKernel>& get_vignette() const { return vignette_; }
    const std::shared_ptr<FilmGrainKernel>& get_film_grain() const { return film_grain_; }
    const std::shared_ptr<ScanGrainKernel>& get_scan_grain() const { return scan_grain_; }
    const std::shared_ptr<FilmNormalizeKernel>& get_film_normalize() const { return film_normalize_; }
    const std::shared_ptr<FilmProfileKernel>& get_film_profile() const { return film_profile_; }
    const std::shared_ptr<FilmPrintProfileKernel>& get_print_profile() const { return print_profile_; }
    const std::shared_ptr<FilmExpandKernel>& get_film_expand() const { return film_expand_; }
    const std::shared_ptr<FilmPrintKernel>& get_film_print() const { return film_print_; }
    const std::shared_ptr<FilmSaturationKernel>& get_film_saturation() const { return film_saturation_; }
    const std::shared_ptr<ColorHeadKernel>& get_color_head() const { return color_head_; }
    // Made by the gate library's maker; also an OverscanMask and a StateOptions.
    const std::shared_ptr<Kernel>& get_overscan() const { return overscan_; }
    // A gate kernel (see gate_kernels.h).
    const std::shared_ptr<Kernel>& get_film_damage() const { return film_damage_; }

    // The tool name of one of the stage's kernels ("input transform", "white balance", "film print",
    // ...), for diagnostics; empty for a kernel the stage does not hold.
    std::string kernel_name(const Kernel* kernel) const;

    // Whether the normalize item runs: with the "linear" print medium it follows the film tool alone;
    // otherwise it runs for the film or print tool when the film profile asks for normalising.
    static bool normalize_enabled(const State& state);

private:
    // Registers the listeners through which the overscan kernel hands its mask to the kernels that
    // read it, in chain order.
    void add_overscan_listeners();

    // Declaration order is the reverse of release order.
    std::shared_ptr<StreamTransform> input_transform_;
    std::shared_ptr<StreamTransform> output_transform_;
    std::shared_ptr<StreamTransform> print_transform_;
    std::shared_ptr<SourceBoost> source_boost_;
    std::shared_ptr<FilmCompression> film_compression_;
    std::shared_ptr<CameraProfileKernel> camera_profile_;
    std::shared_ptr<CAReductionKernel> ca_reduction_;
    std::shared_ptr<WBKernel> white_balance_;
    std::shared_ptr<FilmGrainKernel> film_grain_;
    std::shared_ptr<ScanGrainKernel> scan_grain_;
    std::shared_ptr<HalationKernel> halation_;
    std::shared_ptr<FilmBloomKernel> bloom_;
    std::shared_ptr<HalationBloomMixer> mixer_;
    std::shared_ptr<FilmNormalizeKernel> film_normalize_;
    std::shared_ptr<FilmProfileKernel> film_profile_;
    std::shared_ptr<FilmPrintProfileKernel> print_profile_;
    std::shared_ptr<FilmExpandKernel> film_expand_;
    std::shared_ptr<FilmPrintKernel> film_print_;
    std::shared_ptr<FilmSaturationKernel> film_saturation_;
    std::shared_ptr<ColorHeadKernel> color_head_;
    std::shared_ptr<VignetteKernel> vignette_;
    std::shared_ptr<Kernel> film_damage_;
    std::shared_ptr<Kernel> overscan_;
    std::shared_ptr<Viewport> viewport_;
};

} // namespace quenatix::processor

/*
 * Builds the film-look stage once from the state: one kernel for each present tool, added to the
 * Filter's items in a fixed order. After construction only update() runs. It pushes each new state
 * into the kernels that exist and sets their enabled flags, and never adds or removes kernels. The
 * overscan kernel comes from the gate library. Listeners registered after every kernel exists
 * carry its mask to the film damage, glow, film grain and colour head kernels. The destructor
 * releases the members explicitly, before the Filter base.
 */
#include "processor/base_stage.h"

#include "processor/gate_kernels.h"
#include "processor/kernels/state_kernel.h"
#include "processor/unavailable_tools.h"
#include "processor/video/stream_input.h"

namespace quenatix::processor {

Base::Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    // The name is set before the tool check, so a thrown UnavailableToolError carries it.
    name = "Base Filter";
    // Leaving a present tool out would render a different look without a word: refuse the state.
    if (auto missing = base_unavailable_tools(state); !missing.empty())
        throw UnavailableToolError(name, std::move(missing));

    const auto& queue = command_queue;
    const bool wait = wait_until_completed;
    const std::string& library = library_path;
    const states::Print& print = state.print_options;

    // Both transforms are built together, but the output one is added last in the constructor, so
    // the pair wraps the whole chain.
    if (state.input.camera.present || state.input.present) {
        input_transform_ = std::make_shared<StreamTransform>(queue, nullptr, nullptr, state.input.space, QNTX_Inverse,
                                                             1.0f, wait, library);
        output_transform_ = std::make_shared<StreamTransform>(queue, nullptr, nullptr, state.input.space,
                                                              QNTX_Forward, 1.0f, wait, library);
        add(input_transform_, state.input.space_active, true);
    }
    // Source boost and camera profile exist only with a camera input, while white balance exists
    // for any present input.
    if (state.input.present) {
        if (state.input.camera.present) {
            source_boost_ = std::make_shared<SourceBoost>(queue, state, nullptr, nullptr, wait, library);
            camera_profile_ = std::make_shared<CameraProfileKernel>(queue, state, nullptr, nullptr, wait, library);
            add(source_boost_, true, true);
            add(camera_profile_, true, true);
        }
        if (state.input.ca_reduction.present) {
            ca_reduction_ = std::make_shared<CAReductionKernel>(queue, state, nullptr, nullptr, wait, library);
            add(ca_reduction_, true, false);
        }
        white_balance_ = std::make_shared<WBKernel>(queue, state, nullptr, nullptr, wait, library);
        add(white_balance_, true, true);
    }
    if (state.film_compression.present) {
        film_compression_ = std::make_shared<FilmCompression>(queue, state, nullptr, nullptr, wait, library);
        add(film_compression_, true, true);
    }
    // Built here but added further down, after the glows and vignette.
    if (state.overscan.present) overscan_ = make_gate_kernel(GateKernel::overscan, queue, state, wait, library);
    // With both glows present the mixer renders them side by side in their place.
    if (state.halation_options.present && state.bloom_options.present) {
        mixer_ = std::make_shared<HalationBloomMixer>(queue, state, nullptr, nullptr, wait, library);
        add(mixer_, true, false);
    } else if (state.halation_options.present) {
        halation_ = std::make_shared<HalationKernel>(queue, state, nullptr, nullptr, wait, library);
        add(halation_, true, false);
    } else if (state.bloom_options.present) {
        bloom_ = std::make_shared<FilmBloomKernel>(queue, state, nullptr, nullptr, wait, library);
        add(bloom_, true, false);
    }
    if (state.vignette_options.present) {
        vignette_ = std::make_shared<VignetteKernel>(queue, state, nullptr, nullptr, wait, library);
        add(vignette_, true, true);
    }
    // This position makes the glows and vignette run before the overscan kernel, and film grain,
    // film damage and the later items run after it.
    if (overscan_) add(overscan_, true, true);
    if (state.grain_options.present) {
        film_grain_ = std::make_shared<FilmGrainKernel>(queue, state, nullptr, nullptr, wait, library);
        scan_grain_ = std::make_shared<ScanGrainKernel>(queue, state, nullptr, nullptr, wait, library);
        // Both grain kernels exist whenever grain is present, so update() can switch the grain
        // type without rebuilding the stage.
        add(film_grain_, state.grain_options.type == grain_type_film, false);
        add(scan_grain_, state.grain_options.type == grain_type_scan, false);
    }
    if (print.present) {
        film_print_ = std::make_shared<FilmPrintKernel>(queue, state, nullptr, nullptr, wait, library);
        add(film_print_, true, true);
    }
    if (state.film.present) {
        film_profile_ = std::make_shared<FilmProfileKernel>(queue, state, nullptr, nullptr, wait, library);
        film_normalize_ = std::make_shared<FilmNormalizeKernel>(queue, nullptr, nullptr, false, wait, library);
        add(film_normalize_, true, true);
        // Normalize is added before the film profile, even though the profile kernel is created
        // first.
        add(film_profile_, true, true);
    }
    if (print.present && print.print_media.present) {
        print_profile_ = std::make_shared<FilmPrintProfileKernel>(queue, state, nullptr, nullptr, wait, library);
        add(print_profile_, true, true);
        print_transform_ = std::make_shared<StreamTransform>(queue, nullptr, nullptr, video::cineon_print_log_space(),
                                                             QNTX_Inverse, 1.0f, wait, library);
        add(print_transform_, false, true);
    }
    if (state.expand.present) {
        film_expand_ = std::make_shared<FilmExpandKernel>(queue, state, nullptr, nullptr, wait, library);
        add(film_expand_, true, true);
    }
    // Colour head serves both the print colour head and film breath; update() enables it for
    // either.
    if (print.color_head.present || state.film_breath.present) {
        color_head_ = std::make_shared<ColorHeadKernel>(queue, state, nullptr, nullptr, wait, library);
        add(color_head_, false, true);
    }
    if (state.film_damage.present) {
        film_damage_ = make_gate_kernel(GateKernel::film_damage, queue, state, wait, library);
        add(film_damage_, true, true);
    }
    if (print.present || state.film_breath.present) {
        film_saturation_ = std::make_shared<FilmSaturationKernel>(queue, state, nullptr, nullptr, wait, library);
        add(film_saturation_, true, true);
    }
    // Added last so it closes the chain opened by the input transform.
    if (output_transform_) add(output_transform_, state.output.space_active, true);
    // Listeners are registered only after every kernel is built, because each one is chosen by
    // testing whether its member already exists.
    if (overscan_) add_overscan_listeners();
}

Base::~Base() {
    // Reverse order of declaration, then the Filter base (which also holds the kernels in its items).
    viewport_.reset();
    overscan_.reset();
    film_damage_.reset();
    vignette_.reset();
    color_head_.reset();
    film_saturation_.reset();
    film_print_.reset();
    film_expand_.reset();
    print_profile_.reset();
    film_profile_.reset();
    film_normalize_.reset();
    mixer_.reset();
    bloom_.reset();
    halation_.reset();
    scan_grain_.reset();
    film_grain_.reset();
    white_balance_.reset();
    ca_reduction_.reset();
    camera_profile_.reset();
    film_compression_.reset();
    source_boost_.reset();
    print_transform_.reset();
    output_transform_.reset();
    input_transform_.reset();
}

void Base::add_overscan_listeners() {
    // overscan_ is held as a plain Kernel. If the gate maker's object is not an OverscanMask, no
    // listener is registered.
    auto* mask = dynamic_cast<OverscanMask*>(overscan_.get());
    if (!mask) return;
    // The damage kernel runs after the overscan kernel: the frame's mask keeps patches off the strips.
    if (auto* damage = dynamic_cast<OverscanMask*>(film_damage_.get()))
        mask->add_mask_listener([damage, mask] { damage->set_mask(mask->get_mask()); });
    // The glow kernels run before the overscan kernel: they keep what they receive for a later run.
    if (mixer_) mask->add_mask_listener([this, mask] { mixer_->set_overscan_mask(mask->get_mask()); });
    // These lambdas capture this and the raw mask pointer, so they are valid only while this Base
    // and its overscan kernel live.
    if (halation_) mask->add_mask_listener([this, mask] { halation_->set_overscan_mask(mask->get_mask()); });
    if (bloom_) mask->add_mask_listener([this, mask] { bloom_->set_overscan_mask(mask->get_mask()); });
    // The scan grain kernel takes no mask.
    if (film_grain_) mask->add_mask_listener([this, mask] { film_grain_->set_overscan_mask(mask->get_mask()); });
    if (color_head_) mask->add_mask_listener([this, mask] { color_head_->set_overscan_mask(mask->get_mask()); });
}

void Base::set_viewport(const std::shared_ptr<Viewport>& viewport) { viewport_ = viewport; }

bool Base::chain_active(const State& s) {
    // A tool the effect does not offer cannot be switched on or off, and several records default to
    // enabled (film, expand, print, grain): only the switches of present tools count.
    const bool any_on = (s.input.present && s.input.ca_reduction.present && s.input.ca_reduction.enabled) ||
                        (s.expand.present && s.expand.enabled) ||
                        (s.print_options.present && s.print_options.enabled) ||
                        (s.print_options.color_head.present && s.print_options.color_head.enabled) ||
                        (s.film.present && s.film.enabled) || (s.grain_options.present && s.grain_options.enabled) ||
                        (s.bloom_options.present && s.bloom_options.enabled) ||
                        (s.halation_options.present && s.halation_options.enabled) ||
                        (s.vignette_options.present && s.vignette_options.enabled) ||
                        (s.film_breath.present && s.film_breath.enabled);
    // A non-default input space alone activates the transforms, even with every film-look tool
    // switched off.
    return any_on || s.input.space.id != s.input.default_space.id;
}

// Linear search; absent members are skipped, so a null argument or a kernel from elsewhere returns
// the empty string.
std::string Base::kernel_name(const Kernel* kernel) const {
    const std::pair<const Kernel*, const char*> names[] = {
        {input_transform_.get(), "input transform"},   {source_boost_.get(), "source boost"},
        {camera_profile_.get(), "camera profile"},     {ca_reduction_.get(), "CA reduction"},
        {white_balance_.get(), "white balance"},       {film_compression_.get(), "film compression"},
        {halation_.get(), "halation"},                 {mixer_.get(), "halation-bloom mixer"},
        {bloom_.get(), "bloom"},                       {vignette_.get(), "vignette"},
        {film_grain_.get(), "film grain"},          {scan_grain_.get(), "scan grain"},
        {film_print_.get(), "film print"},
        {film_normalize_.get(), "normalize"},          {film_profile_.get(), "film profile"},
        {print_profile_.get(), "print profile"},       {print_transform_.get(), "print transform"},
        {film_expand_.get(), "expand"},                {color_head_.get(), "colour head"},
        {film_damage_.get(), "film damage"},           {film_saturation_.get(), "saturation"},
        {output_transform_.get(), "output transform"}, {overscan_.get(), "overscan"},
    };
    for (const auto& [held, name] : names)
        if (held && held == kernel) return name;
    return std::string();
}

bool Base::normalize_enabled(const State& s) {
    // Example: with the "linear" medium and the film tool off, normalize stays off whatever the
    // profile's normalize flag is.
    if (s.print_options.print_media.profile.id == "linear") return s.film.enabled;
    return s.film.profile.normalize && (s.film.enabled || s.print_options.enabled);
}

void Base::update(const State& s) {
    const bool active = chain_active(s);
    // Under the overscan tool the glow kernels work on the overscan frame, not on the viewport.
    const auto hand_viewport = [&](Kernel& kernel) {
        // With overscan enabled nothing is set, so the kernel keeps whatever viewport it was given
        // before.
        if (!s.overscan.enabled) kernel.set_viewport(viewport_);
    };
    const states::Print& print = s.print_options;
    // Either film breath or the print tool drives both film print and saturation.
    const bool printing = s.film_breath.enabled || print.enabled;

    if (input_transform_) set_enabled(input_transform_, active && s.input.space_active);
    if (film_compression_) {
        film_compression_->set_options(s);
        set_enabled(film_compression_, s.film_compression.enabled);
    }
    if (source_boost_) {
        source_boost_->set_options(s);
        set_enabled(source_boost_, s.input.enabled);
    }
    if (camera_profile_) {
        const bool camera = s.input.space.type == QNTX_Camera && s.input.camera.enabled;
        // The camera profile is refreshed only when it will run.
        if (camera) camera_profile_->update(s);
        set_enabled(camera_profile_, camera);
    }
    if (ca_reduction_) {
        ca_reduction_->set_options(s);
        set_enabled(ca_reduction_, s.input.ca_reduction.enabled);
    }
    if (white_balance_) {
        white_balance_->set_options(s);
        set_enabled(white_balance_, s.input.enabled);
    }
    if (mixer_) {
        // The mixer runs when either glow is on; the switch inside it picks which glows it
        // renders.
        if (s.halation_options.enabled || s.bloom_options.enabled) {
            hand_viewport(*mixer_);
            mixer_->update(s);
            set_enabled(mixer_, true);
        } else {
            // With both glows off the mixer would only copy the frame (through two full-size layers).
            set_enabled(mixer_, false);
        }
    }
    if (halation_) {
        hand_viewport(*halation_);
        halation_->set_options(s);
        set_enabled(halation_, s.halation_options.enabled);
    }
    if (bloom_) {
        hand_viewport(*bloom_);
        bloom_->set_options(s);
        set_enabled(bloom_, s.bloom_options.enabled);
    }
    if (vignette_) {
        hand_viewport(*vignette_);
        vignette_->set_options(s);
        // Under the overscan tool the overscan kernel draws the vignette inside its frame.
        set_enabled(vignette_, s.vignette_options.enabled && !s.overscan.enabled);
    }
    if (film_print_) {
        film_print_->update(s);
        set_enabled(film_print_, printing);
    }
    if (film_saturation_) {
        film_saturation_->set_options(s);
        set_enabled(film_saturation_, printing);
    }
    if (film_grain_) {
        hand_viewport(*film_grain_);
        film_grain_->update(s);
        set_enabled(film_grain_, s.grain_options.type == grain_type_film && s.grain_options.enabled);
    }
    if (scan_grain_) {
        scan_grain_->update(s);
        set_enabled(scan_grain_, s.grain_options.type == grain_type_scan && s.grain_options.enabled);
    }
    if (film_normalize_) {
        set_enabled(film_normalize_, normalize_enabled(s));
        // Safe to use unchecked: the film profile is always built together with normalize.
        film_profile_->update(s);
        set_enabled(film_profile_, s.film.enabled);
    }
    if (print_profile_) {
        print_profile_->update(s);
        // The print profile also needs its profile to exist, not just the print tool to be on.
        set_enabled(print_profile_, print.print_media.profile.is_exist && print.enabled);
    }
    if (print_transform_) set_enabled(print_transform_, print.cineon_print_space && print.enabled);
    if (color_head_) {
        color_head_->set_options(s);
        set_enabled(color_head_, s.film_breath.enabled || print.color_head.enabled);
    }
    if (overscan_) {
        // Overscan and film damage are held as plain Kernels, so their options go through a
        // StateOptions cast, and a kernel that is not one receives no state.
        if (auto* options = dynamic_cast<StateOptions*>(overscan_.get())) options->set_options(s);
        set_enabled(overscan_, s.overscan.enabled);
    }
    if (film_damage_) {
        // Film damage gets the viewport too, but like the glows only while overscan is off.
        hand_viewport(*film_damage_);
        if (auto* options = dynamic_cast<StateOptions*>(film_damage_.get())) options->set_options(s);
        set_enabled(film_damage_, s.film_damage.enabled);
    }
    if (film_expand_) {
        film_expand_->set_options(s);
        set_enabled(film_expand_, s.expand.enabled);
    }
    // Uses the same active test as the input transform, so the two colour transforms switch on and
    // off together.
    if (output_transform_) set_enabled(output_transform_, active && s.output.space_active);
}

} // namespace quenatix::processor

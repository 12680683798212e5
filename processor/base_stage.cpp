#include "processor/base_stage.h"

#include "processor/unavailable_tools.h"

namespace quenatix::processor {

Base::Base(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name = "Base Filter";
    // Leaving a present tool out would render a different look without a word: refuse the state.
    if (auto missing = base_unavailable_tools(state); !missing.empty())
        throw UnavailableToolError(name, std::move(missing));

    const auto& queue = command_queue;
    const bool wait = wait_until_completed;
    const std::string& library = library_path;

    if (state.input.camera.present || state.input.present) {
        input_transform_ = std::make_shared<StreamTransform>(queue, nullptr, nullptr, state.input.space, QNTX_Inverse,
                                                             1.0f, wait, library);
        output_transform_ = std::make_shared<StreamTransform>(queue, nullptr, nullptr, state.input.space,
                                                              QNTX_Forward, 1.0f, wait, library);
        add(input_transform_, state.input.space_active, true);
    }
    if (state.input.present) {
        // The camera-profile pair would come first here (refused above).
        if (state.input.ca_reduction.present) {
            ca_reduction_ = std::make_shared<CAReductionKernel>(queue, state, nullptr, nullptr, wait, library);
            add(ca_reduction_, true, false);
        }
        white_balance_ = std::make_shared<WBKernel>(queue, state, nullptr, nullptr, wait, library);
        add(white_balance_, true, true);
    }
    // With bloom present the mixer would take halation's place (refused above).
    if (state.halation_options.present) {
        halation_ = std::make_shared<HalationKernel>(queue, state, nullptr, nullptr, wait, library);
        add(halation_, true, false);
    }
    if (output_transform_) add(output_transform_, state.output.space_active, true);
}

Base::~Base() {
    // Reverse order of declaration, then the Filter base (which also holds the kernels in its items).
    viewport_.reset();
    halation_.reset();
    white_balance_.reset();
    ca_reduction_.reset();
    output_transform_.reset();
    input_transform_.reset();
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
    return any_on || s.input.space.id != s.input.default_space.id;
}

void Base::update(const State& s) {
    const bool active = chain_active(s);
    // Under the overscan tool the glow kernels work on the overscan frame, not on the viewport.
    const auto hand_viewport = [&](Kernel& kernel) {
        if (!s.overscan.enabled) kernel.set_viewport(viewport_);
    };

    if (input_transform_) set_enabled(input_transform_, active && s.input.space_active);
    if (ca_reduction_) {
        ca_reduction_->set_options(s);
        set_enabled(ca_reduction_, s.input.ca_reduction.enabled);
    }
    if (white_balance_) {
        white_balance_->set_options(s);
        set_enabled(white_balance_, s.input.enabled);
    }
    if (halation_) {
        hand_viewport(*halation_);
        halation_->set_options(s);
        set_enabled(halation_, s.halation_options.enabled);
    }
    if (output_transform_) set_enabled(output_transform_, active && s.output.space_active);
}

} // namespace quenatix::processor

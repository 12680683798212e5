/*
 * Renders print emulation in two stages. An inner kernel runs the print settings over an identity
 * 3D LUT of film_print::lut_size and writes into a second LUT. The outer kernel then samples that
 * LUT to grade the picture, blended by an opacity derived from the same settings. update()
 * rebuilds the LUT at once, while process() rebuilds it only when rebuild_ is set.
 */
#include "processor/kernels/film_print.h"

#include <algorithm>
#include <cmath>

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

float film_print::opacity(const states::Print& print) {
    // With print film emulation on, the opacity is 1 whatever the other settings.
    if (print.print_film_emulation) return 1.0f;
    const float s = std::fabs(print.exposure / 3.0f) + std::fabs(states::map_ranged_value(print.tonal_contrast)) +
                    std::fabs(states::map_ranged_value(print.color_density));
    // Exposure 0.003 with zero contrast and density gives s = 0.001 and log(1.5) ≈ 0.41; all three
    // at zero give log(1) = 0, so the print has no effect; from s ≈ 0.0034 the result is held at
    // 1.
    return std::min(std::log(500.0f * s + 1.0f), 1.0f);
}

namespace impl {

FilmPrintKernelProfile::FilmPrintKernelProfile(const void* command_queue, const State& state,
                                               bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, "kernel_film_print_lut", state, nullptr, nullptr, wait_until_completed,
                  library_path),
      input_(std::make_shared<CLut3DIdentity>(command_queue, film_print::lut_size)),
      output_(std::make_shared<CLut3DIdentity>(command_queue, film_print::lut_size)) {}

FilmPrintKernelProfile::~FilmPrintKernelProfile() = default;

void FilmPrintKernelProfile::process() {
    // Always reads the identity LUT and writes the output LUT, whatever textures the base held
    // before.
    Kernel::set_source(input_->get_texture());
    Kernel::set_destination(output_->get_texture());
    Kernel::process();
}

// The textures passed in are ignored; the pass works only on its own LUTs.
void FilmPrintKernelProfile::process_textures(const std::shared_ptr<TextureHolder>&,
                                              const std::shared_ptr<TextureHolder>&) {
    process();
}

void FilmPrintKernelProfile::setup(CommandEncoder& encoder) {
    const states::Print& print = options_.print_options;
    KernelArguments(encoder, first_setup_argument)
        .add(print.exposure, print.print_film_emulation, states::map_ranged_value(print.tonal_contrast),
             print.print_density, states::map_ranged_value(print.color_density), print.print_model);
}

} // namespace impl

FilmPrintKernel::FilmPrintKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : StateKernel(command_queue, "kernel_film_print", state, source, destination, wait_until_completed,
                  library_path),
      profile_(std::make_shared<impl::FilmPrintKernelProfile>(command_queue, state, wait_until_completed,
                                                              library_path)) {}

FilmPrintKernel::~FilmPrintKernel() = default;

void FilmPrintKernel::update(const State& state) {
    options_ = state;
    // The new options reach the inner kernel first and the LUT is rebuilt at once, so the next run
    // samples the new settings.
    profile_->set_options(state);
    profile_->process();
}

void FilmPrintKernel::build_lut_once() {
    // Skips the LUT pass unless rebuild_ is set, then clears the flag so later runs reuse the
    // built LUT.
    if (!rebuild_) return;
    profile_->process();
    rebuild_ = false;
}

void FilmPrintKernel::process() {
    build_lut_once();
    Kernel::process();
}

void FilmPrintKernel::process_textures(const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination) {
    build_lut_once();
    Kernel::process_textures(source, destination);
}

void FilmPrintKernel::setup(CommandEncoder& encoder) {
    KernelArguments(encoder, first_setup_argument)
        .add(profile_->get_output_lut()->get_texture(), film_print::opacity(options_.print_options));
}

} // namespace quenatix

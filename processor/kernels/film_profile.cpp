/*
 * Runs a film stock's profile LUTs over the picture, or copies the picture through when the LUTs
 * are missing. reset stores the record, colour space and direction and fetches the profile from
 * the film profile cache. setup and process then both use has_luts to choose between the LUT
 * launch and the copy. The negative-film and print-stock subclasses differ only in which record
 * they pass, and each update re-runs reset so the cache is asked again.
 */
#include "processor/kernels/film_profile.h"

#include <cmath>

#include "gpu/kernel_arguments.h"
#include "state/global_settings.h"
#include "state/ranged_option.h"

namespace quenatix {

namespace {
constexpr std::int32_t profile_direction = 2;  // QNTX_None
} // namespace

FilmBaseProfileKernel::FilmBaseProfileKernel(const void* command_queue, const states::FilmProfile& record,
                                             const StreamSpace& space, std::int32_t direction,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_film_profile", source, destination, wait_until_completed, library_path) {
    // The profile is looked up once here, so a kernel is usable as soon as it is built.
    reset(record, space, direction);
}

// Every call replaces record, space, direction and profile together. Whatever find_film_profile
// returns, a null result included, overwrites the previous profile; has_luts then handles the
// null.
void FilmBaseProfileKernel::reset(const states::FilmProfile& record, const StreamSpace& space,
                                  std::int32_t direction) {
    record_ = record;
    space_ = space;
    direction_ = direction;
    ProfileRequest request;
    request.command_queue = get_command_queue();
    request.path = record.profile.get_path();
    request.cache_dir = record.profile.get_cache_dir_path();
    request.key = &profile_payload_key;
    request.space = space;
    request.direction = direction;
    profile_ = find_film_profile(request);
}

// Gaussian in twice the exposure index, e.g. iso_index 0.5 gives spread 1 and exp(-0.5) ≈ 0.607.
float FilmBaseProfileKernel::mixing_opacity(float iso_index) {
    const float spread = 2.0f * iso_index;
    return std::exp(-0.5f * spread * spread);
}

// All three transforms and each of their textures must exist; one missing LUT makes the whole pass
// fall back to a copy, never a partial blend.
bool FilmBaseProfileKernel::has_luts() const {
    if (!profile_) return false;
    for (int i = 0; i < 3; ++i)
        if (!profile_->transforms[i] || !profile_->transforms[i]->get_texture()) return false;
    return true;
}

// skip(3) keeps the scalar arguments at the same indices (5 to 10) whether or not the LUT textures
// are bound.
void FilmBaseProfileKernel::setup(CommandEncoder& encoder) {
    KernelArguments arguments(encoder, first_setup_argument);
    // (without its LUTs the kernel is not launched: process() passes the picture on)
    if (has_luts())
        for (int i = 0; i < 3; ++i) arguments.add(profile_->transforms[i]->get_texture());
    else
        arguments.skip(3);
    // Opacity and compression impact go through map_ranged_value, while iso_index is passed raw
    // and also used to derive the mixing opacity.
    arguments.add(states::map_ranged_value(record_.opacity), record_.iso_index, mixing_opacity(record_.iso_index),
                  record_.compression_enabled, states::map_ranged_value(record_.compression_impact),
                  record_.compensate_paper);
}

void FilmBaseProfileKernel::process() {
    if (has_luts()) {
        Kernel::process();
        return;
    }
    // A throwaway pass kernel copies source to destination so the next stage still finds the
    // frame.
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed()).process();
}

FilmProfileKernel::FilmProfileKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, state.film, state.input.space, profile_direction, source, destination,
                            wait_until_completed, library_path) {}

// Each update asks the profile cache again, so a changed film record or input space takes effect
// on the next run.
void FilmProfileKernel::update(const State& state) { reset(state.film, state.input.space, profile_direction); }

FilmPrintProfileKernel::FilmPrintProfileKernel(const void* command_queue, const State& state,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, print_stock(state), state.input.space, profile_direction, source,
                            destination, wait_until_completed, library_path) {}

// Only compression_enabled is overridden; every other field of the print medium is kept as set.
states::FilmProfile FilmPrintProfileKernel::print_stock(const State& state) {
    states::FilmProfile stock = state.print_options.print_media;
    stock.compression_enabled = false;
    return stock;
}

void FilmPrintProfileKernel::update(const State& state) {
    reset(print_stock(state), state.input.space, profile_direction);
}

} // namespace quenatix

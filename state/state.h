#pragma once
// The effect state: every tool setting of an effect instance, carried by value from the
// parameter layer to the GPU chain.
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/base/error.h"
#include "state/bloom.h"
#include "state/film_damage.h"
#include "state/film_profile.h"
#include "state/grain.h"
#include "state/halation.h"
#include "state/input.h"
#include "state/output.h"
#include "state/overscan.h"
#include "state/print.h"
#include "state/time_curves.h"
#include "state/vignette.h"

namespace quenatix {

namespace processor {
class StreamInput;
}
namespace states {
class ProfileContainer;
}

struct State {
    bool enabled = true;
    states::Input input;
    states::FilmProfile film;
    states::FilmCompression film_compression;
    states::Expand expand;
    states::Print print_options;
    states::Grain grain_options;
    states::Halation halation_options;
    states::Bloom bloom_options;
    states::Vignette vignette_options;
    states::FilmDamage film_damage;
    states::FilmBreath film_breath;
    states::Overscan overscan;
    states::GateWeave gate_weave;
    // never saved
    states::Blur blur;
    // never saved
    states::ColorChecker color_checker;
    states::Output output;
    states::Export export_options;

    // Profile binding: each stores the id in its profile reference and resolves it against the user
    // container (film, camera) or the print-media list (print), filling in the reference's paths and
    // the flags of the state that depend on the profile.

    // A film id the store does not hold returns the store's error and leaves a reference that points
    // at no file (no path, is_exist false), never the previous profile's file under the new id.
    Error bind_film_profile(const std::string& id, const states::ProfileContainer& user);
    // No error of its own: a medium the list does not hold only clears is_exist (print enabled).
    Error bind_print_profile(const std::string& id, const states::ProfileContainer& user);
    // Looks the id up only for a camera input space; otherwise a given list refreshes the input space.
    // A miss is handled as for the film.
    Error bind_camera_profile(const std::string& id, const states::ProfileContainer& user,
                              const std::shared_ptr<processor::StreamInput>& list = {});
    // Film, print, camera in turn, each with the id the state holds; the first error stops it.
    // Exceptions come back as Error 400.
    Error bind_profiles(const states::ProfileContainer& user, const std::shared_ptr<processor::StreamInput>& list = {});
};

// Keys in file order, which is not member order; `blur`, `color_checker` and the present flags
// are never written.
template <class Archive> void save(Archive& archive, const State& state, std::uint32_t version);
template <class Archive> void load(Archive& archive, State& state, std::uint32_t version);

} // namespace quenatix

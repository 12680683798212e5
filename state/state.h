#pragma once
// The effect state: every tool setting of an effect instance, carried by value from the
// parameter layer to the GPU chain.
#include <cstdint>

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
};

// Keys in file order, which is not member order; `blur`, `color_checker` and the present flags
// are never written.
template <class Archive> void save(Archive& archive, const State& state, std::uint32_t version);
template <class Archive> void load(Archive& archive, State& state, std::uint32_t version);

} // namespace quenatix

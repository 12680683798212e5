#pragma once
// Checks of a tool preset's record before it is offered: a preset that would break every render with
// it (a slider whose range is empty, a time curve without a period to run, a count the kernels cannot
// hold) is refused. Each check returns the fault as a text, empty when the record is usable; a period
// below one frame is raised to one, as the time curves do.
#include <string>

#include "state/state.h"

namespace quenatix::ofx::preset_checks {

// Bounds of the counts a preset may carry.
constexpr int max_period = 1000;        // frames between two random points of a time curve
constexpr int max_length = 1000;        // periods before a time curve draws new points
constexpr float max_patch_count = 128;  // patches of one damage kind per frame
constexpr float max_canvas_side = 16384;
constexpr float max_basic_size = 16384;
constexpr float max_radius = 1024;

std::string check(states::Halation& record);
std::string check(states::Bloom& record);
std::string check(states::FilmBreath& record);
std::string check(states::FilmDamage& record);
std::string check(states::GateWeave& record);
std::string check(states::Grain& record);

} // namespace quenatix::ofx::preset_checks

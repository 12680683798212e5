#pragma once
// Serialisation class versions of the state records, and the cereal headers their readers and
// writers need. The save/load bodies live in state/*_serialization.cpp, instantiated for the
// JSON archives (the state file and the tool preset files).
#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>

#include "state/state.h"
#include "state/transform.h"

// Camera::Exposure, ColorHead::Blending and TimeCurve are versioned but not registered: they write 0.
CEREAL_CLASS_VERSION(quenatix::State, 7)
CEREAL_CLASS_VERSION(quenatix::states::Input, 8)
CEREAL_CLASS_VERSION(quenatix::states::Print, 5)
CEREAL_CLASS_VERSION(quenatix::states::Grain, 5)
CEREAL_CLASS_VERSION(quenatix::states::Output, 4)
CEREAL_CLASS_VERSION(quenatix::states::Export, 4)
CEREAL_CLASS_VERSION(quenatix::states::FilmProfile, 3)
CEREAL_CLASS_VERSION(quenatix::states::Halation, 3)
CEREAL_CLASS_VERSION(quenatix::states::FilmDamage, 3)
CEREAL_CLASS_VERSION(quenatix::states::FalseColors, 3)
// registered, but the record is written without a version
CEREAL_CLASS_VERSION(quenatix::states::CLutFile, 3)
CEREAL_CLASS_VERSION(quenatix::states::PatchState, 2)
CEREAL_CLASS_VERSION(quenatix::states::Camera, 2)
CEREAL_CLASS_VERSION(quenatix::states::Developer, 2)
CEREAL_CLASS_VERSION(quenatix::states::Expand, 2)
CEREAL_CLASS_VERSION(quenatix::states::SplitToning, 2)
CEREAL_CLASS_VERSION(quenatix::states::ColorHead, 2)
CEREAL_CLASS_VERSION(quenatix::states::Bloom, 2)
CEREAL_CLASS_VERSION(quenatix::states::Vignette, 2)
CEREAL_CLASS_VERSION(quenatix::states::FilmBreath, 2)
CEREAL_CLASS_VERSION(quenatix::states::GateWeave, 2)
CEREAL_CLASS_VERSION(quenatix::states::Overscan, 2)
CEREAL_CLASS_VERSION(quenatix::states::FilmCompression, 1)
CEREAL_CLASS_VERSION(quenatix::states::ClippingColors, 1)
CEREAL_CLASS_VERSION(quenatix::states::CAReduction, 1)
CEREAL_CLASS_VERSION(quenatix::states::WhiteBalance, 1)
CEREAL_CLASS_VERSION(quenatix::states::Cut, 1)
// geometry records: registered, never written
CEREAL_CLASS_VERSION(quenatix::states::Transform, 2)
CEREAL_CLASS_VERSION(quenatix::states::Warp, 1)
CEREAL_CLASS_VERSION(quenatix::states::Angle, 1)
CEREAL_CLASS_VERSION(quenatix::states::Crop, 1)
CEREAL_CLASS_VERSION(quenatix::states::Point, 1)
CEREAL_CLASS_VERSION(quenatix::states::Position, 1)
CEREAL_CLASS_VERSION(quenatix::states::Translate, 1)

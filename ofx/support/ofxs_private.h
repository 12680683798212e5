#pragma once
// Support-library internals shared between its own files.
#include "ofx/support/ofxs_image_effect.h"

namespace OFX {
namespace Private {

// Reads the host's description from its property set (after loadSuites).
void fillHostDescription();

} // namespace Private
} // namespace OFX

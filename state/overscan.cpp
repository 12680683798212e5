/*
 * Implements the overscan record's constructors, assignment and comparison. The default
 * constructor checks the gate repository for the default format. The copy constructor skips that
 * lookup and copies through assignment. Assignment copies every field except the lock while it
 * holds both records' locks.
 */
#include "state/overscan.h"

#include <cmath>

#include "gpu/base/hash.h"
#include "overscan/gate_repository.h"

namespace quenatix::states {

Overscan::Overscan() {
    // The repository is searched by fnv1a of the id; if it has no entry, id keeps default_id from
    // its member initializer.
    if (auto definition = get_gate_repository().find(fnv1a(default_id))) {
        id = definition->id;
    }
}

// Delegating to the NoLookup constructor avoids a repository lookup whose result the assignment
// would overwrite at once; the new record's lock is its own and starts unlocked.
Overscan::Overscan(const Overscan& other) : Overscan(NoLookup{}) { *this = other; }

Overscan& Overscan::operator=(const Overscan& other) {
    // Returning before scoped_lock keeps a self-assignment from locking the same mutex twice in
    // one call.
    if (this == &other) {
        return *this;
    }
    std::scoped_lock guard(lock, other.lock);
    present = other.present;
    enabled = other.enabled;
    id = other.id;
    gate_shape_id = other.gate_shape_id;
    scale = other.scale;
    gate_defocus = other.gate_defocus;
    lens_zoom = other.lens_zoom;
    offset_x = other.offset_x;
    offset_y = other.offset_y;
    exposure = other.exposure;
    static_gate = other.static_gate;
    perforation_mode = other.perforation_mode;
    film_orientation = other.film_orientation;
    flip = other.flip;
    return *this;
}

bool Overscan::operator==(const Overscan& other) const {
    // Slider values compare within a tolerance: for example, scales of 0.5 and 0.500004 count as
    // equal, while exposure uses the looser 0.001.
    const auto close = [](float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; };
    return id == other.id && gate_shape_id == other.gate_shape_id && close(scale.value, other.scale.value, 1e-5f) &&
           close(lens_zoom.value, other.lens_zoom.value, 1e-5f) &&
           close(offset_x.value, other.offset_x.value, 1e-5f) &&
           close(offset_y.value, other.offset_y.value, 1e-5f) &&
           close(gate_defocus.value, other.gate_defocus.value, 1e-5f) && close(exposure, other.exposure, 0.001f) &&
           static_gate == other.static_gate && perforation_mode == other.perforation_mode &&
           film_orientation == other.film_orientation && flip == other.flip;
}

} // namespace quenatix::states

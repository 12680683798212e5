/*
 * Builds the list of input colour spaces for the source stream. The constructor reads the
 * colour-space mode and two switches once, then appends StreamSpace records through add, which
 * skips an id already listed. The first entry added becomes default_. Transform functions come
 * from the helpers here: identity, the Apple gamma curve, or that curve with zeroed matrices. LUT
 * spaces take their tables from builtin_lut_parameters. The Cineon print space stays out of the
 * list; it is built on its first call and then shared.
 */
#include "processor/video/stream_input.h"

#include "state/global_settings.h"

namespace quenatix::processor::video {

namespace {

// Fills a default StreamSpace field by field; every caller here passes string literals for id and
// name.
StreamSpace make_space(QNTX_StreamSpace_Type type, std::uint32_t expandable, const QNTX_StreamSpace_TransformFunc& func,
                       const QNTX_StreamSpace_TransformLut& lut, const char* id, const char* name) {
    StreamSpace space;
    space.type = type;
    space.expandable = expandable;
    space.transform_func = func;
    space.transform_lut = lut;
    space.id = id;
    space.name = name;
    return space;
}

// Only enabled and the base carry the curve (base 10/9, about 1.111). Every break and offset is
// zero and both linear-side factors are one.
QNTX_GammaParameters apple_gamma() {
    QNTX_GammaParameters gamma;
    gamma.enabled = 1;
    gamma.base = 10.0f / 9.0f;
    gamma.lin_side_break = 0.0f;
    gamma.lin_side_coeff = 1.0f;
    gamma.lin_side_offset = 0.0f;
    gamma.lin_side_slope = 1.0f;
    gamma.gamma_side_break = 0.0f;
    return gamma;
}

// A side without a LUT: nothing to read, so not even the one-entry placeholder size.
QNTX_LutParameters absent_lut() { return QNTX_LutParameters{0, 0, 0, nullptr}; }

} // namespace

// Starts from the identity function, so every field other than is_identity and the gamma
// parameters keeps its identity value.
QNTX_StreamSpace_TransformFunc apple_gamma_transform_func() {
    QNTX_StreamSpace_TransformFunc func = stream_space_transform_func_identity();
    func.is_identity = 0;
    func.cs_params.gamma = apple_gamma();
    return func;
}

// Built on the Apple gamma function, so in mode zero_matrix_gamma the standard function differs
// from the Apple Gamma entry only in its two zeroed matrices.
QNTX_StreamSpace_TransformFunc zero_matrix_gamma_transform_func() {
    QNTX_StreamSpace_TransformFunc func = apple_gamma_transform_func();
    func.cs_forward_matrix.zeros();
    func.cs_inverse_matrix.zeros();
    return func;
}

// Each side comes from builtin_lut_parameters, so every space that uses the same built-in LUT
// shares its one entry vector.
QNTX_StreamSpace_TransformLut builtin_lut_pair(BuiltinLut forward, BuiltinLut inverse) {
    QNTX_StreamSpace_TransformLut lut;
    lut.is_identity = 0;
    lut.forward = builtin_lut_parameters(forward);
    lut.inverse = builtin_lut_parameters(inverse);
    return lut;
}

// A function-local static: it is initialised once on the first call, even across threads, and
// returned by reference afterwards. Its id differs from the "cineon_log" input entry, and unlike
// that entry it carries the inverse LUT as well.
const StreamSpace& cineon_print_log_space() {
    static const StreamSpace space =
        make_space(QNTX_ColorSpace, 0, stream_space_transform_func_identity(),
                   builtin_lut_pair(BuiltinLut::cineon_forward, BuiltinLut::cineon_inverse), "cineon_print_log",
                   "Cineon Film Log");
    return space;
}

StreamInputPlugin::StreamInputPlugin() {
    const std::int32_t mode = color_space_mode();
    // Every entry except Apple Gamma uses this function; only mode zero_matrix_gamma replaces the
    // identity.
    const QNTX_StreamSpace_TransformFunc standard = mode == color_space_modes::zero_matrix_gamma
                                                        ? zero_matrix_gamma_transform_func()
                                                        : stream_space_transform_func_identity();
    const QNTX_StreamSpace_TransformLut no_lut = stream_space_transform_lut_identity();

    // In either ACES mode the list holds a single entry with the ACEScct LUT pair; the two modes
    // differ only in id and name. The early return skips the Rec.709 entries and both switches.
    if (mode == color_space_modes::aces_cct || mode == color_space_modes::aces_linear) {
        const bool cct = mode == color_space_modes::aces_cct;
        const char* id = cct ? "aces_cct_ap1" : "aces_linear";
        const char* name = cct ? "ACEScct (AP1)" : "ACES/linear";
        add(make_space(QNTX_ColorSpace, 0, standard,
                       builtin_lut_pair(BuiltinLut::aces_cct_forward, BuiltinLut::aces_cct_inverse), id, name));
        default_ = entries_.front();
        return;
    }

    // The list is empty here, so this add always succeeds and front() is Rec.709. Only the
    // LUT-free entries are expandable.
    add(make_space(QNTX_ColorSpace, 1, standard, no_lut, "rec_709_g22", "Rec.709"));
    default_ = entries_.front();
    add(make_space(QNTX_ColorSpace, 1, standard, no_lut, "rec_2020_g22", "Rec.2020"));
    add(make_space(QNTX_ColorSpace, 1, apple_gamma_transform_func(), no_lut, "apple_gamma", "Apple Gamma 2.0"));

    // None of these four ids matches an id added above, so each add succeeds; all of them are
    // non-expandable.
    if (extended_input_spaces_enabled()) {
        add(make_space(QNTX_ColorSpace, 0, standard,
                       builtin_lut_pair(BuiltinLut::aces_cct_forward, BuiltinLut::aces_cct_inverse), "aces_cct_ap1",
                       "ACEScct (AP1)"));
        add(make_space(QNTX_ColorSpace, 0, standard,
                       builtin_lut_pair(BuiltinLut::dvr_wg_rec709_forward, BuiltinLut::dvr_wg_rec709_inverse),
                       "dvr_wg_rec709", "DVR WG/Rec709"));
        add(make_space(QNTX_ColorSpace, 0, standard,
                       builtin_lut_pair(BuiltinLut::dvr_wg_intermediate_forward,
                                        BuiltinLut::dvr_wg_intermediate_inverse),
                       "dvr_wg_intermediate", "DVR WG/Intermediate"));
        // The Cineon log input carries only the forward LUT. Its inverse is absent_lut, with size
        // and channels zero, whereas the print space carries LUT 8 there.
        QNTX_StreamSpace_TransformLut cineon;
        cineon.is_identity = 0;
        cineon.forward = builtin_lut_parameters(BuiltinLut::cineon_forward);
        cineon.inverse = absent_lut();
        add(make_space(QNTX_ColorSpace, 0, standard, cineon, "cineon_log", "Cineon Film Log"));
    }

    // The only entry of type QNTX_Camera, which is the type bind_camera_profile checks before it
    // looks up a profile.
    if (camera_input_enabled())
        add(make_space(QNTX_Camera, 1, standard, no_lut, "camera", "Choose Camera"));
}

// A non-negative find_by_id means the id is listed already, so the first entry with an id wins.
bool StreamInputPlugin::add(const StreamSpace& space) {
    if (find_by_id(space.id) >= 0) return false;
    entries_.push_back(space);
    return true;
}

} // namespace quenatix::processor::video

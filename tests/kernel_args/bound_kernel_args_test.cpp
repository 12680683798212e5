// The argument lists of every kernel of the built-in text that a host class binds, written out by
// hand from the classes' argument tables and compared with what the built program reports. The
// binders set arguments by index only, so a renamed, reordered or retyped parameter would otherwise
// go unnoticed until a picture came out wrong. The kernels that no class binds are checked in
// kernels_morph/library_kernels_test.cpp.
#include <gtest/gtest.h>

#include <CL/cl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/program_cache.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::by_value;
using test::global_buffer;
using test::KernelSignature;
using test::read_only;
using test::write_only;

// Builds one signature per row of the conversion table below, all with the same three-argument
// shape. Only the image types differ from row to row, and a binder that sets arguments by index
// would not notice a change of image type.
std::vector<KernelSignature> lut_conversions() {
    // (DLutIdentity and DLutOut of the target kind, DLut of the source kind); 1D to 1D is one of the
    // library kernels.
    struct Conversion {
        // The kernel name the program must report. It is also checked against the hand-written
        // names by TableNamesEachKernelOnce.
        const char* kernel;
        // Image type shared by DLutIdentity and DLutOut.
        const char* target;
        // Image type of the DLut input.
        const char* source;
    };
    // Eight pairings of source and target kind. The two same-kind rows, 2D to 2D and 3D to 3D, are
    // resample kernels but take the same three arguments.
    const Conversion conversions[] = {
        {"kernel_convert1DLut_to_2DLut", "image2d_t", "image1d_t"},
        {"kernel_convert1DLut_to_3DLut", "image3d_t", "image1d_t"},
        {"kernel_convert2DLut_to_1DLut", "image1d_t", "image2d_t"},
        {"kernel_resample2DLut_to_2DLut", "image2d_t", "image2d_t"},
        {"kernel_convert2DLut_to_3DLut", "image3d_t", "image2d_t"},
        {"kernel_convert3DLut_to_1DLut", "image1d_t", "image3d_t"},
        {"kernel_convert3DLut_to_2DLut", "image2d_t", "image3d_t"},
        {"kernel_resample3DLut_to_3DLut", "image3d_t", "image3d_t"},
    };
    std::vector<KernelSignature> table;
    // The first row yields kernel_convert1DLut_to_2DLut(read_only DLutIdentity image2d_t,
    // write_only DLutOut image2d_t, read_only DLut image1d_t). The push order is the index order
    // the check compares.
    for (const Conversion& c : conversions)
        table.push_back({c.kernel,
                         {read_only("DLutIdentity", c.target), write_only("DLutOut", c.target),
                          read_only("DLut", c.source)}});
    return table;
}

// The damage overlays: inTexture, outTexture, then a patch texture and its record per patch, then the
// damage mask.
std::vector<KernelSignature> patch_overlays() {
    // Indexed in step with records, so patch k is always followed by its own record k.
    const char* const patches[] = {"patch", "patch2", "patch3", "patch4", "patch5", "patch6"};
    const char* const records[] = {"params", "params2", "params3", "params4", "params5", "params6"};
    std::vector<KernelSignature> table;
    // n is the patch count, from 1 to 6, giving 2 + 2n + 1 arguments. For n = 3 that is inTexture,
    // outTexture, patch, params, patch2, params2, patch3, params3, damage_mask, nine in all.
    for (int n = 1; n <= 6; ++n) {
        // The literal zero pads the single-digit count, so n = 4 names
        // kernel_quenatix_patch04_overlay. This pattern only holds while n stays below ten.
        KernelSignature s{"kernel_quenatix_patch0" + std::to_string(n) + "_overlay",
                          {read_only("inTexture"), write_only("outTexture")}};
        // k runs over the first n patches only, so the patch0N kernel takes exactly the first N
        // patch and record pairs.
        for (int k = 0; k < n; ++k) {
            s.args.push_back(read_only(patches[k]));
            // Each record is a global buffer of patch_params_t rather than a by-value argument, so
            // a change of address space would be reported.
            s.args.push_back(global_buffer(records[k], "patch_params_t*"));
        }
        // The mask always comes after every patch pair, so its argument index grows with n: 4 for
        // n = 1, 14 for n = 6.
        s.args.push_back(read_only("damage_mask"));
        table.push_back(std::move(s));
    }
    return table;
}

// One table shared by every test in this file and built on first use. The function-local static is
// initialised once, thread-safely under C++11, and callers get a reference to it rather than a
// copy.
const std::vector<KernelSignature>& bound_kernels() {
    static const std::vector<KernelSignature> table = [] {
        // Hand-written entries, grouped by the host class that binds them. Each argument list is
        // in the index order that class sets. Where read_only or write_only is given a second
        // string, it names the image type, as for the LUT inputs.
        std::vector<KernelSignature> t = {
            // Kernel base: the pass kernel.
            {"kernel_quenatix_pass", {read_only("source"), write_only("destination")}},

            // Crop, flip and rotation.
            {"kernel_crop",
             {read_only("source"), write_only("destination"), by_value("origin_left", "int"),
              by_value("origin_top", "int")}},
            {"kernel_flip",
             {read_only("source"), write_only("destination"), by_value("horizon", "uint"),
              by_value("vertical", "uint")}},
            {"kernel_rotate90", {read_only("source"), write_only("destination"), by_value("up", "int")}},

            // Host pixel transfer.
            {"kernel_buffer_to_texture", {global_buffer("p_Input", "float*"), write_only("destination")}},
            {"kernel_texture_to_buffer", {read_only("source"), global_buffer("p_Output", "float*")}},

            // Resampling and the two-pass blur line.
            {"kernel_bilinear", {read_only("source"), write_only("destination")}},
            {"kernel_bicubic", {read_only("source"), write_only("destination")}},
            {"kernel_smooth_bicubic", {read_only("source"), write_only("destination")}},
            {"kernel_box_average", {read_only("source"), write_only("destination")}},
            {"kernel_convolve2_line",
             {read_only("inTexture"), write_only("outTexture"), global_buffer("weights", "float*"),
              global_buffer("offsets", "float*"), by_value("samples", "int"), by_value("direction", "float2")}},

            // Colour lookup tables: the identities (the conversions follow below).
            {"kernel_make1DLut", {write_only("d1DLut", "image1d_t"), by_value("compression", "float2")}},
            {"kernel_make2DLut",
             {write_only("d2DLut", "image2d_t"), by_value("compression", "float2"), by_value("clevel", "uint")}},
            {"kernel_make3DLut", {write_only("d3DLut", "image3d_t"), by_value("compression", "float2")}},

            // Channel split and join.
            {"image_to_one_channel",
             {read_only("source"), global_buffer("channel", "float*"), by_value("channel_w", "int"),
              by_value("channel_h", "int"), by_value("channel_index", "int"), by_value("slope", "float"),
              by_value("offset", "float"), by_value("transform", "uint"),
              by_value("direction", "QNTX_TransformDirection"), by_value("trtype", "QNTX_TransformType")}},
            {"one_channel_to_image",
             {read_only("source"), write_only("destination"), global_buffer("channel", "float*"),
              by_value("channel_w", "int"), by_value("channel_h", "int"), by_value("channel_index", "int"),
              by_value("slope", "float"), by_value("offset", "float"), by_value("transform", "uint"),
              by_value("direction", "QNTX_TransformDirection"), by_value("trtype", "QNTX_TransformType")}},

            // Separable convolution.
            {"kernel_convolve_horizontal",
             {global_buffer("scl", "float*"), global_buffer("tcl", "float*"), by_value("w", "int"),
              by_value("h", "int"), global_buffer("weights", "float*"), by_value("size", "int"),
              by_value("address", "int"), by_value("channel_index", "int")}},
            {"kernel_convolve_vertical",
             {global_buffer("scl", "float*"), global_buffer("tcl", "float*"), by_value("w", "int"),
              by_value("h", "int"), global_buffer("weights", "float*"), by_value("size", "int"),
              by_value("address", "int"), by_value("channel_index", "int")}},

            // Morphology and edge detection.
            {"kernel_dilate",
             {read_only("source"), write_only("destination"), by_value("size", "int"), by_value("step", "int2")}},
            {"kernel_erode",
             {read_only("source"), write_only("destination"), by_value("size", "int"), by_value("step", "int2")}},
            {"kernel_saturation_average",
             {read_only("source"), write_only("destination"), by_value("size", "int"), by_value("step", "int2")}},
            {"kernel_derivative_edges",
             {read_only("source"), write_only("destination"), by_value("radius", "float"),
              by_value("edgeStrength", "float")}},

            // Blend and overlay.
            {"kernel_blend",
             {read_only("source"), write_only("destination"), read_only("overlay"), by_value("has_mask", "uint"),
              by_value("opacity", "float"), by_value("mode", "int"), by_value("int_mode", "int"),
              read_only("mask")}},
            {"kernel_overlay_image",
             {read_only("source"), write_only("destination"), read_only("overlay"), by_value("opacity", "float"),
              by_value("is_h_flipped", "uint"), by_value("is_v_flipped", "uint"), by_value("offset", "float2")}},

            // Halation: mask, contrast copy and the full-size layer pass.
            {"kernel_halation_mask",
             {read_only("source"), write_only("destination"), by_value("low", "float"), by_value("high", "float")}},
            {"kernel_halation_contrast",
             {read_only("source"), write_only("destination"), by_value("low", "float"), by_value("high", "float")}},
            {"kernel_halation_layer",
             {read_only("source"), write_only("destination"), read_only("resampled"), read_only("halation"),
              read_only("halation_mask"), by_value("mask_mode", "uint"), by_value("impact", "float"),
              by_value("threshold", "float"), by_value("low", "float"), by_value("high", "float"),
              by_value("scattering", "float"), by_value("scattering_amp", "float"), by_value("defringe", "float"),
              by_value("power", "float"), read_only("overscan_mask")}},

            // Film bloom: the emitter and its negative, the edge mask of the light, the final blend.
            {"kernel_glowUpperThreshold",
             {read_only("source"), write_only("destination"), by_value("upper", "float"),
              by_value("falloff", "float")}},
            {"kernel_glowBrightness", {read_only("blured"), write_only("destination"), by_value("level", "float")}},
            {"kernel_glowBlendInverseMask", {read_only("blured"), write_only("destination"), read_only("inverse")}},
            {"kernel_glowReveresedEdges",
             {read_only("source"), write_only("destination"), by_value("is_inverse", "uint")}},
            {"kernel_glowMaskBlender", {read_only("blured"), write_only("destination"), read_only("mask")}},
            {"kernel_glowBlender",
             {read_only("blured"), write_only("destination"), read_only("source"), read_only("mask"),
              by_value("mode", "uint"), by_value("lights_mask_level", "float"), by_value("impact", "float"),
              by_value("saturation", "float"), read_only("overscan_mask")}},

            // Halation and bloom joined.
            {"kernel_halation_bloom_mixer",
             {read_only("source"), write_only("destination"), read_only("bloom_source"), read_only("halation_source"),
              by_value("bloom_enabled", "uint"), by_value("halation_enabled", "uint"),
              by_value("bloom_mask_mode", "uint"), by_value("halation_mask_mode", "uint")}},

            // Vignette.
            {"kernel_vignette",
             {read_only("source"), write_only("destination"), by_value("center_point", "float2"),
              by_value("start_point", "float"), by_value("end_point", "float"), by_value("exposure", "float"),
              by_value("ratio", "float"), by_value("opacity", "float"), by_value("gate_height", "int"),
              by_value("gate_offset_y", "int"), by_value("gate_border_y", "int"), by_value("gate_left", "int"),
              by_value("gate_right", "int"), by_value("roi_min", "float2"), by_value("roi_max", "float2")}},

            // Chromatic-aberration reduction.
            {"kernel_ca_reduction_overlay",
             {read_only("source"), write_only("destination"), read_only("ca_path"), read_only("ca_highlights"),
              by_value("ca_reduction", "float"), by_value("ca_details", "float")}},
            {"kernel_ca_reduction",
             {read_only("source"), write_only("destination"), read_only("ca_path"), read_only("average_text")}},

            // White balance.
            {"kernel_white_balance",
             {read_only("inTexture"), write_only("outTexture"), by_value("temperature", "float"),
              by_value("tint", "float")}},

            // Clipping colours.
            {"kernel_clipping_colors",
             {read_only("inTexture"), write_only("outTexture"), by_value("low", "float"),
              by_value("high", "float")}},

            // Film grain and scan grain.
            {"kernel_film_grain_generator",
             {read_only("inTexture"), write_only("outTexture"), by_value("is_clustered", "uint"),
              by_value("cluster_size", "float"), by_value("scale", "float"), by_value("colored", "uint"),
              by_value("color", "float"), by_value("rotation", "float"), by_value("timer", "float")}},
            {"kernel_film_grain_resampler",
             {read_only("inTexture"), write_only("outTexture"), read_only("grainTexture"), by_value("scale", "float"),
              by_value("amount", "float"), by_value("shadows", "float"), by_value("midtones", "float"),
              by_value("highlights", "float"), read_only("overscan_mask")}},
            {"kernel_scan_grain",
             {read_only("inTexture"), write_only("outTexture"), by_value("scale", "float"), by_value("amount", "float"),
              by_value("shadows", "float"), by_value("midtones", "float"), by_value("highlights", "float"),
              by_value("cluster_size", "float"), by_value("colored", "uint"), by_value("color", "float"),
              by_value("rotation", "float"), by_value("_timer", "float")}},

            // Source boost, camera profile and film compression.
            {"kernel_quenatix_source_boost",
             {read_only("inTexture"), write_only("outTexture"), by_value("exposure", "float"),
              by_value("gain", "float"), by_value("base_line_in", "float"), by_value("gain_color", "float"),
              by_value("color_boost", "float"), by_value("developer_enabled", "uint")}},
            {"kernel_quenatix_camera_profile",
             {read_only("inTexture"), write_only("outTexture"), read_only("camera_lut", "image3d_t")}},
            {"kernel_quenatix_film_compression",
             {read_only("inTexture"), write_only("outTexture"), by_value("highlights_tone", "float"),
              by_value("highlights_threshold", "float"), by_value("white_point", "float"),
              by_value("preserve_saturation", "float")}},

            // Film profiles and the normalisation round them.
            {"kernel_quenatix_film_profile",
             {read_only("inTexture"), write_only("outTexture"), read_only("under", "image3d_t"),
              read_only("normal", "image3d_t"), read_only("over", "image3d_t"), by_value("opacity", "float"),
              by_value("iso_index", "float"), by_value("mixing_opacity", "float"),
              by_value("compression_enabled", "uint"), by_value("compression_impact", "float"),
              by_value("compensate_paper", "uint")}},
            {"kernel_quenatix_clut_normalize",
             {read_only("inTexture"), write_only("outTexture"), by_value("direction", "uint")}},

            // Film print: the LUT and the pass through it.
            {"kernel_film_print_lut",
             {read_only("source", "image3d_t"), write_only("destination", "image3d_t"),
              by_value("effective_exposure", "float"), by_value("print_film_emulation", "uint"),
              by_value("effective_contrast", "float"), by_value("print_density", "float"),
              by_value("color_density", "float"), by_value("model", "QNTX_PrintExposureModel")}},
            {"kernel_film_print",
             {read_only("source"), write_only("destination"), read_only("DLut", "image3d_t"),
              by_value("opacity", "float")}},

            // Expand, colour head, saturation and the output blend.
            {"kernel_film_expand",
             {read_only("source"), write_only("destination"), by_value("black_point", "float"),
              by_value("white_point", "float"), by_value("impact", "float"), by_value("mode", "QNTX_BlendingMode")}},
            {"kernel_color_head",
             {read_only("inTexture"), write_only("outTexture"), read_only("overscan_mask"), by_value("yellow", "float"),
              by_value("magenta", "float"), by_value("cyan", "float"), by_value("compensation", "float"),
              by_value("preserve_exposure", "float"), by_value("shadows_tone", "float"),
              by_value("midtones_tone", "float"), by_value("highlights_tone", "float"), by_value("opacity", "float"),
              by_value("blending", "QNTX_BlendingMode")}},
            {"kernel_film_saturation",
             {read_only("source"), write_only("destination"), by_value("level", "float"),
              by_value("saturation", "float")}},
            {"kernel_quenatix_output_blend",
             {read_only("inTexture"), write_only("outTexture"), read_only("source"), by_value("opacity", "float")}},

            // Overscan: frame placement and the gate frame's assembly.
            {"kernel_transformation",
             {read_only("source"), write_only("destination"), by_value("scale_x", "float"),
              by_value("scale_y", "float"), by_value("x", "float"), by_value("y", "float"),
              by_value("angle", "float")}},
            {"kernel_quenatix_overscan_overlay",
             {read_only("source"), write_only("destination"), read_only("overlay"), by_value("opacity", "float"),
              by_value("is_h_flipped", "uint"), by_value("is_v_flipped", "uint"), by_value("offset", "float2")}},
            {"kernel_quenatix_viewport_overlay",
             {read_only("source"), write_only("destination"), read_only("overlay"), by_value("offset", "float2")}},
            {"kernel_quenatix_overscan",
             {read_only("inTexture"), write_only("outTexture"), read_only("gate_left"), read_only("gate_right"),
              read_only("gate_top"), read_only("gate_bottom"), read_only("perforation_left"),
              read_only("perforation_right"), write_only("damage_mask"),
              global_buffer("params", "overscan_params_t*")}},

            // Stream transform.
            {"kernel_stream_transform_ext",
             {read_only("source"), write_only("destination"), read_only("transform_lut", "image3d_t"),
              by_value("gamma_params", "QNTX_GammaParameters"), by_value("log_params", "QNTX_LogParameters"),
              by_value("cs_forward_matrix", "float16"), by_value("cs_inverse_matrix", "float16"),
              by_value("direction", "QNTX_TransformDirection"), by_value("transform_lut_enabled", "uint"),
              by_value("transform_function_enabled", "uint"), by_value("impact", "float")}},

            // Film gate: the whole-picture warp of the damage patches' matrix.
            {"kernel_warp", {read_only("source"), write_only("destination"), global_buffer("warp", "float*")}},

            // Film gate: gate weave.
            {"kernel_gate_weave",
             {read_only("source"), write_only("destination"), by_value("scale", "float"), by_value("x", "float"),
              by_value("y", "float"), by_value("angle", "float")}},
        };
        // The generated groups are appended after the hand-written ones. The range-for keeps the
        // returned temporary vector alive until the loop ends, so moving out of its elements
        // leaves the table with complete entries.
        for (KernelSignature& conversion : lut_conversions()) t.push_back(std::move(conversion));
        // Adds the six damage-overlay signatures, patch01 to patch06.
        for (KernelSignature& overlay : patch_overlays()) t.push_back(std::move(overlay));
        // Holds the hand-written kernels followed by the LUT conversions and the patch overlays,
        // in that order.
        return t;
    }();
    return table;
}

// The program the runtime itself builds for a queue (through the kernel and binary caches).
cl_program runtime_program() {
    // The shared test environment supplies the queue, device and context, so the program checked
    // is the one the runtime builds for that queue.
    const test::ClEnv& env = test::shared_env();
    // Held through both the kernel lookup and the info query; released when the function returns.
    std::lock_guard<std::mutex> lock(impl::kernel_mutex());
    // The pass kernel is looked up only to reach its program. Every signature in the table is
    // checked against that one program, so each bound kernel must be built into it.
    cl_kernel kernel = impl::find_or_make_kernel(env.queue, env.device, env.context, "kernel_quenatix_pass", "");
    cl_program program = nullptr;
    // Any error from the query yields nullptr. The first test asserts against this; the third
    // passes the result straight to the check.
    if (clGetKernelInfo(kernel, CL_KERNEL_PROGRAM, sizeof program, &program, nullptr) != CL_SUCCESS) return nullptr;
    return program;
}

// Each difference becomes a non-fatal failure of its own, so one run lists every renamed,
// reordered or retyped argument instead of stopping at the first.
TEST(BoundKernelArgs, EveryBoundKernelHasTheArgumentsItsClassBinds) {
    const cl_program program = runtime_program();
    ASSERT_NE(program, nullptr);
    // Checks the full shared table, including the generated conversions and overlays.
    for (const std::string& mismatch : test::kernel_signature_mismatches(program, bound_kernels()))
        ADD_FAILURE() << mismatch;
}

// Once sorted, equal names sit side by side, so adjacent_find returns end only when no kernel name
// appears twice. A duplicate would give one kernel two expected argument lists, for example a
// hand-written entry that a generator also produces.
TEST(BoundKernelArgs, TableNamesEachKernelOnce) {
    std::vector<std::string> names;
    for (const auto& signature : bound_kernels()) names.push_back(signature.kernel);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// The check itself reports each kind of difference, and accepts PoCL's renamed `step`.
TEST(BoundKernelArgs, CheckReportsEachKindOfDifference) {
    // Each entry is wrong in one chosen way against the real program. The pass kernel has a wrong
    // access on argument 0 and a wrong name and type on argument 1. rotate90 lists two arguments
    // where the program has three. crop declares origin_top as a global buffer. One kernel does
    // not exist. dilate is correct and must produce no message.
    const std::vector<KernelSignature> wrong = {
        {"kernel_quenatix_pass", {write_only("source"), write_only("target", "image3d_t")}},
        {"kernel_rotate90", {read_only("source"), write_only("destination")}},
        {"kernel_crop",
         {read_only("source"), write_only("destination"), by_value("origin_left", "int"),
          global_buffer("origin_top", "int")}},
        {"kernel_no_such_thing", {}},
        {"kernel_dilate",
         {read_only("source"), write_only("destination"), by_value("size", "int"), by_value("step", "int2")}},
    };
    // The messages in the order the check is expected to emit them: by table entry, then by
    // argument index, and for one argument the name before the type. The missing-kernel message is
    // left out here and matched by its prefix below.
    const std::vector<std::string> expected = {
        "kernel_quenatix_pass argument 0 (source): access read_only, expected write_only",
        "kernel_quenatix_pass argument 1 (target): name destination",
        "kernel_quenatix_pass argument 1 (target): type image2d_t, expected image3d_t",
        "kernel_rotate90: 3 arguments, expected 2",
        "kernel_crop argument 3 (origin_top): address space private, expected global",
    };
    // Runs the same check as the first test, against the same runtime program, on the deliberately
    // wrong table.
    const auto mismatches = test::kernel_signature_mismatches(runtime_program(), wrong);
    // One more than expected for the missing-kernel message. On failure the whole list is printed,
    // so an unexpected or missing message can be read directly.
    ASSERT_EQ(mismatches.size(), expected.size() + 1) << ::testing::PrintToString(mismatches);
    for (std::size_t i = 0, j = 0; i < mismatches.size(); ++i) {
        // rfind at position 0 is a starts-with test, so only the start of that message is fixed.
        // It is skipped wherever it appears, and j advances only over the messages actually
        // compared.
        if (mismatches[i].rfind("kernel_no_such_thing: not in the program", 0) == 0) continue;
        EXPECT_EQ(mismatches[i], expected[j++]);
    }
}

} // namespace
} // namespace quenatix

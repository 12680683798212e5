// Film print: the negative printed onto print stock (print exposure, tonal contrast, colour density,
// optionally the print-film emulation curves), computed once into a 3D LUT that the frame is then
// mapped through.
#pragma once
#include "shared/CameraProfile.h"
#include "shared/PrintContrast.h"
#include "shared/PrintExposure.h"
#include "shared/WhiteBalance.h"

static inline float3 print_exposure_value(float3 rgb, float exposure, bool emulation, QNTX_PrintExposureModel model) {
    QNTX_PrintExposureSolver solver = make_print_exposure_solver(exposure, emulation, model);
    return (float3)(solve_print_exposure_value(solver, rgb.x), solve_print_exposure_value(solver, rgb.y),
                    solve_print_exposure_value(solver, rgb.z));
}

static inline float3 print_contrast_value(float3 rgb, float contrast, float print_density) {
    QNTX_PrintContrastSolver solver = make_print_contrast_solver(contrast, print_density);
    return (float3)(solve_print_contrast_value(solver, rgb.x), solve_print_contrast_value(solver, rgb.y),
                    solve_print_contrast_value(solver, rgb.z));
}

// A positive density pushes colours away from their largest channel (more saturation), a negative
// one pulls them towards it.
static inline float4 print_color_density(float4 colour, float density) {
    float l = lum(colour.xyz);
    float m = max_component(colour.xyz);
    float amount = (m - l) * (-density);
    return (float4)(clamp(mix(colour.xyz, (float3)(m), amount), 0.0f, 1.0f), colour.w);
}

#ifdef cl_khr_3d_image_writes
// One work item per node of the print LUT; source is the identity cube of the same size.
__kernel void kernel_film_print_lut(__read_only image3d_t source, __write_only image3d_t destination,
                                    float effective_exposure, uint print_film_emulation, float effective_contrast,
                                    float print_density, float color_density, QNTX_PrintExposureModel model) {
    Texel3d t;
    t.gid = (int3)((int)get_global_id(0), (int)get_global_id(1), (int)get_global_id(2));
    t.size = (int3)(get_image_width(destination), get_image_height(destination), get_image_depth(destination));
    if (!get_texel_boundary(t)) return;

    float4 c = read_image(source, t.gid);
    float3 rgb = print_exposure_value(c.xyz, effective_exposure, print_film_emulation != 0, model);
    c = blend(c, (float4)(rgb, 1.0f), QNTX_Normal, 1.0f);  // rgb within [0, 1], alpha 1
    rgb = print_contrast_value(c.xyz, effective_contrast, print_density);
    c = print_color_density((float4)(rgb, c.w), color_density);
    write_image(destination, c, t.gid);
}
#endif

__kernel void kernel_film_print(__read_only image2d_t source, __write_only image2d_t destination,
                                __read_only image3d_t DLut, float opacity) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float4 result = mix(in, lut3d_lookup(DLut, in.xyz), opacity);
    write_image(destination, (float4)(result.xyz, in.w), t.gid);
}

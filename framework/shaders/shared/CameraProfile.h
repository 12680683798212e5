// Camera profile: the picture mapped through the 3D LUT of the chosen camera profile. Also the cube
// lookup that every profile and print LUT kernel shares.
#pragma once

// A colour looked up in a 3D LUT: normalised coordinates, linear filtering. The library's float
// sampler mirrors coordinates beyond the cube (1.1 would read as 0.9, a highlight printed darker
// than the white below it), so colours outside [0, 1] take the cube's faces.
static inline float4 lut3d_lookup(__read_only image3d_t lut, float3 rgb) {
    return read_image(lut, clamp(rgb, 0.0f, 1.0f));
}

__kernel void kernel_quenatix_camera_profile(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                             __read_only image3d_t camera_lut) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    write_image(outTexture, (float4)(lut3d_lookup(camera_lut, in.xyz).xyz, in.w), t.gid);
}

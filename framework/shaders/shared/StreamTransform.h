// Conversion between a stream's colour space and the working space: the analytic curves, then the
// space's cube LUT, faded in over the clamped source by impact. Alpha passes through.
#pragma once

// Forward LUTs cover [-0.01, 1.009] of the working range, so slight overshoots keep their shape.
#define QNTX_STREAM_LUT_LOW (-0.01f)
#define QNTX_STREAM_LUT_HIGH 1.009f

__kernel void kernel_stream_transform_ext(__read_only image2d_t source, __write_only image2d_t destination,
                                          __read_only image3d_t transform_lut, QNTX_GammaParameters gamma_params,
                                          QNTX_LogParameters log_params, float16 cs_forward_matrix,
                                          float16 cs_inverse_matrix, QNTX_TransformDirection direction,
                                          uint transform_lut_enabled, uint transform_function_enabled, float impact) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float4 c = in;
    if (transform_function_enabled)
        c = transform_extended(c, gamma_params, log_params, cs_forward_matrix, cs_inverse_matrix, direction);
    if (transform_lut_enabled) {
        if (direction == QNTX_Forward) c = (c - QNTX_STREAM_LUT_LOW) / (QNTX_STREAM_LUT_HIGH - QNTX_STREAM_LUT_LOW);
        // Read at the colour itself, without the half-texel correction of the CLUT lookups.
        c = read_image(transform_lut, clamp(c.xyz, 0.0f, 1.0f));
    }
    c = mix(clamp(in, 0.0f, 1.0f), c, impact);
    write_image(destination, (float4)(c.xyz, in.w), t.gid);
}

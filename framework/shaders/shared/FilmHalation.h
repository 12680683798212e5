// Film halation: the highlight mask, the contrast copy and the layer pass that adds the glow, plus
// a horizontal gradient test pattern.
#pragma once

// smoothstep with the degenerate edges made definite: OpenCL leaves smoothstep undefined unless
// edge0 < edge1, and equal exposure levels would otherwise put NaN into the mask (which the blurs
// then spread). Equal or crossed edges give a hard step at edge1.
static inline float4 halation_step(float edge0, float edge1, float4 x) {
    if (edge1 > edge0) return smoothstep(edge0, edge1, x);
    return step(edge1, x);
}

// pow of a base that may be negative (colours below black): the negative part has no power.
static inline float4 halation_pow(float4 x, float4 y) { return pow_nonneg(fmax(x, 0.0f), y); }

// 1 where a channel is at or below `low`, 0 where it is at or above `high`.
__kernel void kernel_halation_mask(__read_only image2d_t source, __write_only image2d_t destination, float low,
                                   float high) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(source, t.size, t.gid);
    float4 result = 1.0f - halation_step(clamp(low, 0.0f, 1.0f), clamp(high, 0.0f, 1.0f), c);
    result.w = c.w;
    write_image(destination, result, t.gid);
}

// The picture stretched from `low` to white; `high` is not used.
__kernel void kernel_halation_contrast(__read_only image2d_t source, __write_only image2d_t destination, float low,
                                       float high) {
    (void)high;
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(source, t.size, t.gid);
    float4 result = halation_step(low, 1.0f, c);
    result.w = c.w;
    write_image(destination, result, t.gid);
}

// Texels of one row that a work item of the layer pass writes: when the work textures are smaller
// than the frame, neighbouring texels share their bilinear reads. The host chooses the run length
// (one texel at equal sizes); the launch width tells it: runs of ceil(width / items) cover the row.

// Adds the glow of the work textures to the full-size source: red strongest, green weaker, blue
// pulled down by `defringe`, all scaled by the overscan mask when there is one.
__kernel void kernel_halation_layer(__read_only image2d_t source, __write_only image2d_t destination,
                                    __read_only image2d_t resampled, __read_only image2d_t halation,
                                    __read_only image2d_t halation_mask, uint mask_mode, float impact,
                                    float threshold, float low, float high, float scattering, float scattering_amp,
                                    float defringe, float power, __read_only image2d_t overscan_mask) {
    (void)threshold;
    (void)low;
    (void)high;
    (void)power;
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int items = (int)get_global_size(0);
    int2 first;
    int end = row_run_end(size, (size.x + items - 1) / items, &first);
    bool overscan = get_image_width(overscan_mask) > 1 && get_image_height(overscan_mask) > 1;
    float exponent = (1.87f - scattering / 1.8f) / 1.2f;
    QNTX_BilinearRun ir_run = bilinear_run(), hc_run = bilinear_run(), hm_run = bilinear_run();
    // The three work textures are of one size, smaller than the frame: each texel's point in them is
    // worked out once.
    int2 work = (int2)(get_image_width(halation), get_image_height(halation));
    bool enlarged = any(work != size) && same_size(resampled, work) && same_size(halation_mask, work);
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float4 in = sampled_color(source, size, gid);
        float4 ir, hc, hm;
        if (enlarged) {
            float2 c = resample_coords(halation, size, gid);
            QNTX_BilinearPoint p = bilinear_point(c.x, c.y);
            ir = run_bilinear_at(resampled, p, &ir_run);
            hc = run_bilinear_at(halation, p, &hc_run);
            hm = run_bilinear_at(halation_mask, p, &hm_run);
        } else {
            ir = run_sampled_color(resampled, size, gid, &ir_run);
            hc = run_sampled_color(halation, size, gid, &hc_run);
            hm = run_sampled_color(halation_mask, size, gid, &hm_run);
        }
        float mask_luminance = lum(hm.xyz);

        float4 color = fmax(fmax(ir, hc), in);
        float4 alpha = clamp(color - in, 0.0f, 1.0f);
        alpha.x = clamp(fmax(1.2f * alpha.x, alpha.y), 0.0f, 1.0f);
        alpha.y = fmin(0.892f * alpha.x, alpha.y);
        alpha = clamp(pow_nonneg(alpha, (float4)(exponent)), 0.0f, 1.0f);

        float4 result = in + alpha;
        result = mix(in, result, mask_luminance);

        float luminance = dot(in.xyz, (float3)(0.631f, 0.1845f, 0.1845f));
        float scattering_mask = mix(luminance, 0.0f, 1.0f - scattering);

        float4 tmp = result;
        // The three curves and the red impact in one vector: x^(0.2 amp), y^0.95, z^1.1 and x^2.4.
        float4 curved =
            halation_pow((float4)(result.xyz, result.x), (float4)(0.20f * scattering_amp, 0.95f, 1.1f, 2.4f));
        float red_impact = curved.w;
        result.xyz = mix(result.xyz, clamp(curved.xyz, 0.0f, 1.0f), scattering_mask);
        result = mix(tmp, result, red_impact);

        float4 final_color = clamp(result - in, 0.0f, 1.0f);
        final_color.y = mix(0.732f * fmin(final_color.x, final_color.y), final_color.y, final_color.x);

        if (overscan) final_color *= sampled_color(overscan_mask, size, gid);

        result = in + final_color;
        if (defringe > 0.0f) result.z = mix(result.z, 0.0f, defringe * final_color.x);
        result = mix(in, result, impact);
        if (mask_mode != 0) result = clamp(result - in, 0.0f, 1.0f);
        result.w = in.w;
        write_image(destination, result, gid);
    }
}

// Black to white from left to right (white to black, alpha 0, when inverse).
__kernel void kernel_gradient(__write_only image2d_t destination, uint inverse) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float x = get_texel_coords(t).x;
    float4 color = (float4)(x, x, x, 1.0f);
    if (inverse != 0) color = 1.0f - color;
    write_image(destination, color, t.gid);
}

// Film bloom: the emitter passes (threshold, negative, brightness, weakening under bright areas),
// the edge mask of the emitted light and the final pass that lays the diffused glow over the source.
#pragma once

// Pixels at or above `upper` keep their colour, the others are scaled by 1 - falloff.
__kernel void kernel_glowUpperThreshold(__read_only image2d_t source, __write_only image2d_t destination,
                                        float upper, float falloff) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float a = step(upper, lum(in.xyz));
    float f = mix(clamp(4.0f * a, 0.0f, 1.0f), 1.0f, 1.0f - falloff);
    write_image(destination, (float4)(in.xyz * f, in.w), t.gid);
}

// Raises the light by 2^level.
__kernel void kernel_glowBrightness(__read_only image2d_t blured, __write_only image2d_t destination, float level) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(blured, t.size, t.gid);
    float4 result = in * exp2(level);
    result.w = in.w;
    write_image(destination, result, t.gid);
}

// Weakens the light where the blurred negative is dark: in and round large bright areas.
__kernel void kernel_glowBlendInverseMask(__read_only image2d_t blured, __write_only image2d_t destination,
                                          __read_only image2d_t inverse) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(blured, t.size, t.gid);
    float opacity = lum(clamp(sampled_color(inverse, t.size, t.gid).xyz, 0.0f, 1.0f));
    float4 result = in * opacity;
    result.w = in.w;
    write_image(destination, result, t.gid);
}

// The negative of the picture (alpha kept) when is_inverse, else the picture itself.
__kernel void kernel_glowReveresedEdges(__read_only image2d_t source, __write_only image2d_t destination,
                                        uint is_inverse) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 result = sampled_color(source, t.size, t.gid);
    if (is_inverse != 0) result.xyz = 1.0f - result.xyz;
    write_image(destination, result, t.gid);
}

// Keeps the emitted light where the edge map (red and green) has edges.
__kernel void kernel_glowMaskBlender(__read_only image2d_t blured, __write_only image2d_t destination,
                                     __read_only image2d_t mask) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 b = sampled_color(blured, t.size, t.gid);
    float4 m = sampled_color(mask, t.size, t.gid);
    float4 result = b * fmax(m.x, m.y);
    result.w = b.w;
    write_image(destination, result, t.gid);
}

// Texels of one row that a work item of the blend pass writes when the work textures are smaller
// than the frame, so that neighbouring texels share their bilinear reads. The host chooses the run
// length (one texel at equal sizes); the launch width tells it.

// Adds the diffused glow to the full-size source, less where the source itself is light; with `mode`
// set, writes the glow alone (clamped to 0..1, desaturated by `saturation`).
__kernel void kernel_glowBlender(__read_only image2d_t blured, __write_only image2d_t destination,
                                 __read_only image2d_t source, __read_only image2d_t mask, uint mode,
                                 float lights_mask_level, float impact, float saturation,
                                 __read_only image2d_t overscan_mask) {
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int items = (int)get_global_size(0);
    int2 first;
    int end = row_run_end(size, (size.x + items - 1) / items, &first);
    bool overscan = get_image_width(overscan_mask) > 1 && get_image_height(overscan_mask) > 1;
    QNTX_BilinearRun bl_run = bilinear_run(), m_run = bilinear_run();
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float4 in = sampled_color(source, size, gid);
        float4 bl = run_sampled_color(blured, size, gid, &bl_run);
        // Colours below black have no fourth root: their luma counts as 0.
        float luma = fmax(lum(in.xyz), 0.0f);
        float luma_mask = clamp(1.0f - mix(0.0f, pow_nonneg(luma, 0.25f), lights_mask_level), 0.0f, 1.0f);
        // max(bl * k, bl) with 0 <= k <= 1 is bl wherever bl is not negative: the mask only matters
        // (and is only read) where the glow has a negative channel.
        float4 glow = bl;
        if (any(bl < 0.0f)) {
            float4 m = run_sampled_color(mask, size, gid, &m_run);
            float mask_opacity = clamp(fmax(m.x, m.y), 0.0f, 1.0f);
            glow = fmax(bl * (mask_opacity * luma_mask), bl);
        }
        if (overscan) glow *= sampled_color(overscan_mask, size, gid);

        float4 result = in + glow;
        result = mix(in, fmax(in, result), luma_mask);
        result = mix(in, result, impact);
        result = clamp(result - in, 0.0f, 1.0f);
        float gray = dot(result.xyz, kIMP_Y_YCbCr_factor);
        result.xyz = mix((float3)(gray), result.xyz, saturation);
        if (mode == 0) result += in;
        result.w = in.w;
        write_image(destination, result, gid);
    }
}

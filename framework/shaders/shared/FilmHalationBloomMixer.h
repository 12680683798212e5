// Halation and bloom rendered side by side from the same source and joined with it in one pass, so
// that neither glow feeds the other and both mask views still show.
#pragma once

// `halation_source` holds the source with the halation glow added, `bloom_source` the bloom glow
// alone; the mask-mode flags are the user's mask views. Differences are not clamped.
__kernel void kernel_halation_bloom_mixer(__read_only image2d_t source, __write_only image2d_t destination,
                                          __read_only image2d_t bloom_source, __read_only image2d_t halation_source,
                                          uint bloom_enabled, uint halation_enabled, uint bloom_mask_mode,
                                          uint halation_mask_mode) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float4 result = in;
    if (halation_enabled != 0) {
        result = sampled_color(halation_source, t.size, t.gid);
        if (bloom_enabled != 0) {
            float4 b = sampled_color(bloom_source, t.size, t.gid);
            if (bloom_mask_mode != 0 && halation_mask_mode != 0)
                result = fmax(result - in, b);
            else if (bloom_mask_mode != 0)
                result = b;
            else if (halation_mask_mode != 0)
                result = result - in;
            else
                result = result + b;
        } else if (halation_mask_mode != 0) {
            result = result - in;
        }
    } else if (bloom_enabled != 0) {
        result = sampled_color(bloom_source, t.size, t.gid);
        if (bloom_mask_mode == 0) result = result + in;
    }
    result.w = in.w;
    write_image(destination, result, t.gid);
}

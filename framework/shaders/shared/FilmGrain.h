// Film grain: a noise texture drawn at the size of an imaginary film canvas, then laid over the
// softened picture by tone (shadows, midtones, highlights), masked by the overscan mask.
#pragma once

// The grain laid over a picture colour by tone; `hmask` weakens the highlight share (overscan mask).
// Negative values have no real power: the shadow term takes its base at 0 and up.
static inline float3 grain_tone_mix(float3 in, float3 grain, float amount, float shadows, float midtones,
                                    float highlights, float hmask) {
    float luma = dot(in, kIMP_Y_YUV_factor);
    float so = get_grain_opacity(luma, 0.0f);
    float mo = get_grain_opacity(luma, 0.5f);
    float ho = get_grain_opacity(luma, 1.0f) * hmask;
    float3 rgb = in;
    rgb = mix(rgb, blendOverlay(pow(fmax(rgb, (float3)(0.0f)), (float3)(0.8f)), grain), shadows * amount * so * 2.0f);
    rgb = mix(rgb, blendOverlay(rgb, grain), midtones * amount * mo);
    rgb = mix(rgb, blendOverlay(rgb - 0.2f, grain), highlights * amount * ho * 2.0f);
    return rgb;
}

__kernel void kernel_film_grain_generator(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                          uint is_clustered, float cluster_size, float scale, uint colored,
                                          float color, float rotation, float timer) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float pointLum = dot(in.xyz, kIMP_Y_YUV_factor);

    float width = (float)t.size.x * scale;
    float height = (float)t.size.y * scale;
    float2 pos = convert_float2(t.gid) / (float2)(width, height);

    float3 rotOffset = (float3)(1.425f, 3.892f, 5.835f) * rotation * scale;
    if (is_clustered != 0) {
        float4 n = snoise(timer, (float4)(pos.x, timer, pos.y, timer));
        rotOffset = n.xyz * rotation;
    }
    float2 mult = (float2)(width / cluster_size / scale, height / cluster_size / scale);
    float2 p = coord_rot(pos, rotOffset.x, width, height) * mult;
    float texel = 1.0f / 256.0f / cluster_size;

    float g1 = pnoise3D((float3)(p, 0.0f), timer, texel);
    float g2 = pnoise3D((float3)(p, 1.0f), timer / 2.0f, texel);
    float3 grain = (float3)(mix(g1, g2, pointLum));
    if (colored != 0) {
        float2 pG = coord_rot(pos, rotOffset.y, width, height) * mult;
        float2 pB = coord_rot(pos, rotOffset.z, width, height) * mult;
        grain.y = mix(grain.x, pnoise3D((float3)(pG, 1.0f), timer, texel), color);
        grain.z = mix(grain.x, pnoise3D((float3)(pB, 2.0f), timer, texel), color);
    }
    write_image(outTexture, (float4)(grain + 0.5f, 1.0f), t.gid);
}

// The mean of the 3 x 3 grain texels round q, clamped at the edges.
static inline float3 film_grain_mean9(__read_only image2d_t grainTexture, int2 q) {
    int2 last = (int2)(get_image_width(grainTexture) - 1, get_image_height(grainTexture) - 1);
    float3 sum = (float3)(0.0f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += read_image(grainTexture, clamp(q + (int2)(dx, dy), (int2)(0), last)).xyz;
    return sum / 9.0f;
}

__kernel void kernel_film_grain_resampler(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                          __read_only image2d_t grainTexture, float scale, float amount,
                                          float shadows, float midtones, float highlights,
                                          __read_only image2d_t overscan_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);

    // A one-texel extent sits at coordinate 0.
    float2 c = get_texel_coords(t);
    float2 s = (float2)((float)get_image_width(grainTexture), (float)get_image_height(grainTexture)) / scale;
    float3 grain = film_grain_mean9(grainTexture, convert_int2(c * s));

    float hmask = 1.0f;
    if (get_image_width(overscan_mask) > 1 && get_image_height(overscan_mask) > 1) {
        float4 m = sampled_color(overscan_mask, t.size, t.gid);
        grain *= m.xyz;
        hmask = dot(m.xyz, kIMP_Y_YUV_factor);
    }
    float3 rgb = grain_tone_mix(in.xyz, grain, amount, shadows, midtones, highlights, hmask);
    write_image(outTexture, blend_normal(in, (float4)(rgb, 0.5f)), t.gid);
}

// Scan grain: procedural grain drawn at frame resolution in one pass, laid over the picture by tone.
#pragma once

// The frame's noise time: the binding's random number, moved a little by the pixel's colour.
static inline float scan_grain_timer(float _timer, float4 in) {
    float4 sn = snoise(_timer, in);
    return 0.01f * _timer + 0.99f * (sn.x + sn.y + sn.z + sn.w) / 4.0f;
}

// The noise of one channel at texture coordinate `tc` of a `size` frame.
static inline float scan_grain_channel(float2 tc, float angle, float2 size, float scale, float z, float timer,
                                       float texel) {
    float2 p = coord_rot(tc, angle, size.x, size.y) * (size / scale);
    return pnoise3D((float3)(p, z), timer, texel);
}

// Centred on 0; red alone (copied to green and blue) unless coloured.
static inline float3 scan_grain_noise(float2 tc, float2 size, float scale, float cluster_size, uint colored,
                                      float color, float timer) {
    float texel = cluster_size / 256.0f;
    float3 noise = (float3)(scan_grain_channel(tc, timer + 1.425f, size, scale, 0.0f, timer, texel));
    if (colored != 0) {
        noise.y = mix(noise.x, scan_grain_channel(tc, timer + 3.892f, size, scale, 1.0f, timer, texel), color);
        noise.z = mix(noise.x, scan_grain_channel(tc, timer + 5.835f, size, scale, 2.0f, timer, texel), color);
    }
    return noise;
}

__kernel void kernel_scan_grain(__read_only image2d_t inTexture, __write_only image2d_t outTexture, float scale,
                                float amount, float shadows, float midtones, float highlights, float cluster_size,
                                uint colored, float color, float rotation, float _timer) {
    (void)rotation;  // the channel angles are fixed
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float timer = scan_grain_timer(_timer, in);
    // A one-texel extent sits at coordinate 0.
    float2 tc = get_texel_coords(t);
    float3 grain =
        scan_grain_noise(tc, convert_float2(t.size), scale, cluster_size, colored, color, timer) + 0.5f;
    float3 rgb = grain_tone_mix(in.xyz, grain, amount, shadows, midtones, highlights, 1.0f);
    float4 result = blend_normal(in, (float4)(rgb, 0.5f));
    result.w = 1.0f;
    write_image(outTexture, result, t.gid);
}

// Output blend: the processed picture mixed with the frame as it entered the chain, by the output
// opacity; the frame's own alpha is kept. Written as a weighted sum so that opacity 0 gives the
// frame and 1 the processed picture exactly.
#pragma once

__kernel void kernel_quenatix_output_blend(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                           __read_only image2d_t source, float opacity) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float4 s = sampled_color(source, t.size, t.gid);
    write_image(outTexture, (float4)(in.xyz * opacity + s.xyz * (1.0f - opacity), s.w), t.gid);
}

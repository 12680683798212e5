// Placing one picture relative to another for the overscan frame: the picture scaled and shifted into
// the frame's texture, the gate frame (or its damage mask) centred over the picture, and a picture
// placed at an offset inside a larger red texture.
#pragma once

// The normalised coordinate of texel `g` of an extent `n`: first texel 0, last texel 1. A one-texel
// extent has no first and last; it stands at the centre.
static inline float placement_coord(int g, int n) { return n > 1 ? (float)g / (float)(n - 1) : 0.5f; }

// Texel centres in normalised coordinates, so that a texture read at its own size is the texel itself
// rather than the mean of two neighbours.
static inline float2 placement_texel(float2 c, int2 size) { return (c + 0.5f) / convert_float2(size); }

__kernel void kernel_transformation(__read_only image2d_t source, __write_only image2d_t destination, float scale_x,
                                    float scale_y, float x, float y, float angle) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float W = (float)t.size.x, H = (float)t.size.y;
    float a = scale_x * W / (scale_y * H);
    float ix = scale_x <= 0.0f ? 100000.0f : 1.0f / scale_x;
    float iy = scale_y <= 0.0f ? 100000.0f : 1.0f / scale_y;

    float u = placement_coord(t.gid.x, t.size.x) + x - 0.5f;
    float v = (placement_coord(t.gid.y, t.size.y) + y - 0.5f) / a;
    float ca = cos(angle), sa = sin(angle);
    float u1 = ix * (ca * u + sa * v);
    float v1 = iy * (-sa * u + ca * v) * a;
    float2 p = (float2)(u1 + 0.5f, v1 + 0.5f);

    int px = (int)(p.x * W), py = (int)(p.y * H);
    float4 color = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    if (px >= 0 && px < t.size.x && py >= 0 && py < t.size.y) color = read_image(source, p);
    write_image(destination, color, t.gid);
}

__kernel void kernel_quenatix_overscan_overlay(__read_only image2d_t source, __write_only image2d_t destination,
                                               __read_only image2d_t overlay, float opacity, uint is_h_flipped,
                                               uint is_v_flipped, float2 offset) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    int2 osize = (int2)(get_image_width(overlay), get_image_height(overlay));
    float2 o = convert_float2(osize);
    int2 c = t.gid - convert_int2_rtz(offset);
    float2 g = convert_float2(t.gid);

    float4 base = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    if (all(c >= (int2)(0)) && all(c < osize)) {
        base = read_image(source, placement_texel(g, t.size));
    } else if (c.y < 0) {
        // Above and below the frame the picture repeats the frame's own band of rows.
        float k = ceil((float)(-c.y) / o.y);
        base = read_image(source, placement_texel((float2)(g.x, g.y + k * o.y), t.size));
        c.y += osize.y;
    } else if (c.y >= osize.y) {
        float k = floor((float)c.y / o.y);
        base = read_image(source, placement_texel((float2)(g.x, g.y - k * o.y), t.size));
        c.y -= osize.y;
    }
    float2 q = placement_texel(convert_float2(c), osize);
    if (is_h_flipped) q.x = 1.0f - q.x;
    if (is_v_flipped) q.y = 1.0f - q.y;
    float4 ov = read_image(overlay, q);
    float4 r = mix(base, ov, ov.w);
    write_image(destination, blend(base, r, QNTX_Normal, opacity), t.gid);
}

__kernel void kernel_quenatix_viewport_overlay(__read_only image2d_t source, __write_only image2d_t destination,
                                               __read_only image2d_t overlay, float2 offset) {
    (void)source;
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    int2 osize = (int2)(get_image_width(overlay), get_image_height(overlay));
    int2 c = t.gid - convert_int2_rtz(offset);
    float4 color = (float4)(1.0f, 0.0f, 0.0f, 1.0f);
    if (all(c >= (int2)(0)) && all(c < osize)) {
        float4 ov = read_image(overlay, placement_texel(convert_float2(c), osize));
        color = mix((float4)(0.0f, 0.0f, 0.0f, 1.0f), ov, ov.w);
    }
    write_image(destination, color, t.gid);
}

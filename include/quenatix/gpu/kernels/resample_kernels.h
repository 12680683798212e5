// Resampling kernels: the destination texel (x, y) samples the source at
// (x / (Wd - 1) * (Ws - 1), y / (Hd - 1) * (Hs - 1)). Unlike the pass kernel they interpolate at
// equal sizes too.
#pragma once

__kernel void kernel_bilinear(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_bilinear(source, c.x, c.y), t.gid);
}

__kernel void kernel_bicubic(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_bicubic(source, c.x, c.y), t.gid);
}

__kernel void kernel_smooth_bicubic(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_smooth_bicubic(source, c.x, c.y), t.gid);
}

__kernel void kernel_box_average(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_box_average(source, c.x, c.y), t.gid);
}

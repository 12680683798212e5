// Crop, mirror and quarter turn of a 2D texture: each destination texel copies one source texel.
// The mappings are integer ones, so one-texel extents need no special case.
#pragma once

__kernel void kernel_crop(__read_only image2d_t source, __write_only image2d_t destination, int origin_left,
                          int origin_top) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    write_image(destination, read_image(source, t.gid + (int2)(origin_left, origin_top)), t.gid);
}

__kernel void kernel_flip(__read_only image2d_t source, __write_only image2d_t destination, uint horizon,
                          uint vertical) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    int2 from = (int2)(horizon != 0 ? t.size.x - 1 - t.gid.x : t.gid.x,
                       vertical != 0 ? t.size.y - 1 - t.gid.y : t.gid.y);
    write_image(destination, read_image(source, from), t.gid);
}

// up 1: a quarter turn counter-clockwise, up 2: clockwise, anything else: a copy.
__kernel void kernel_rotate90(__read_only image2d_t source, __write_only image2d_t destination, int up) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    int2 from = t.gid;
    if (up == 1) from = (int2)(t.size.y - 1 - t.gid.y, t.gid.x);
    else if (up == 2) from = (int2)(t.gid.y, t.size.x - 1 - t.gid.x);
    write_image(destination, read_image(source, from), t.gid);
}

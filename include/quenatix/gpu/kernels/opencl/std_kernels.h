// Standard image kernels.
#pragma once

// Copies the source into the destination: texel for texel at equal sizes, otherwise a bilinear
// resize that maps the corner texels onto the corner texels.
__kernel void kernel_quenatix_pass(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    write_image(destination, sampled_color(source, t.size, t.gid), t.gid);
}

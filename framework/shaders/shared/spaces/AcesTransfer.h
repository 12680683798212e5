// The picture transfer kernels with an ACES AP0 <-> ACEScct conversion on the way in and out.
#pragma once

__kernel void kernel_buffer_to_texture_ap0_acescct(__global const float* p_Input, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    write_image(destination, aces_ap0_to_acescct(rgba_buffer_load(p_Input, rgba_buffer_index(t))), t.gid);
}

__kernel void kernel_texture_to_buffer_acescct_ap0(__read_only image2d_t source, __global float* p_Output) {
    Texel2d t;
    if (!texture_download_texel(source, &t)) return;
    rgba_buffer_store(p_Output, rgba_buffer_index(t), acescct_to_aces_ap0(read_image(source, t.gid)));
}

// Gate weave: the whole frame moved, turned and zoomed by one frame's weave values. Positions that
// fall outside the frame are left unwritten.
#pragma once

__kernel void kernel_gate_weave(__read_only image2d_t source, __write_only image2d_t destination, float scale, float x,
                                float y, float angle) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    const float W = (float)t.size.x, H = (float)t.size.y;
    // The texel index itself, not its centre: the frame is read at texel corners.
    float u = (float)t.gid.x / W - 0.5f;
    float v = (float)t.gid.y / H - 0.5f;
    // Turned in units of the width, so a non-square frame is not sheared.
    const float aspect = W / H;
    v = v / aspect;
    u *= scale;
    v *= scale;
    const float ca = cos(angle), sa = sin(angle);
    const float ru = ca * u + sa * v;
    const float rv = -sa * u + ca * v;
    const float2 p = (float2)(ru + x + 0.5f, aspect * rv + y + 0.5f);
    if (!(p.x >= 0.0f && p.x <= 1.0f && p.y >= 0.0f && p.y <= 1.0f)) return;
    write_image(destination, read_image(source, p), t.gid);
}

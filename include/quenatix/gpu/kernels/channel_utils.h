// Channel split and join: one RGBA channel to a planar float buffer (possibly smaller) and back,
// optionally through a log or power curve.
#pragma once

static inline float channel_curve(float v, uint transform, float slope, float offset,
                                  QNTX_TransformDirection direction, QNTX_TransformType trtype) {
    if (transform == 0) return v;
    if (trtype == QNTX_pow_linear) return linear_pow(v, slope, offset, direction, 1.0f);
    return linear_log(v, slope, offset, direction, 1.0f);
}

// The split and the join handle every channel of a launch at once: image reads and writes are what
// they cost, and one texel read serves all four channels. Channels whose `enabled` component is 0 are
// left alone (their buffer argument is any buffer and is not touched).

// Samples the source corner to corner onto the channel_w x channel_h buffers of the enabled channels.
__kernel void image_to_channels(__read_only image2d_t source, __global float* c0, __global float* c1,
                                __global float* c2, __global float* c3, int channel_w, int channel_h, int4 enabled,
                                float4 slope, float4 offset, int4 transform, QNTX_TransformDirection direction,
                                QNTX_TransformType trtype) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= channel_w || y >= channel_h) return;
    float4 c = sampled_color(source, (int2)(channel_w, channel_h), (int2)(x, y));
    int i = y * channel_w + x;
    if (enabled.x) c0[i] = channel_curve(c.x, transform.x, slope.x, offset.x, direction, trtype);
    if (enabled.y) c1[i] = channel_curve(c.y, transform.y, slope.y, offset.y, direction, trtype);
    if (enabled.z) c2[i] = channel_curve(c.z, transform.z, slope.z, offset.z, direction, trtype);
    if (enabled.w) c3[i] = channel_curve(c.w, transform.w, slope.w, offset.w, direction, trtype);
}

// Channel value at a destination texel: the buffer's own texel at equal size, else read bicubically
// at the plain size ratio.
static inline float channel_at(__global const float* channel, int channel_w, int channel_h, Texel2d t) {
    if (channel_w == t.size.x && channel_h == t.size.y) return channel[t.gid.y * channel_w + t.gid.x];
    float x = (float)t.gid.x * (float)channel_w / (float)t.size.x;
    float y = (float)t.gid.y * (float)channel_h / (float)t.size.y;
    return channel_bicubic_clamped(channel, (int2)(channel_w, channel_h), x, y);
}

// Replaces the enabled channels of the destination (bound as both `source` and `destination`); each
// buffer has its own size.
__kernel void channels_to_image(__read_only image2d_t source, __write_only image2d_t destination,
                                __global const float* c0, __global const float* c1, __global const float* c2,
                                __global const float* c3, int4 channel_w, int4 channel_h, int4 enabled, float4 slope,
                                float4 offset, int4 transform, QNTX_TransformDirection direction,
                                QNTX_TransformType trtype) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 color = sampled_color(source, t.size, t.gid);
    if (enabled.x)
        color.x = channel_curve(channel_at(c0, channel_w.x, channel_h.x, t), transform.x, slope.x, offset.x, direction,
                                trtype);
    if (enabled.y)
        color.y = channel_curve(channel_at(c1, channel_w.y, channel_h.y, t), transform.y, slope.y, offset.y, direction,
                                trtype);
    if (enabled.z)
        color.z = channel_curve(channel_at(c2, channel_w.z, channel_h.z, t), transform.z, slope.z, offset.z, direction,
                                trtype);
    if (enabled.w)
        color.w = channel_curve(channel_at(c3, channel_w.w, channel_h.w, t), transform.w, slope.w, offset.w, direction,
                                trtype);
    write_image(destination, color, t.gid);
}

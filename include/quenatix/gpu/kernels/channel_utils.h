// Channel split and join: one RGBA channel to a planar float buffer (possibly smaller) and back,
// optionally through a log or power curve. One launch handles one channel.
#pragma once

static inline float channel_curve(float v, uint transform, float slope, float offset,
                                  QNTX_TransformDirection direction, QNTX_TransformType trtype) {
    if (transform == 0) return v;
    if (trtype == QNTX_pow_linear) return linear_pow(v, slope, offset, direction, 1.0f);
    return linear_log(v, slope, offset, direction, 1.0f);
}

// Samples the source corner to corner onto the channel_w x channel_h buffer of channel
// `channel_index`.
__kernel void image_to_one_channel(__read_only image2d_t source, __global float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   QNTX_TransformDirection direction, QNTX_TransformType trtype) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= channel_w || y >= channel_h || channel_index < 0 || channel_index >= 4) return;
    channel_tr_ c;
    c.vec = sampled_color(source, (int2)(channel_w, channel_h), (int2)(x, y));
    channel[y * channel_w + x] = channel_curve(c.arr[channel_index], transform, slope, offset, direction, trtype);
}

// Replaces channel `channel_index` of the destination (bound as both `source` and `destination`):
// the buffer's own texel at equal size, else the buffer read bicubically at the plain size ratio.
__kernel void one_channel_to_image(__read_only image2d_t source, __write_only image2d_t destination,
                                   __global const float* channel, int channel_w, int channel_h, int channel_index,
                                   float slope, float offset, uint transform, QNTX_TransformDirection direction,
                                   QNTX_TransformType trtype) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t) || channel_index < 0 || channel_index >= 4) return;
    channel_tr_ c;
    c.vec = sampled_color(source, t.size, t.gid);
    float v;
    if (channel_w == t.size.x && channel_h == t.size.y) {
        v = channel[t.gid.y * channel_w + t.gid.x];
    } else {
        float x = (float)t.gid.x * (float)channel_w / (float)t.size.x;
        float y = (float)t.gid.y * (float)channel_h / (float)t.size.y;
        v = channel_bicubic(channel, (int2)(channel_w, channel_h), x, y);
    }
    c.arr[channel_index] = channel_curve(v, transform, slope, offset, direction, trtype);
    write_image(destination, c.vec, t.gid);
}

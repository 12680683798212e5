// Channel split and join: one RGBA channel to a planar float buffer (possibly smaller) and back,
// optionally through a log or power curve. One launch handles one channel.
//
// A work item handles a run of texels of one row, so the curve is taken four texels at a time as one
// vector. The host launches ceil(width / 4) items a row; the kernels derive the run from the launch
// width, so a launch of one item a texel works as well.
#pragma once

#define QNTX_DEFINE_CHANNEL_CURVE(T)                                                                     \
    static inline T QNTX_OVERLOAD channel_curve(T v, uint transform, float slope, float offset,       \
                                                 QNTX_TransformDirection direction,                     \
                                                 QNTX_TransformType trtype) {                           \
        if (transform == 0) return v;                                                                   \
        if (trtype == QNTX_pow_linear) return linear_pow(v, slope, offset, direction);                  \
        return linear_log(v, slope, offset, direction);                                                 \
    }
QNTX_DEFINE_CHANNEL_CURVE(float)
QNTX_DEFINE_CHANNEL_CURVE(float4)
#undef QNTX_DEFINE_CHANNEL_CURVE

// The texels first.x .. end - 1 of the row this work item handles in a row `width` texels wide.
static inline int channel_run_end(int width, int height, int2* first) {
    int items = (int)get_global_size(0);
    return row_run_end((int2)(width, height), (width + items - 1) / items, first);
}

// Channel `channel_index` of a colour, and the colour with that channel replaced. Chosen by compares,
// not by indexing an array in private memory: on a GPU that array would go to scratch memory, and on
// a CPU a vector read back after a store of one of its lanes stalls.
static inline float channel_of(float4 color, int channel_index) {
    return channel_index == 0 ? color.x : channel_index == 1 ? color.y : channel_index == 2 ? color.z : color.w;
}

static inline float4 with_channel(float4 color, int channel_index, float v) {
    return select(color, (float4)(v), (int4)(0, 1, 2, 3) == (int4)(channel_index));
}

// Samples the source corner to corner onto the channel_w x channel_h buffer of channel
// `channel_index`.
__kernel void image_to_one_channel(__read_only image2d_t source, __global float* channel, int channel_w,
                                   int channel_h, int channel_index, float slope, float offset, uint transform,
                                   QNTX_TransformDirection direction, QNTX_TransformType trtype) {
    if (channel_index < 0 || channel_index >= 4) return;
    int2 size = (int2)(channel_w, channel_h), gid;
    int end = channel_run_end(channel_w, channel_h, &gid);
    __global float* row = channel + gid.y * channel_w;
    for (; gid.x + 4 <= end; gid.x += 4) {
        float4 v = (float4)(channel_of(sampled_color(source, size, gid), channel_index),
                            channel_of(sampled_color(source, size, gid + (int2)(1, 0)), channel_index),
                            channel_of(sampled_color(source, size, gid + (int2)(2, 0)), channel_index),
                            channel_of(sampled_color(source, size, gid + (int2)(3, 0)), channel_index));
        vstore4(channel_curve(v, transform, slope, offset, direction, trtype), 0, row + gid.x);
    }
    for (; gid.x < end; ++gid.x)
        row[gid.x] = channel_curve(channel_of(sampled_color(source, size, gid), channel_index), transform, slope,
                                   offset, direction, trtype);
}

// The value of the buffer for destination texel gid: its own element at equal size, else the buffer
// read bicubically at the plain size ratio.
static inline float channel_at(__global const float* channel, int channel_w, int channel_h, int2 size, int2 gid) {
    if (channel_w == size.x && channel_h == size.y) return channel[gid.y * channel_w + gid.x];
    float x = (float)gid.x * (float)channel_w / (float)size.x;
    float y = (float)gid.y * (float)channel_h / (float)size.y;
    return channel_bicubic(channel, (int2)(channel_w, channel_h), x, y);
}

static inline void join_texel(__read_only image2d_t source, __write_only image2d_t destination, int2 size, int2 gid,
                              int channel_index, float v) {
    write_image(destination, with_channel(sampled_color(source, size, gid), channel_index, v), gid);
}

// Replaces channel `channel_index` of the destination (bound as both `source` and `destination`).
__kernel void one_channel_to_image(__read_only image2d_t source, __write_only image2d_t destination,
                                   __global const float* channel, int channel_w, int channel_h, int channel_index,
                                   float slope, float offset, uint transform, QNTX_TransformDirection direction,
                                   QNTX_TransformType trtype) {
    if (channel_index < 0 || channel_index >= 4) return;
    int2 size = (int2)(get_image_width(destination), get_image_height(destination)), gid;
    int end = channel_run_end(size.x, size.y, &gid);
    bool same = channel_w == size.x && channel_h == size.y;
    for (; gid.x + 4 <= end; gid.x += 4) {
        float4 v = same ? vload4(0, channel + gid.y * channel_w + gid.x)
                        : (float4)(channel_at(channel, channel_w, channel_h, size, gid),
                                   channel_at(channel, channel_w, channel_h, size, gid + (int2)(1, 0)),
                                   channel_at(channel, channel_w, channel_h, size, gid + (int2)(2, 0)),
                                   channel_at(channel, channel_w, channel_h, size, gid + (int2)(3, 0)));
        v = channel_curve(v, transform, slope, offset, direction, trtype);
        join_texel(source, destination, size, gid, channel_index, v.x);
        join_texel(source, destination, size, gid + (int2)(1, 0), channel_index, v.y);
        join_texel(source, destination, size, gid + (int2)(2, 0), channel_index, v.z);
        join_texel(source, destination, size, gid + (int2)(3, 0), channel_index, v.w);
    }
    for (; gid.x < end; ++gid.x)
        join_texel(source, destination, size, gid, channel_index,
                   channel_curve(channel_at(channel, channel_w, channel_h, size, gid), transform, slope, offset,
                                 direction, trtype));
}

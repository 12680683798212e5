// Lens vignette: an elliptical exposure falloff round a movable centre, placed in the whole picture
// when the destination shows only a region of it.
#pragma once

// The region of interest, or the whole picture when it is empty, reversed, outside 0..1 or not a
// number.
static inline bool vignette_roi_valid(float2 roi_min, float2 roi_max) {
    float2 size = roi_max - roi_min;
    return size.x > 0.0f && size.y > 0.0f && roi_min.x >= 0.0f && roi_min.y >= 0.0f && roi_max.x <= 1.0f &&
           roi_max.y <= 1.0f;
}

__kernel void kernel_vignette(__read_only image2d_t source, __write_only image2d_t destination, float2 center_point,
                              float start_point, float end_point, float exposure, float ratio, float opacity,
                              int gate_height, int gate_offset_y, int gate_border_y, int gate_left, int gate_right,
                              float2 roi_min, float2 roi_max) {
    (void)gate_left;
    (void)gate_right;
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);

    if (!vignette_roi_valid(roi_min, roi_max)) {
        roi_min = (float2)(0.0f, 0.0f);
        roi_max = (float2)(1.0f, 1.0f);
    }
    float2 size = roi_max - roi_min;
    float roi_w = fmax(size.x, 1e-8f), roi_h = fmax(size.y, 1e-8f);
    float2 frame = convert_float2(t.size);
    float2 p = convert_float2(t.gid) + 0.5f;
    float2 uv = roi_min + (p / frame) * size;

    // Circular in pixels of the whole picture, then stretched by the ratio.
    float2 circle = (float2)((roi_h * frame.x) / fmax(roi_w * frame.y, 1e-8f), 1.0f);
    float2 ellipse = ratio < 0.0f ? (float2)(1.0f, 1.0f - ratio) : (float2)(1.0f + ratio, 1.0f);
    float2 f = circle * ellipse;
    float2 coords = uv * f;
    float2 centre = center_point * f;

    // Above and below a film gate the centre moves by the gate's height (no gate: no shift).
    float h_full = frame.y / roi_h;
    float y_full = p.y / fmax(roi_h, 1e-8f) + roi_min.y * h_full;
    float shift = ((float)(gate_height + gate_border_y) / fmax(h_full, 1e-8f)) * f.y;
    if (y_full < (float)gate_offset_y)
        centre.y -= shift;
    else if (y_full >= (float)(gate_height + gate_offset_y))
        centre.y += shift;

    float w = smoothstep(start_point, end_point, distance(coords, centre));
    float3 rgb = mix(in.xyz, in.xyz * exp2(exposure), w);
    write_image(destination, blend(in, (float4)(rgb, in.w), QNTX_Normal, opacity), t.gid);
}

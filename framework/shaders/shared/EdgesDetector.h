// Edge map of a (blurred) picture from 3 x 3 luma derivatives: red the horizontal and green the
// vertical edge strength, blue 1 where both are strong (corners), alpha their product.
#pragma once

__kernel void kernel_derivative_edges(__read_only image2d_t source, __write_only image2d_t destination, float radius,
                                      float edgeStrength) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = get_texel_coords(t);
    float2 d = (float2)(radius / (float)get_image_width(source), radius / (float)get_image_height(source));

    float l[3][3];  // [row dy][column dx]
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            l[j + 1][i + 1] = lum(read_image(source, c + (float2)((float)i, (float)j) * d).xyz);

    float luma = lum(sampled_color(source, t.size, t.gid).xyz);
    float mask = clamp(exp(1.0f - luma * luma), 0.0f, 1.0f);

    float vd = (l[2][0] + l[2][1] + l[2][2]) - (l[0][0] + l[0][1] + l[0][2]);
    float hd = (l[0][2] + l[1][2] + l[2][2]) - (l[0][0] + l[1][0] + l[2][0]);

    float x = hd * hd * edgeStrength * mask;
    float y = vd * vd * edgeStrength * mask;
    float z = x * y;
    if (z > 0.02f) z = 1.0f;
    float o = x * y;
    write_image(destination, clamp(clamp((float4)(x, y, z, o), 0.0f, 1.0f) * 3.0f, 0.0f, 1.0f), t.gid);
}

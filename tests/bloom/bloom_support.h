#pragma once
// Shared pieces of the bloom, mixer and vignette tests: the fixture and the library fast blur run on a
// host picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gpu/fast_blur.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix::test {

// A bright disc (above 1 at its centre) on a dark, slightly noisy ground with a mid-grey patch below
// the default threshold; alpha falls off to the right.
inline Picture bright_disc(int width, int height, unsigned seed = 3, float ground = 0.12f) {
    const Picture jitter = noise(width, height, seed, -0.04f, 0.04f);
    Picture p(width, height, Rgba{ground, ground, ground, 1.0f});
    const float cx = width * 0.4f, cy = height * 0.45f, r = height * 0.22f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float dx = x - cx, dy = y - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            Rgba c{ground + jitter.at(x, y)[0], ground + jitter.at(x, y)[1], ground * 1.2f + jitter.at(x, y)[2], 1};
            if (d <= r) c = Rgba{1.3f - 0.4f * d / r, 1.2f - 0.4f * d / r, 1.0f - 0.3f * d / r, 1.0f};
            if (x > width * 3 / 4 && y < height / 3) c = Rgba{0.5f, 0.45f, 0.4f, 1.0f};
            if (x > width * 4 / 5) c[3] = 1.0f - 0.5f * (x - width * 4 / 5) / (width / 5.0f);
            p.set(x, y, c);
        }
    return p;
}

// The library's fast blur (tested against its taps in kernels_blur) of a host picture into a texture
// of the given pixel format: the reference for the blur steps, whose radii are what is checked here.
inline Picture fast_blurred(const Picture& in, float radius, TextureDesc::PixelFormat format) {
    auto source = upload(in);
    TextureDesc desc = source->get_desc();
    desc.pixel_format = format;
    auto destination = TextureHolder::Make(shared_env().queue, desc);
    FastBlur(shared_env().queue, source, destination, radius, true).process();
    return download(destination);
}

} // namespace quenatix::test

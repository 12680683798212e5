#pragma once
// Shared by the film-look kernel tests: the colour fixture, running a kernel on a picture, comparing
// with a per-pixel reference, synthetic LUT textures and the profile sources fed with them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "gpu/clut.h"
#include "gpu/kernel.h"
#include "gpu_core/cl_env.h"
#include "processor/kernels/profile_lookup.h"
#include "support/film_look_reference.h"

namespace quenatix::test::film {

// Greys, primaries and secondaries, 0, 1, values above 1 and negatives in the first rows, noise over
// [-0.2, 1.4) with alpha in [0, 1) after them.
inline Picture colour_fixture(int width, int height, unsigned seed = 3) {
    Picture p = noise(width, height, seed, -0.2f, 1.4f);
    const Rgba fixed[] = {{0, 0, 0, 1},        {1, 1, 1, 1},         {0.18f, 0.18f, 0.18f, 0.5f},
                          {0.5f, 0.5f, 0.5f, 0}, {1, 0, 0, 1},       {0, 1, 0, 1},
                          {0, 0, 1, 1},        {1, 1, 0, 0.25f},     {0, 1, 1, 1},
                          {1, 0, 1, 1},        {1.5f, 1.5f, 1.5f, 1}, {2, 0.5f, 0.1f, 1},
                          {-0.2f, 0.3f, 0.5f, 1}, {-0.1f, -0.1f, -0.1f, 1}, {0.9f, 0.95f, 0.85f, 1},
                          {0.25f, 0.25f, 0.25f, 1}, {0.03f, 0.02f, 0.01f, 1}, {1.2f, -0.3f, 0.7f, 0.8f}};
    int i = 0;
    for (const Rgba& c : fixed) p.set(i % width, i / width, c), ++i;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            Rgba c = p.at(x, y);
            c[3] = std::fabs(c[3]) > 1 ? 1.0f : std::fabs(c[3]);
            p.set(x, y, c);
        }
    return p;
}

// Runs the kernel from the picture into a destination of the same size (or the size given).
inline Picture run(Kernel& kernel, const Picture& in, int width = 0, int height = 0) {
    const auto destination = upload(Picture(width ? width : in.width, height ? height : in.height, Rgba{-9, -9, -9, -9}));
    kernel.process_textures(upload(in), destination);
    return download(destination);
}

// Every pixel of `got` against reference(x, y); the first few failures are reported.
inline void expect_pixels(const Picture& got, const std::function<Rgba(int, int)>& reference, double tolerance,
                          const std::string& what, bool alpha = true) {
    int failures = 0;
    for (int y = 0; y < got.height && failures < 6; ++y)
        for (int x = 0; x < got.width && failures < 6; ++x) {
            const Rgba g = got.at(x, y), r = reference(x, y);
            for (int c = 0; c < (alpha ? 4 : 3); ++c)
                if (!(std::fabs(g[c] - r[c]) <= tolerance)) {
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ") channel " << c << ": device " << g[c]
                                  << ", reference " << r[c];
                    ++failures;
                }
        }
}

// A synthetic LUT texture.
inline std::shared_ptr<CLut> cube_texture(const Cube& cube) {
    auto lut = std::make_shared<CLutCubeInput>(shared_env().queue);
    const Error error = lut->load(cube.texels, static_cast<std::uint64_t>(cube.n));
    if (error) ADD_FAILURE() << error.message();
    return lut;
}

// Profile sources for the scope of a test; the previous ones come back after it.
class ScopedProfileSources {
public:
    ScopedProfileSources(CameraProfileSource camera, FilmProfileSource film)
        : camera_(set_camera_profile_source(std::move(camera))), film_(set_film_profile_source(std::move(film))) {}
    ~ScopedProfileSources() {
        set_camera_profile_source(std::move(camera_));
        set_film_profile_source(std::move(film_));
    }
    ScopedProfileSources(const ScopedProfileSources&) = delete;
    ScopedProfileSources& operator=(const ScopedProfileSources&) = delete;

private:
    CameraProfileSource camera_;
    FilmProfileSource film_;
};

} // namespace quenatix::test::film

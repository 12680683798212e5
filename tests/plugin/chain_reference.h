#pragma once
// Shared by the render tests: a host image packed row after row, what the frame chain alone makes of
// it on a queue of this process, and the largest difference between the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/device_cache.h"
#include "gpu/transfer.h"
#include "processor/film.h"
#include "state/state.h"
#include "testhost/test_host.h"

namespace quenatix::test {

inline std::vector<float> packed(const testhost::FloatImage& image) {
    std::vector<float> out;
    for (int y = image.bounds().y1; y < image.bounds().y2; ++y)
        for (int x = image.bounds().x1; x < image.bounds().x2; ++x)
            out.insert(out.end(), image.pixel(x, y), image.pixel(x, y) + 4);
    return out;
}

// Runs `work` with a queue of this process's device cache, given back afterwards.
template <class Work>
void with_chain_queue(Work work) {
    static gpu_device_cache cache;
    const auto devices = cache.get_device_list(gpu_device_type::gpu | gpu_device_type::cpu);
    ASSERT_FALSE(devices.empty());
    cl_command_queue queue = cache.get_command_queue(get_device_id(devices.front()));
    work(queue);
    cache.return_command_queue(queue);
}

// The frame chain alone, on a queue of this process, from the same packed source.
inline std::vector<float> chain_reference(const State& state, const testhost::FloatImage& source) {
    std::vector<float> pixels = packed(source);
    std::vector<float> result(pixels.size());
    with_chain_queue([&](cl_command_queue queue) {
        Rgba2Texture upload(queue, pixels.data(), source.width(), source.height(), false, state.input.precision_half);
        std::shared_ptr<TextureHolder> out = upload.get_texture();
        if (state.enabled) {
            out = TextureHolder::Make(queue, upload.get_texture()->get_desc());
            processor::Film film(queue, state);
            film.set_source(upload.get_texture());
            film.set_destination(out);
            film.process();
        }
        RgbaFromTexture readback(queue, result.data(), out, false, state.input.precision_half);
    });
    return result;
}

// Largest difference between the picture and the packed reference over `area`.
inline float max_difference(const testhost::FloatImage& image, const std::vector<float>& reference,
                            const OfxRectI& ref_bounds, const OfxRectI& area) {
    float worst = 0.0f;
    const int width = ref_bounds.x2 - ref_bounds.x1;
    for (int y = area.y1; y < area.y2; ++y)
        for (int x = area.x1; x < area.x2; ++x)
            for (int c = 0; c < 4; ++c) {
                const float expected =
                    reference[(static_cast<std::size_t>(y - ref_bounds.y1) * width + (x - ref_bounds.x1)) * 4 + c];
                worst = std::max(worst, std::fabs(image.pixel(x, y)[c] - expected));
            }
    return worst;
}

} // namespace quenatix::test

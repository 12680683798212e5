// The main job: lists the OpenCL devices with their queue pools and round-trips a full-HD RGBA float
// frame through a texture. To be replaced by a renderer once the plug-in renders frames.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "gpu/device_cache.h"
#include "gpu/texture.h"

namespace {

const char* type_name(std::uint32_t type) {
    switch (type) {
    case quenatix::gpu_device_type::gpu: return "GPU";
    case quenatix::gpu_device_type::cpu: return "CPU";
    default: return "other";
    }
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int run() {
    using namespace quenatix;
    gpu_device_cache cache;

    const auto devices = cache.get_device_list(gpu_device_type::gpu | gpu_device_type::cpu | gpu_device_type::other);
    std::printf("OpenCL devices: %zu\n", devices.size());
    for (const clHelper::Device* device : devices) {
        std::printf("  [%s] %s (%s), platform %llu, %lld compute units, %.0f MHz, %lld MB global memory\n",
                    type_name(get_device_type(device)), device->name.c_str(), device->vendor.c_str(),
                    static_cast<unsigned long long>(device->platformIndex),
                    static_cast<long long>(device->maxComputeUnits), device->maxClockFrequency / 1048576.0,
                    static_cast<long long>(device->globalMemSize >> 20));
    }
    const auto render_devices = cache.get_device_list(gpu_device_type::gpu);
    if (render_devices.empty()) {
        std::printf("No device to render on.\n");
        return 1;
    }
    const clHelper::Device* device = render_devices.front();
    std::printf("Render device: %s [%s]\n", device->name.c_str(), type_name(get_device_type(device)));

    cl_command_queue queue = cache.get_command_queue(get_device_id(device));
    std::printf("Queue pool: %zu pool(s) of 16 queues, %zu in use\n", cache.pool_count(), cache.queues_in_use());

    constexpr std::uint64_t width = 1920, height = 1080;
    std::vector<float> frame(width * height * 4);
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x) {
            float* p = &frame[(y * width + x) * 4];
            p[0] = static_cast<float>(x) / (width - 1);
            p[1] = static_cast<float>(y) / (height - 1);
            p[2] = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(x + y));
            p[3] = 1.0f;
        }

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.pixel_format = TextureDesc::rgba32float;
    desc.label = "main frame";

    const auto start = std::chrono::steady_clock::now();
    auto texture = desc.make(queue, frame.data());
    const double upload_ms = ms_since(start);

    std::vector<float> back(frame.size(), -1.0f);
    const auto read_start = std::chrono::steady_clock::now();
    const Error error = texture->get_contents(back.data(), back.size() * sizeof(float));
    const double read_ms = ms_since(read_start);
    if (error) {
        std::printf("Read back failed: %d %s\n", error.value(), error.message().c_str());
        cache.return_command_queue(queue);
        return 1;
    }

    float max_difference = 0.0f;
    for (std::size_t i = 0; i < frame.size(); ++i) max_difference = std::fmax(max_difference, std::fabs(frame[i] - back[i]));

    std::printf("Frame %llux%llu RGBA float: %llu bytes, upload %.2f ms, read back %.2f ms, max difference %g\n",
                static_cast<unsigned long long>(texture->get_width()),
                static_cast<unsigned long long>(texture->get_height()),
                static_cast<unsigned long long>(texture->get_length()), upload_ms, read_ms, max_difference);

    texture.reset();
    cache.return_command_queue(queue);
    std::printf("Queue returned: %zu in use\n", cache.queues_in_use());
    return max_difference == 0.0f ? 0 : 1;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

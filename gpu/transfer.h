#pragma once
// Whole RGBA float pictures between a caller's buffer (host memory or an OpenCL buffer) and a texture.
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/function.h"
#include "gpu/texture.h"

namespace quenatix {

// Uploads a buffer into a new 2D texture: rgba32float, or rgba16float with half precision.
class Rgba2Texture : public Function {
public:
    // `buffer` holds width x height x 4 floats; for a device buffer it carries the cl_mem handle.
    Rgba2Texture(const void* command_queue, const float* buffer, std::uint64_t width, std::uint64_t height,
                 bool buffer_is_device, bool half_precision = false,
                 const std::string& kernel_name = "kernel_buffer_to_texture", bool wait_until_completed = false,
                 const std::string& library_path = std::string());
    ~Rgba2Texture() override;

    // A new upload replacing the texture; a null buffer uploads nothing and keeps the previous one.
    void set(const float* buffer, std::uint64_t width, std::uint64_t height, bool buffer_is_device);
    virtual std::shared_ptr<TextureHolder> get_texture() const;

private:
    std::uint64_t width_ = 0;
    std::uint64_t height_ = 0;
    std::shared_ptr<TextureHolder> texture_;
    bool buffer_is_device_ = false;
    bool half_precision_ = false;
    bool custom_kernel_ = false;
};

// Writes a texture into a buffer as float RGBA, during construction. A host buffer must hold
// width x height x 4 floats of the texture; a half-float (or integer) texture is converted to floats.
// A read or copy that fails throws std::runtime_error rather than leaving stale pixels.
class RgbaFromTexture : public Function {
public:
    RgbaFromTexture(const void* command_queue, float* buffer, const std::shared_ptr<TextureHolder>& texture,
                    bool buffer_is_device, bool half_precision = false,
                    const std::string& kernel_name = "kernel_texture_to_buffer", bool wait_until_completed = false,
                    const std::string& library_path = std::string());

private:
    void transfer(float* buffer, const std::shared_ptr<TextureHolder>& texture);

    bool buffer_is_device_ = false;
    bool half_precision_ = false;
    bool custom_kernel_ = false;
};

namespace detail {
// IEEE binary16 to binary32 (exact).
float half_to_float(std::uint16_t half);
} // namespace detail

} // namespace quenatix

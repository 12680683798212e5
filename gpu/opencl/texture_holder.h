/*
 * Declares the OpenCL image holder that implements quenatix::TextureHolder on top of Context.
 * Context supplies the command queue, the OpenCL context and the last-error tracking that the
 * implementation uses.
 */
#pragma once
// The OpenCL image behind quenatix::TextureHolder.
#include "gpu/opencl/context.h"
#include "gpu/texture.h"

namespace quenatix::opencl {

class TextureHolder final : public quenatix::TextureHolder, public Context {
public:
    // Throws std::runtime_error; TextureHolder::Make turns that into texture::memory_exception.
    TextureHolder(const void* command_queue, const TextureDesc& desc, const float* pixels, bool is_device_memory);
    ~TextureHolder() override;
    TextureHolder(const TextureHolder&) = delete;
    TextureHolder& operator=(const TextureHolder&) = delete;

    // The queue given at construction, on which each copy and read of this image is enqueued.
    const void* get_command_queue() const override { return command_queue_; }
    cl_mem get_memory() const override { return image_; }
    cl_mem get_memory() override { return image_; }

    Error get_contents(void* buffer, std::uint64_t length) const override;
    Error get_contents(std::vector<float>& buffer) const override;
    Error copy_to_device(void* buffer) const override;

    // Sizes and format come from the stored desc, not from OpenCL.
    std::uint64_t get_width() const override { return desc_.width; }
    std::uint64_t get_height() const override { return desc_.height; }
    std::uint64_t get_depth() const override { return desc_.depth; }
    std::uint64_t get_channels() const override { return desc_.channels; }
    std::uint64_t get_length() const override;
    TextureDesc::PixelFormat get_pixel_format() const override { return desc_.pixel_format; }
    TextureDesc::Type get_type() const override { return desc_.type; }
    TextureDesc get_desc() const override { return desc_; }

private:
    // Fills the new image from a device image or buffer, and throws on any other object kind or a
    // failed enqueue.
    void copy_from_device(cl_mem source);

    TextureDesc desc_;
    // Owned by this object and released by the destructor.
    cl_mem image_ = nullptr;
};

} // namespace quenatix::opencl

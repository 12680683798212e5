/*
 * Compares texture descriptors, gives channel sizes, and makes textures through the OpenCL holder.
 * Any failure during construction is logged and rethrown as texture::memory_exception.
 */
#include "gpu/texture.h"

#include <new>
#include <stdexcept>

#include "gpu/base/log.h"
#include "gpu/opencl/texture_holder.h"

namespace quenatix {

bool TextureDesc::operator==(const TextureDesc& other) const {
    return width == other.width && height == other.height && depth == other.depth && channels == other.channels &&
           pixel_format == other.pixel_format && type == other.type && mem_flags == other.mem_flags;
}

std::shared_ptr<TextureHolder> TextureDesc::make(const void* command_queue, const float* pixels) const {
    return TextureHolder::Make(command_queue, *this, pixels, false);
}

std::uint64_t bytes_per_channel(TextureDesc::PixelFormat format) {
    switch (format) {
    case TextureDesc::rgba8uint: return 1;
    case TextureDesc::rgba16float:
    case TextureDesc::rgba16uint: return 2;
    case TextureDesc::rgba32float:
    case TextureDesc::rgba32uint: return 4;
    }
    // Reached only for a value cast in from outside the enumeration, for example
    // static_cast<PixelFormat>(7).
    return 0;
}

std::shared_ptr<TextureHolder> TextureHolder::Make(const void* command_queue, const TextureDesc& desc,
                                                   const float* pixels, bool is_device_memory) {
    try {
        return std::make_shared<opencl::TextureHolder>(command_queue, desc, pixels, is_device_memory);
    } catch (const std::runtime_error& e) {
        log_error(true, "TextureHolder::Make: %s", e.what());
        throw texture::memory_exception(e.what());
    } catch (...) {
        log_error(true, "TextureHolder::Make: unknown error");
        throw texture::memory_exception("Texture GPU memory allocation error");
    }
}

} // namespace quenatix

#pragma once
// GPU textures: OpenCL images on the device of one command queue, always held by shared pointers.
#include <CL/cl.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "gpu/base/error.h"

namespace quenatix {

// Access flags of textures and buffers (a bit set).
enum class MemFlags : std::uint32_t {
    read_write = 1,
    write_only = 2,
    read_only = 4,
    host_no_access = 8,
};

constexpr MemFlags operator|(MemFlags a, MemFlags b) {
    return static_cast<MemFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr MemFlags operator&(MemFlags a, MemFlags b) {
    return static_cast<MemFlags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool has_flag(MemFlags flags, MemFlags flag) {
    return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(flag)) != 0;
}

class TextureHolder;

struct TextureDesc {
    // Channel data type; the channel order is always RGBA.
    enum PixelFormat : std::int32_t {
        rgba16float = 0,
        rgba32float = 1,
        rgba8uint = 2,
        rgba16uint = 3,
        rgba32uint = 4,
    };
    enum Type : std::int32_t {
        i1d = 0,
        i2d = 1,
        i3d = 2,
    };

    std::uint64_t width = 0;
    std::uint64_t height = 1;
    std::uint64_t depth = 1;
    std::uint64_t channels = 4;
    PixelFormat pixel_format = rgba32float;
    Type type = i2d;
    MemFlags mem_flags = MemFlags::read_write;
    std::string label;  // diagnostics only; not compared

    bool operator==(const TextureDesc& other) const;
    bool operator!=(const TextureDesc& other) const { return !(*this == other); }

    // TextureHolder::Make(command_queue, *this, pixels, false).
    std::shared_ptr<TextureHolder> make(const void* command_queue, const float* pixels = nullptr) const;
};

// Bytes of one channel of the format; 0 for a value outside the enumeration.
std::uint64_t bytes_per_channel(TextureDesc::PixelFormat format);

// Mirroring bits of TextureHolder::Flip.
enum class FlipMode : std::uint32_t {
    none = 0,
    horizontal = 1,
    vertical = 2,
};
constexpr FlipMode operator|(FlipMode a, FlipMode b) {
    return static_cast<FlipMode>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

// Quarter turns of TextureHolder::Rotate90; up and down swap width and height.
enum class Rotate90Mode : std::int32_t {
    none = 0,
    up = 1,
    down = 2,
};

namespace texture {
// Every failure of TextureHolder::Make ends in this exception.
class memory_exception : public std::exception {
public:
    explicit memory_exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
} // namespace texture

class TextureHolder : public std::enable_shared_from_this<TextureHolder> {
public:
    virtual ~TextureHolder() = default;

    virtual const void* get_command_queue() const = 0;
    virtual cl_mem get_memory() const = 0;
    virtual cl_mem get_memory() = 0;

    // Blocking read of the texels as stored (no conversion). 603 when the buffer is shorter than
    // get_length(): nothing is written then.
    virtual Error get_contents(void* buffer, std::uint64_t length) const = 0;
    // Resizes the vector to hold get_length() bytes and reads into it.
    virtual Error get_contents(std::vector<float>& buffer) const = 0;
    // Enqueues a copy of the texels into an OpenCL buffer; not waited for.
    virtual Error copy_to_device(void* buffer) const = 0;

    virtual std::uint64_t get_width() const = 0;
    virtual std::uint64_t get_height() const = 0;
    virtual std::uint64_t get_depth() const = 0;
    virtual std::uint64_t get_channels() const = 0;
    virtual std::uint64_t get_length() const = 0;
    virtual TextureDesc::PixelFormat get_pixel_format() const = 0;
    virtual TextureDesc::Type get_type() const = 0;
    virtual TextureDesc get_desc() const = 0;

    // A new texture on the queue: empty, filled from host pixels, or (is_device_memory) copied on the
    // device from the OpenCL buffer or 2D image carried in `pixels`. Throws texture::memory_exception.
    static std::shared_ptr<TextureHolder> Make(const void* command_queue, const TextureDesc& desc,
                                               const float* pixels = nullptr, bool is_device_memory = false);

    // New textures made by one kernel run on the source's queue (not waited for).
    // Crop shares are clamped to [0, 1]; an empty pointer when no column or row is left.
    static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                               float right, float top, float bottom);
    static std::shared_ptr<TextureHolder> Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                               float right, float top, float bottom,
                                               TextureDesc::PixelFormat pixel_format);
    static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode);
    static std::shared_ptr<TextureHolder> Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                               TextureDesc::PixelFormat pixel_format);
    static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                   Rotate90Mode mode);
    static std::shared_ptr<TextureHolder> Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                   Rotate90Mode mode, TextureDesc::PixelFormat pixel_format);
};

} // namespace quenatix

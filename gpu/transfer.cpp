#include "gpu/transfer.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "gpu/memory.h"

namespace quenatix {

namespace detail {

float half_to_float(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);  // inf / NaN
    } else if (exponent != 0) {
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace detail

namespace {

constexpr const char* upload_kernel = "kernel_buffer_to_texture";
constexpr const char* download_kernel = "kernel_texture_to_buffer";

// Converts texels stored in a non-float format into float channels.
void widen_to_float(const std::vector<std::uint8_t>& raw, TextureDesc::PixelFormat format, float* out,
                    std::size_t channels) {
    for (std::size_t i = 0; i < channels; ++i) {
        switch (format) {
        case TextureDesc::rgba16float: {
            std::uint16_t h;
            std::memcpy(&h, &raw[i * 2], 2);
            out[i] = detail::half_to_float(h);
            break;
        }
        case TextureDesc::rgba8uint: out[i] = static_cast<float>(raw[i]); break;
        case TextureDesc::rgba16uint: {
            std::uint16_t v;
            std::memcpy(&v, &raw[i * 2], 2);
            out[i] = static_cast<float>(v);
            break;
        }
        case TextureDesc::rgba32uint: {
            std::uint32_t v;
            std::memcpy(&v, &raw[i * 4], 4);
            out[i] = static_cast<float>(v);
            break;
        }
        case TextureDesc::rgba32float: std::memcpy(&out[i], &raw[i * 4], 4); break;
        }
    }
}

void throw_if(const Error& error) {
    if (error) throw std::runtime_error(error.message());
}

} // namespace

Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::uint64_t width, std::uint64_t height,
                           bool buffer_is_device, bool half_precision, const std::string& kernel_name,
                           bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      half_precision_(half_precision),
      custom_kernel_(kernel_name != upload_kernel) {
    set(buffer, width, height, buffer_is_device);
}

Rgba2Texture::~Rgba2Texture() { texture_.reset(); }

void Rgba2Texture::set(const float* buffer, std::uint64_t width, std::uint64_t height, bool buffer_is_device) {
    width_ = width;
    height_ = height;
    buffer_is_device_ = buffer_is_device;
    if (!buffer) return;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.channels = 4;
    desc.pixel_format = half_precision_ ? TextureDesc::rgba16float : TextureDesc::rgba32float;
    desc.type = TextureDesc::i2d;
    desc.mem_flags = MemFlags::read_write;

    if (buffer_is_device && !custom_kernel_ && !half_precision_) {
        texture_ = TextureHolder::Make(get_command_queue(), desc, buffer, true);
        return;
    }

    auto texture = TextureHolder::Make(get_command_queue(), desc);
    std::shared_ptr<MemoryHolder> input =
        buffer_is_device ? MemoryHolder::Make(get_command_queue(), static_cast<const void*>(buffer))
                         : MemoryHolder::Make(get_command_queue(), buffer, width * height * 4 * sizeof(float),
                                              MemFlags::read_write);
    execute([&](CommandEncoder& encoder) {
        encoder.set_memory(input, 0);
        encoder.set_texture(texture, 1);
        return texture_size(texture);
    });
    texture_ = std::move(texture);
}

std::shared_ptr<TextureHolder> Rgba2Texture::get_texture() const { return texture_; }

RgbaFromTexture::RgbaFromTexture(const void* command_queue, float* buffer,
                                 const std::shared_ptr<TextureHolder>& texture, bool buffer_is_device,
                                 bool half_precision, const std::string& kernel_name, bool wait_until_completed,
                                 const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      buffer_is_device_(buffer_is_device),
      half_precision_(half_precision),
      custom_kernel_(kernel_name != download_kernel) {
    transfer(buffer, texture);
}

void RgbaFromTexture::transfer(float* buffer, const std::shared_ptr<TextureHolder>& texture) {
    if (!texture) throw std::runtime_error("No texture to read from");
    const TextureDesc::PixelFormat format = texture->get_pixel_format();
    // The caller's flag may not match the texture: any format other than float needs converting.
    const bool stored_as_float = format == TextureDesc::rgba32float;

    if (buffer_is_device_) {
        if (custom_kernel_ || half_precision_ || !stored_as_float) {
            auto output = MemoryHolder::Make(get_command_queue(), static_cast<const void*>(buffer));
            execute([&](CommandEncoder& encoder) {
                encoder.set_texture(texture, 0);
                encoder.set_memory(output, 1);
                return texture_size(texture);
            });
        } else {
            throw_if(texture->copy_to_device(buffer));
        }
        return;
    }

    if (!buffer) throw std::runtime_error("Target buffer is undefined");
    if (stored_as_float) {
        throw_if(texture->get_contents(buffer, texture->get_length()));
        return;
    }
    std::vector<std::uint8_t> raw(texture->get_length());
    throw_if(texture->get_contents(raw.data(), raw.size()));
    const std::size_t channels =
        texture->get_width() * texture->get_height() * texture->get_depth() * texture->get_channels();
    widen_to_float(raw, format, buffer, channels);
}

} // namespace quenatix

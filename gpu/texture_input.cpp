/*
 * Decodes encoded images with OpenCV into RGBA of the input's fixed pixel format, or takes raw
 * texel buffers, and turns either into a texture. Every load path ends in make_texture. It rejects
 * null data, sizes that overflow and buffers shorter than width × height × depth × 4 channel
 * elements, then picks a 1D, 2D or 3D type. The new texture is stored in the shared impl object,
 * where get_texture reads it. Failures come back as an Error value rather than an exception.
 */
#include "gpu/texture_input.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace quenatix {

namespace {

// Column of the scale table: the element type the texture stores.
enum class Element { u8 = 0, u16 = 1, f32 = 2 };

// Decodes and converts an image to four RGBA channels of the format's element type.
Error prepare_image(const std::uint8_t* data, std::uint64_t length, TextureDesc::PixelFormat pixel_format,
                    cv::Mat& result) {
    // rgba16float decodes through f32 first and is turned into half floats at the end.
    Element element;
    switch (pixel_format) {
    case TextureDesc::rgba8uint: element = Element::u8; break;
    case TextureDesc::rgba16uint: element = Element::u16; break;
    case TextureDesc::rgba32float:
    case TextureDesc::rgba16float: element = Element::f32; break;
    // rgba32uint and values outside the enumeration have no column in the scale tables.
    default:
        return Error(error_codes::not_supported_format,
                     format_error_message("Texture pixel format %d is not supported for images",
                                          static_cast<int>(pixel_format)));
    }
    try {
        // These throws land in the catch below and come back as operation_failed.
        if (!data || length == 0) throw std::runtime_error("Image buffer is empty");
        // cv::Mat sizes are int, so the length must fit in one before the cast.
        if (length > static_cast<std::uint64_t>(INT_MAX)) throw std::runtime_error("Image buffer is too large");
        // Wraps the caller's bytes without copying; the const_cast only satisfies Mat's
        // constructor, and imdecode reads the buffer.
        const cv::Mat encoded(1, static_cast<int>(length), CV_8U, const_cast<std::uint8_t*>(data));
        cv::Mat image = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
        // imdecode answers an undecodable buffer with an empty matrix, not an exception.
        if (image.empty()) throw std::runtime_error("Image could not be decoded");

        // Factors by source depth for 8-bit, 16-bit and float targets.
        static const double from_8bit[3] = {1.0, 256.0, 1.0 / 256.0};
        // Column order matches Element (u8, u16, f32). A 16-bit source to an 8-bit target scales
        // by 1/256: 65535 becomes about 256 after rounding, and convertTo saturates that to 255.
        static const double from_16bit[3] = {1.0 / 256.0, 1.0, 1.0 / 65536.0};
        static const double from_32bit_int[3] = {1.0 / 65536.0, 1.0 / 256.0, 1.0 / 16777216.0};
        // A float source is taken as 0..1: to an 8-bit target, 1.0 × 256 saturates to 255; to a
        // 16-bit target, 0.5 × 65536 gives 32768.
        static const double from_float[3] = {256.0, 65536.0, 1.0};
        const double* factors = nullptr;
        switch (image.depth()) {
        case CV_8U:
        // Signed 8-bit data is scaled like unsigned.
        case CV_8S: factors = from_8bit; break;
        case CV_16U: factors = from_16bit; break;
        case CV_32S: factors = from_32bit_int; break;
        case CV_32F:
        case CV_64F:
        case CV_16F: factors = from_float; break;
        default:
            return Error(error_codes::not_supported_format,
                         format_error_message("Image pixel depth is not supported"));
        }

        int conversion = 0;
        switch (image.channels()) {
        // OpenCV decodes colour as BGR. Each conversion yields RGBA, and for 1 and 3 channels the
        // added alpha is set to the depth's maximum.
        case 1: conversion = cv::COLOR_GRAY2RGBA; break;
        case 3: conversion = cv::COLOR_BGR2RGBA; break;
        case 4: conversion = cv::COLOR_BGRA2RGBA; break;
        default:
            return Error(error_codes::not_supported_format,
                         format_error_message("Image channels depth is not supported"));
        }

        cv::cvtColor(image, image, conversion);
        const int type = element == Element::u8 ? CV_8UC4 : element == Element::u16 ? CV_16UC4 : CV_32FC4;
        // Index by element into the chosen row: an 8-bit source to a u16 target scales by 256, so
        // 255 becomes 65280.
        image.convertTo(image, type, factors[static_cast<int>(element)]);
        // The second conversion only changes float to half, with no scaling.
        if (pixel_format == TextureDesc::rgba16float) image.convertTo(image, CV_16FC4);
        // A clone is taken when rows are not contiguous, so callers can read total() × elemSize()
        // bytes straight from data.
        result = image.isContinuous() ? image : image.clone();
        return Error();
    } catch (const std::exception& e) {
        // OpenCV's cv::Exception derives from std::exception, so decode and conversion failures
        // end here as well.
        return Error(error_codes::operation_failed, e.what());
    }
}

// width * height * depth * 4 elements of the format, in bytes; false on overflow.
bool pixel_bytes(std::uint64_t width, std::uint64_t height, std::uint64_t depth, TextureDesc::PixelFormat format,
                 std::uint64_t& bytes) {
    // For example, 4096 × 4096 × 1 at rgba32float gives 16777216 × 16 = 268435456 bytes. Any
    // product that wraps past 64 bits returns false.
    std::uint64_t n = 0;
    return !__builtin_mul_overflow(width, height, &n) && !__builtin_mul_overflow(n, depth, &n) &&
           !__builtin_mul_overflow(n, 4 * bytes_per_channel(format), &bytes);
}

} // namespace

namespace impl {
TextureInput::TextureInput(const void* command_queue, TextureDesc::PixelFormat format)
    : quenatix::Command(command_queue, true), pixel_format(format) {}

TextureInput::~TextureInput() = default;
} // namespace impl

// The public object only holds the shared impl, which owns the pixel format and the last texture
// made.
TextureInput::TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format)
    : input_(std::make_shared<impl::TextureInput>(command_queue, pixel_format)) {}

TextureInput::~TextureInput() = default;

std::shared_ptr<TextureHolder> TextureInput::get_texture() { return input_->texture; }

std::shared_ptr<TextureHolder> TextureInput::get_texture() const { return input_->texture; }

TextureDesc::PixelFormat TextureInput::get_pixel_format() const { return input_->pixel_format; }

Error TextureInput::load_image(const void* data, std::uint64_t length) {
    cv::Mat image;
    if (Error error = prepare_image(static_cast<const std::uint8_t*>(data), length, input_->pixel_format, image))
        return error;
    // prepare_image made the image continuous, so this is the exact byte count behind image.data.
    const std::uint64_t available = image.total() * image.elemSize();
    return make_texture(image.data, static_cast<std::uint64_t>(image.cols), static_cast<std::uint64_t>(image.rows), 1,
                        &available);
}

Error TextureInput::load_image(const std::vector<std::uint8_t>& data) { return load_image(data.data(), data.size()); }

Error TextureInput::decode_image(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& pixels,
                                 std::uint64_t& width, std::uint64_t& height, std::uint64_t& channels) {
    return decode_image(data, input_->pixel_format, pixels, width, height, channels);
}

Error TextureInput::decode_image(const std::vector<std::uint8_t>& data, TextureDesc::PixelFormat pixel_format,
                                 std::vector<std::uint8_t>& pixels, std::uint64_t& width, std::uint64_t& height,
                                 std::uint64_t& channels) {
    // Outputs are zeroed first, so a failed decode leaves no stale sizes.
    width = height = channels = 0;
    cv::Mat image;
    if (Error error = prepare_image(data.data(), data.size(), pixel_format, image)) return error;
    // The bytes are in the format's element type, for example 2 bytes per channel for rgba16float,
    // 8 bytes per texel.
    pixels.assign(image.data, image.data + image.total() * image.elemSize());
    width = static_cast<std::uint64_t>(image.cols);
    height = static_cast<std::uint64_t>(image.rows);
    channels = 4;
    return Error();
}

// Each of these overloads returns not_supported_format whatever it is passed.
Error TextureInput::load_unsupported() { return Error(error_codes::not_supported_format); }

Error TextureInput::load_unsupported(const void*, std::uint64_t) { return Error(error_codes::not_supported_format); }

Error TextureInput::load_unsupported(const std::vector<float>&, std::uint64_t) {
    return Error(error_codes::not_supported_format);
}

Error TextureInput::load_pixels(const void* data, std::uint64_t width, std::uint64_t height) {
    return load_pixels(data, width, height, 1);
}

Error TextureInput::load_pixels(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth) {
    // A bare pointer has no known length, so the size check is skipped: the caller must supply at
    // least the bytes the size and format need.
    return make_texture(data, width, height, depth, nullptr);
}

Error TextureInput::load_pixels(const std::vector<std::uint8_t>& data, std::uint64_t width, std::uint64_t height) {
    const std::uint64_t available = data.size();
    return make_texture(data.data(), width, height, 1, &available);
}

Error TextureInput::load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height) {
    return load_pixels(data, width, height, 1);
}

Error TextureInput::load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height,
                                std::uint64_t depth) {
    // Measured in bytes, so a float vector also passes or fails the check correctly for 8- and
    // 16-bit formats.
    const std::uint64_t available = data.size() * sizeof(float);
    return make_texture(data.data(), width, height, depth, &available);
}

Error TextureInput::make_texture(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth,
                                 const std::uint64_t* available) {
    // Without pixels OpenCL would make an uninitialised texture and the load would look successful.
    if (!data) return Error(error_codes::bad_buffer, format_error_message("Pixel data is undefined"));
    std::uint64_t needed = 0;
    if (!pixel_bytes(width, height, depth, input_->pixel_format, needed))
        return Error(error_codes::bad_buffer, format_error_message("Pixel data size overflows"));
    // A null `available` skips this check.
    if (available && *available < needed)
        return Error(error_codes::bad_buffer,
                     format_error_message("Pixel data holds %llu bytes, %llux%llux%llu RGBA texels need %llu",
                                          static_cast<unsigned long long>(*available),
                                          static_cast<unsigned long long>(width),
                                          static_cast<unsigned long long>(height),
                                          static_cast<unsigned long long>(depth),
                                          static_cast<unsigned long long>(needed)));

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.channels = 4;
    desc.pixel_format = input_->pixel_format;
    // Depth 2 or more makes a 3D texture; otherwise any height other than 1, including 0, makes a
    // 2D one. So 640 × 480 × 1 is i2d, and 640 × 1 × 1 is i1d.
    desc.type = depth >= 2 ? TextureDesc::i3d : (height != 1 ? TextureDesc::i2d : TextureDesc::i1d);
    desc.mem_flags = MemFlags::read_write;
    try {
        // The cast is only for Make's parameter type; the bytes stay in the pixel format. Make's
        // memory_exception derives from std::exception and is caught below.
        input_->texture = TextureHolder::Make(input_->get_command_queue(), desc, static_cast<const float*>(data));
    } catch (const std::exception& e) {
        return Error(error_codes::operation_failed, e.what());
    }
    return Error();
}

} // namespace quenatix

#pragma once
// Encoded images (PNG and the other formats OpenCV reads) and raw pixel data loaded into one GPU
// texture of a chosen pixel format.
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/base/error.h"
#include "gpu/command.h"
#include "gpu/texture.h"

namespace quenatix {

// Something that holds a texture.
class TextureIO {
public:
    virtual std::shared_ptr<TextureHolder> get_texture() = 0;
    virtual std::shared_ptr<TextureHolder> get_texture() const = 0;
    virtual ~TextureIO() = default;
};

namespace impl {
// The queue (always waited for), the held texture and the pixel format fixed at construction.
class TextureInput : public quenatix::Command {
public:
    TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format);
    ~TextureInput() override;

    std::shared_ptr<TextureHolder> texture;
    TextureDesc::PixelFormat pixel_format;
};
} // namespace impl

// Every image is converted to four channels in RGBA order and to the element type of the pixel
// format: 8-bit and 16-bit unsigned for rgba8uint and rgba16uint, 32-bit float for rgba32float, half
// floats for rgba16float. rgba32uint is refused with 300. Values are scaled by powers of two, so an
// 8-bit v becomes v/256 in a float texture, not v/255.
//
// The loaders return code 0 when the held texture was replaced; on any failure the texture held
// before stays. Raw pixel data holds width x height x depth x 4 elements of the format's type.
class TextureInput : public TextureIO {
public:
    TextureInput(const void* command_queue, TextureDesc::PixelFormat pixel_format);

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;

    virtual Error load_image(const void* data, std::uint64_t length);
    virtual Error load_image(const std::vector<std::uint8_t>& data);
    // Decodes without making a texture: width x height x 4 elements of the held format, rows from
    // the top. The out counts are 0 and the out vector untouched on failure.
    virtual Error decode_image(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& pixels,
                               std::uint64_t& width, std::uint64_t& height, std::uint64_t& channels);
    // Cube loads are for CLUT inputs; here they answer 300.
    virtual Error load_unsupported();
    virtual Error load_unsupported(const void* data, std::uint64_t size);
    virtual Error load_pixels(const void* data, std::uint64_t width, std::uint64_t height);
    virtual Error load_pixels(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth);
    virtual Error load_unsupported(const std::vector<float>& data, std::uint64_t size);
    virtual Error load_pixels(const std::vector<std::uint8_t>& data, std::uint64_t width, std::uint64_t height);
    virtual Error load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height);
    virtual Error load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height,
                              std::uint64_t depth);
    virtual ~TextureInput();

    static Error decode_image(const std::vector<std::uint8_t>& data, TextureDesc::PixelFormat pixel_format,
                              std::vector<std::uint8_t>& pixels, std::uint64_t& width, std::uint64_t& height,
                              std::uint64_t& channels);

    TextureDesc::PixelFormat get_pixel_format() const;

protected:
    const std::shared_ptr<impl::TextureInput>& get_input_impl() const { return input_; }

private:
    // The one place that makes the texture; `available` is the byte length of `data` when known.
    Error make_texture(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth,
                       const std::uint64_t* available);

    std::shared_ptr<impl::TextureInput> input_;
};

} // namespace quenatix

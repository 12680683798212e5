#pragma once
// Colour lookup tables held in textures: identity tables made on the GPU, square-image and cube
// inputs, the HALD image read as a cube, and the conversion of any table into another kind and size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/function.h"
#include "gpu/stream_space.h"
#include "gpu/texture.h"
#include "gpu/texture_input.h"

namespace quenatix {

class CLut {
public:
    // Texture layouts:
    //  lut_1d: lut-size texels, each channel maps its own input channel;
    //  lut_2d: a square image of clevel^3 x clevel^3 texels holding a cube of clevel^2 entries a side,
    //          red along x and green along y inside a tile, blue counting tiles left to right, then
    //          top to bottom, clevel tiles a row;
    //  lut_3d: lut-size^3 texels, red along x, green along y, blue along z;
    //  hald:   the texels read row by row give the cube, red fastest, then green, then blue.
    // Entry i of an axis stands for the colour i / (lut size - 1).
    enum Type : std::int32_t {
        lut_1d = 0,
        lut_2d = 1,
        lut_3d = 2,
        hald = 3,
    };

    struct Options {
        std::uint64_t lut_size = 0;
        TextureDesc::PixelFormat pixel_format = TextureDesc::rgba32float;
    };

    virtual std::shared_ptr<TextureHolder> get_texture() = 0;
    virtual std::shared_ptr<TextureHolder> get_texture() const = 0;
    // Entries per axis.
    virtual std::uint64_t get_lut_size() const = 0;
    virtual Type get_lut_type() const = 0;
    // The texture's channel count; 0 without a texture.
    virtual std::uint64_t get_channels() const;
    virtual ~CLut() = default;
};

// A square CLUT image (2D kind). After every successful load the lut size is round(cbrt(width))^2;
// the byte-vector form of load_pixels leaves it as it was.
class CLutSquareInput : public CLut, public TextureInput {
public:
    explicit CLutSquareInput(const void* command_queue);

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

    using TextureInput::load_image;
    using TextureInput::load_pixels;
    Error load_image(const void* data, std::uint64_t length) override;
    Error load_image(const std::vector<std::uint8_t>& data) override;
    Error load_pixels(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth) override;
    Error load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height) override;
    Error load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height,
                      std::uint64_t depth) override;

    // An encoded CLUT image (load_image).
    Error load(const std::vector<std::uint8_t>& data) { return load_image(data); }

private:
    Error update_lut_size(Error result);

    std::uint64_t lut_size_ = 0;
};

// A cube (3D kind) loaded from size^3 RGBA 32-bit float texels, red fastest. The lut size is set
// before the load, also when the load then fails.
class CLutCubeInput : public CLut, public TextureInput {
public:
    explicit CLutCubeInput(const void* command_queue);

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

    using TextureInput::load_unsupported;
    Error load_unsupported(const void* data, std::uint64_t size) override;
    Error load_unsupported(const std::vector<float>& data, std::uint64_t size) override;

    Error load(const float* data, std::uint64_t size) { return load_unsupported(data, size); }
    Error load(const std::vector<float>& data, std::uint64_t size) { return load_unsupported(data, size); }

private:
    std::uint64_t lut_size_ = 0;
};

// Identity tables, made by one kernel run at construction. Kernel failures throw.
class CLut1DIdentity : public Function, public CLut {
public:
    CLut1DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~CLut1DIdentity() override;

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

private:
    CommandEncoder::Size binder(CommandEncoder& encoder);

    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t lut_size_ = 0;
};

namespace impl {
struct CLut2DIdentityImpl {
    std::shared_ptr<TextureHolder> texture;
    std::uint32_t clevel = 0;
    std::uint64_t lut_size = 0;
};
struct CLut3DIdentityImpl {
    std::uint64_t lut_size = 0;
    std::shared_ptr<TextureHolder> texture;
};
} // namespace impl

// clevel = floor(sqrt(lut size)); the image is clevel^3 square and holds a cube of clevel^2 entries
// a side (lut size 33 gives clevel 5, a 125 x 125 image); get_lut_size reports the size asked for.
class CLut2DIdentity : public Function, public CLut {
public:
    CLut2DIdentity(const void* command_queue, const Options& options, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    CLut2DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~CLut2DIdentity() override;

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;
    std::uint32_t get_clevel() const;

private:
    CommandEncoder::Size binder(CommandEncoder& encoder);

    std::shared_ptr<impl::CLut2DIdentityImpl> impl_;
};

class CLut3DIdentity : public Function, public CLut {
public:
    CLut3DIdentity(const void* command_queue, const Options& options, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    CLut3DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~CLut3DIdentity() override;

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

private:
    CommandEncoder::Size binder(CommandEncoder& encoder);

    std::shared_ptr<impl::CLut3DIdentityImpl> impl_;
};

// A HALD image read back and uploaded unchanged as an n^3 float cube (n = the source's lut size).
// Throws std::runtime_error when the read-back fails or the source holds fewer than n^3 float texels.
class CLutHaldTo3DTransform : public CLut {
public:
    CLutHaldTo3DTransform(const void* command_queue, const CLut& source);

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

private:
    std::shared_ptr<TextureHolder> texture_;
    std::uint64_t lut_size_ = 0;
};

// One run of a conversion kernel: target at 0 and 1 (read as identity, written in place), source at 2.
class CLutTransformFunction : public Function {
public:
    CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                          const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& target,
                          bool wait_until_completed = false, const std::string& library_path = std::string());
    ~CLutTransformFunction() override;

private:
    CommandEncoder::Size binder(CommandEncoder& encoder, const std::shared_ptr<TextureHolder>& source,
                                const std::shared_ptr<TextureHolder>& target);
};

// The source converted at construction into a table of the target kind and lut size (0: the
// source's). A HALD source goes through its cube. A HALD target is refused with
// std::invalid_argument; GPU failures throw.
class CLutTransform : public CLut {
public:
    CLutTransform(const void* command_queue, const std::shared_ptr<CLut>& source, Type target,
                  std::uint64_t lut_size = 0, const std::string& library_path = std::string());
    // The same, keeping the colour space and direction that the table belongs to; the conversion is
    // waited for only when wait_until_completed is set.
    CLutTransform(const void* command_queue, const std::shared_ptr<CLut>& source, Type target,
                  std::uint64_t lut_size, const StreamSpace& space, std::int32_t direction,
                  bool wait_until_completed, const std::string& library_path = std::string());

    std::shared_ptr<TextureHolder> get_texture() override;
    std::shared_ptr<TextureHolder> get_texture() const override;
    std::uint64_t get_lut_size() const override;
    Type get_lut_type() const override;

    const std::string& get_kernel_name() const { return kernel_name_; }
    const StreamSpace& get_stream_space() const { return space_; }
    std::int32_t get_direction() const { return direction_; }

    // The conversion kernel for a source and a target kind (a HALD source converts through its cube).
    static const char* select_kernel(Type source, Type target);

private:
    void convert(const void* command_queue, const std::shared_ptr<CLut>& source, bool wait_until_completed,
                 const std::string& library_path);

    std::shared_ptr<CLut> identity_;
    std::uint64_t lut_size_ = 0;
    Type target_;
    std::string kernel_name_;
    StreamSpace space_;
    std::int32_t direction_ = 2;  // none
};

} // namespace quenatix

/*
 * Builds colour lookup tables as GPU textures and converts one kind of table into another. Each
 * identity table runs one kernel in its constructor through execute. Its binder binds the texture
 * at 0 and the compression pair (1, 0) at 1. The input classes wrap TextureInput loads and derive
 * the lut size from what was loaded. CLutTransform first picks a kernel from the source and target
 * kinds and turns a HALD source into a float cube by reading it back. It then makes an identity
 * table of the target kind and runs the conversion kernel, which overwrites that identity texture
 * with the converted table.
 */
#include "gpu/clut.h"

#include <cmath>
#include <stdexcept>

#include "gpu/math/vector.h"

namespace quenatix {

namespace {

// The compression pair (scale, offset) that leaves an identity unchanged.
void set_no_compression(CommandEncoder& encoder, int index) { encoder.set_float_vector(math::float2(1.0f, 0.0f), index); }

} // namespace

// Goes through the virtual get_texture, so it reports the channels of whichever texture a subclass
// holds, loaded image or converted table alike.
std::uint64_t CLut::get_channels() const {
    const auto texture = get_texture();
    return texture ? texture->get_channels() : 0;
}

// --- square image input -------------------------------------------------------------------------

CLutSquareInput::CLutSquareInput(const void* command_queue) : TextureInput(command_queue, TextureDesc::rgba32float) {}

// Both overloads forward to TextureInput, so the CLut view and the input view share one texture.
std::shared_ptr<TextureHolder> CLutSquareInput::get_texture() { return TextureInput::get_texture(); }
std::shared_ptr<TextureHolder> CLutSquareInput::get_texture() const { return TextureInput::get_texture(); }
std::uint64_t CLutSquareInput::get_lut_size() const { return lut_size_; }
CLut::Type CLutSquareInput::get_lut_type() const { return lut_2d; }

// Hands the load's result back unchanged. A failed load leaves lut_size_ as it was, and a
// successful load that left no texture sets it to 0.
Error CLutSquareInput::update_lut_size(Error result) {
    if (result) return result;
    const auto texture = TextureInput::get_texture();
    if (!texture) {
        lut_size_ = 0;
        return result;
    }
    // The nearest float to 1/3, rounded half away from zero: a 512-wide image is 8 tiles of 64.
    const float clevel = std::round(std::pow(static_cast<float>(texture->get_width()), 0.33333334f));
    const auto level = static_cast<std::uint64_t>(clevel);
    // Squared because the square layout holds a cube of level^2 entries a side, as level^2 tiles
    // laid out level to a row.
    lut_size_ = level * level;
    return result;
}

// Each overload here runs the matching TextureInput load and passes its result to update_lut_size,
// so the size follows the latest successful load.
Error CLutSquareInput::load_image(const void* data, std::uint64_t length) {
    return update_lut_size(TextureInput::load_image(data, length));
}

Error CLutSquareInput::load_image(const std::vector<std::uint8_t>& data) {
    return update_lut_size(TextureInput::load_image(data));
}

Error CLutSquareInput::load_pixels(const void* data, std::uint64_t width, std::uint64_t height, std::uint64_t depth) {
    return update_lut_size(TextureInput::load_pixels(data, width, height, depth));
}

// The three-argument form loads a single slice, with depth 1.
Error CLutSquareInput::load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height) {
    return update_lut_size(TextureInput::load_pixels(data, width, height, 1));
}

Error CLutSquareInput::load_pixels(const std::vector<float>& data, std::uint64_t width, std::uint64_t height,
                                   std::uint64_t depth) {
    return update_lut_size(TextureInput::load_pixels(data, width, height, depth));
}

// --- cube input -----------------------------------------------------------------------------------

CLutCubeInput::CLutCubeInput(const void* command_queue) : TextureInput(command_queue, TextureDesc::rgba32float) {}

std::shared_ptr<TextureHolder> CLutCubeInput::get_texture() { return TextureInput::get_texture(); }
std::shared_ptr<TextureHolder> CLutCubeInput::get_texture() const { return TextureInput::get_texture(); }
std::uint64_t CLutCubeInput::get_lut_size() const { return lut_size_; }
CLut::Type CLutCubeInput::get_lut_type() const { return lut_3d; }

Error CLutCubeInput::load_unsupported(const void* data, std::uint64_t size) {
    lut_size_ = size;
    return TextureInput::load_pixels(data, size, size, size);
}

Error CLutCubeInput::load_unsupported(const std::vector<float>& data, std::uint64_t size) {
    lut_size_ = size;
    return TextureInput::load_pixels(data, size, size, size);
}

// --- identities -----------------------------------------------------------------------------------

CLut1DIdentity::CLut1DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make1DLut", wait_until_completed, library_path), lut_size_(lut_size) {
    // make_texture with height 1 and depth 1 yields a 1D float RGBA texture of lut_size texels. It
    // must exist before execute, since binder binds it.
    texture_ = make_texture(lut_size, 1, 1);
    execute([this](CommandEncoder& encoder) { return binder(encoder); });
}

CLut1DIdentity::~CLut1DIdentity() = default;

// The extent returned is the texture's own, here (lut_size, 1, 1).
CommandEncoder::Size CLut1DIdentity::binder(CommandEncoder& encoder) {
    encoder.set_texture(texture_, 0);
    set_no_compression(encoder, 1);
    return texture_size(texture_);
}

std::shared_ptr<TextureHolder> CLut1DIdentity::get_texture() { return texture_; }
std::shared_ptr<TextureHolder> CLut1DIdentity::get_texture() const { return texture_; }
std::uint64_t CLut1DIdentity::get_lut_size() const { return lut_size_; }
CLut::Type CLut1DIdentity::get_lut_type() const { return lut_1d; }

CLut2DIdentity::CLut2DIdentity(const void* command_queue, const Options& options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make2DLut", wait_until_completed, library_path),
      impl_(std::make_shared<impl::CLut2DIdentityImpl>()) {
    impl_->lut_size = options.lut_size;
    // The cast truncates the float square root. Lut size 64 gives clevel 8 and a 512 x 512 image,
    // while 63 gives 7 and a 343 x 343 image holding a cube of 49 a side.
    impl_->clevel = static_cast<std::uint32_t>(std::sqrt(static_cast<float>(options.lut_size)));
    // The operand is widened to 64 bits before multiplying, so clevel^3 is not cut to 32 bits.
    const std::uint64_t side = std::uint64_t{impl_->clevel} * impl_->clevel * impl_->clevel;
    TextureDesc desc;
    desc.width = side;
    desc.height = side;
    desc.depth = 1;
    desc.channels = 4;
    desc.pixel_format = options.pixel_format;
    desc.type = TextureDesc::i2d;
    desc.mem_flags = MemFlags::read_write;
    // The texture is made on this object's own command queue with the pixel format from the
    // options; the kernel then writes the identity into it.
    impl_->texture = TextureHolder::Make(get_command_queue(), desc);
    // Runs only after impl_->texture is set, because binder reads it.
    execute([this](CommandEncoder& encoder) { return binder(encoder); });
}

CLut2DIdentity::CLut2DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut2DIdentity(command_queue, Options{lut_size, TextureDesc::rgba32float}, wait_until_completed, library_path) {}

CLut2DIdentity::~CLut2DIdentity() = default;

CommandEncoder::Size CLut2DIdentity::binder(CommandEncoder& encoder) {
    encoder.set_texture(impl_->texture, 0);
    set_no_compression(encoder, 1);
    // clevel goes at index 2 as a 32-bit unsigned value, the one extra argument this kernel
    // receives beyond those of the 1D and 3D identities.
    encoder.set_int(impl_->clevel, 2);
    return texture_size(impl_->texture);
}

std::shared_ptr<TextureHolder> CLut2DIdentity::get_texture() { return impl_->texture; }
std::shared_ptr<TextureHolder> CLut2DIdentity::get_texture() const { return impl_->texture; }
std::uint64_t CLut2DIdentity::get_lut_size() const { return impl_->lut_size; }
CLut::Type CLut2DIdentity::get_lut_type() const { return lut_2d; }
std::uint32_t CLut2DIdentity::get_clevel() const { return impl_->clevel; }

CLut3DIdentity::CLut3DIdentity(const void* command_queue, const Options& options, bool wait_until_completed,
                               const std::string& library_path)
    : Function(command_queue, "kernel_make3DLut", wait_until_completed, library_path),
      impl_(std::make_shared<impl::CLut3DIdentityImpl>()) {
    // The texture is lut_size texels along each of x, y and z; lut size 33 gives 35937 texels.
    impl_->lut_size = options.lut_size;
    TextureDesc desc;
    desc.width = options.lut_size;
    desc.height = options.lut_size;
    desc.depth = options.lut_size;
    desc.channels = 4;
    desc.pixel_format = options.pixel_format;
    desc.type = TextureDesc::i3d;
    desc.mem_flags = MemFlags::read_write;
    impl_->texture = TextureHolder::Make(get_command_queue(), desc);
    execute([this](CommandEncoder& encoder) { return binder(encoder); });
}

CLut3DIdentity::CLut3DIdentity(const void* command_queue, std::uint64_t lut_size, bool wait_until_completed,
                               const std::string& library_path)
    : CLut3DIdentity(command_queue, Options{lut_size, TextureDesc::rgba32float}, wait_until_completed, library_path) {}

CLut3DIdentity::~CLut3DIdentity() = default;

CommandEncoder::Size CLut3DIdentity::binder(CommandEncoder& encoder) {
    encoder.set_texture(impl_->texture, 0);
    set_no_compression(encoder, 1);
    return texture_size(impl_->texture);
}

std::shared_ptr<TextureHolder> CLut3DIdentity::get_texture() { return impl_->texture; }
std::shared_ptr<TextureHolder> CLut3DIdentity::get_texture() const { return impl_->texture; }
std::uint64_t CLut3DIdentity::get_lut_size() const { return impl_->lut_size; }
CLut::Type CLut3DIdentity::get_lut_type() const { return lut_3d; }

// --- HALD to cube ---------------------------------------------------------------------------------

CLutHaldTo3DTransform::CLutHaldTo3DTransform(const void* command_queue, const CLut& source)
    : lut_size_(source.get_lut_size()) {
    // The source is read through the CLut interface, so any kind with a texture can be passed; the
    // checks below decide whether it is usable.
    const auto hald = source.get_texture();
    if (!hald) throw std::runtime_error("HALD to 3D LUT: the source holds no texture");
    // The texels are taken as floats unchanged, so only a float source can be read this way.
    if (hald->get_pixel_format() != TextureDesc::rgba32float || hald->get_channels() != 4)
        throw std::runtime_error("HALD to 3D LUT: the source is not an RGBA float texture");
    std::vector<float> texels;
    // Copies the whole texture back to host memory as floats. An Error that tests true means
    // failure, and its message is carried into the exception.
    if (const Error error = hald->get_contents(texels))
        throw std::runtime_error("HALD to 3D LUT: the source could not be read: " + error.message());
    // The cube side is the source's reported lut size, not a value derived from the image's width.
    const std::uint64_t n = lut_size_;
    // n above 2^20 could not be allocated anyway, and n^3 * 4 then stays far from overflow.
    if (n > (std::uint64_t{1} << 20) || texels.size() < n * n * n * 4)
        throw std::runtime_error("HALD to 3D LUT: the source holds " + std::to_string(texels.size() / 4) +
                                 " texels, a cube of " + std::to_string(n) + " needs n^3");

    TextureDesc desc;
    desc.width = n;
    desc.height = n;
    desc.depth = n;
    desc.channels = 4;
    desc.pixel_format = TextureDesc::rgba32float;
    desc.type = TextureDesc::i3d;
    desc.mem_flags = MemFlags::read_write;
    // The read-back floats become the initial contents of a new n x n x n float texture; the local
    // vector lives until Make returns.
    texture_ = TextureHolder::Make(command_queue, desc, texels.data());
}

std::shared_ptr<TextureHolder> CLutHaldTo3DTransform::get_texture() { return texture_; }
std::shared_ptr<TextureHolder> CLutHaldTo3DTransform::get_texture() const { return texture_; }
std::uint64_t CLutHaldTo3DTransform::get_lut_size() const { return lut_size_; }
CLut::Type CLutHaldTo3DTransform::get_lut_type() const { return lut_3d; }

// --- conversion -----------------------------------------------------------------------------------

CLutTransformFunction::CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& target,
                                             bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path) {
    // The lambda captures source and target by reference; they are this constructor's own
    // parameters.
    execute([&](CommandEncoder& encoder) { return binder(encoder, source, target); });
}

CLutTransformFunction::~CLutTransformFunction() = default;

CommandEncoder::Size CLutTransformFunction::binder(CommandEncoder& encoder,
                                                   const std::shared_ptr<TextureHolder>& source,
                                                   const std::shared_ptr<TextureHolder>& target) {
    // The extent returned is the target's, not the source's.
    encoder.set_texture(target, 0);
    encoder.set_texture(target, 1);
    encoder.set_texture(source, 2);
    return texture_size(target);
}

const char* CLutTransform::select_kernel(Type source, Type target) {
    // Each row is a source kind and each column a target kind; the diagonal entries resample
    // within one kind.
    static const char* const kernels[3][3] = {
        {"kernel_resample1DLut_to_1DLut", "kernel_convert1DLut_to_2DLut", "kernel_convert1DLut_to_3DLut"},
        {"kernel_convert2DLut_to_1DLut", "kernel_resample2DLut_to_2DLut", "kernel_convert2DLut_to_3DLut"},
        {"kernel_convert3DLut_to_1DLut", "kernel_convert3DLut_to_2DLut", "kernel_resample3DLut_to_3DLut"},
    };
    // The target is checked first. hald, value 3, lies outside lut_1d..lut_3d, so a HALD target
    // throws.
    if (target < lut_1d || target > lut_3d)
        throw std::invalid_argument("CLUT conversion: target kind " + std::to_string(target) + " is not supported");
    // A HALD source uses the 3D row, because convert turns it into a cube before the kernel runs.
    // For example, source lut_2d with target lut_3d selects kernel_convert2DLut_to_3DLut.
    if (source == hald) source = lut_3d;
    if (source < lut_1d || source > lut_3d)
        throw std::invalid_argument("CLUT conversion: source kind " + std::to_string(source) + " is not supported");
    return kernels[source][target];
}

// Passes true to convert, so this form always waits; space_ and direction_ keep their defaults.
CLutTransform::CLutTransform(const void* command_queue, const std::shared_ptr<CLut>& source, Type target,
                             std::uint64_t lut_size, const std::string& library_path)
    : lut_size_(lut_size), target_(target) {
    convert(command_queue, source, true, library_path);
}

CLutTransform::CLutTransform(const void* command_queue, const std::shared_ptr<CLut>& source, Type target,
                             std::uint64_t lut_size, const StreamSpace& space, std::int32_t direction,
                             bool wait_until_completed, const std::string& library_path)
    : lut_size_(lut_size), target_(target), space_(space), direction_(direction) {
    convert(command_queue, source, wait_until_completed, library_path);
}

// The steps run in order: validate the source and kinds, choose the table to read, make the target
// identity, then run the conversion that overwrites it. Any bad kind throws before any texture is
// read back or created.
void CLutTransform::convert(const void* command_queue, const std::shared_ptr<CLut>& source, bool wait_until_completed,
                            const std::string& library_path) {
    if (!source) throw std::invalid_argument("CLUT conversion: no source");
    // A size of 0 takes the source's size, so converting a 33-entry cube to 1D without a size
    // gives 33 entries.
    if (lut_size_ == 0) lut_size_ = source->get_lut_size();
    kernel_name_ = select_kernel(source->get_lut_type(), target_);

    std::shared_ptr<TextureHolder> table = source->get_texture();
    // Holds the HALD cube object for the rest of convert; table also keeps a shared reference to
    // its texture.
    std::unique_ptr<CLutHaldTo3DTransform> cube;
    if (source->get_lut_type() == hald) {
        cube = std::make_unique<CLutHaldTo3DTransform>(command_queue, *source);
        table = cube->get_texture();
    }
    // A null table, whether from the source or from the cube, is refused before any identity is
    // made.
    if (!table) throw std::invalid_argument("CLUT conversion: the source holds no texture");

    // The target identity is made on the built-in source and not waited for: the conversion is
    // enqueued after it on the same queue.
    switch (target_) {
    case lut_1d: identity_ = std::make_shared<CLut1DIdentity>(command_queue, lut_size_, false); break;
    case lut_2d:
        // This transform's get_lut_size reports lut_size_, not the identity's clevel^2 (25 for a
        // lut_size_ of 33).
        identity_ = std::make_shared<CLut2DIdentity>(command_queue, Options{lut_size_, TextureDesc::rgba32float}, false);
        break;
    // Only lut_3d reaches this branch, since select_kernel has already refused every other target.
    default:
        identity_ = std::make_shared<CLut3DIdentity>(command_queue, Options{lut_size_, TextureDesc::rgba32float}, false);
        break;
    }
    // A temporary whose constructor runs execute with the identity texture as target; it is
    // destroyed at the end of this statement, and the result stays in identity_.
    CLutTransformFunction(command_queue, kernel_name_, table, identity_->get_texture(), wait_until_completed,
                          library_path);
}

// After convert, this texture holds the converted table rather than an identity.
std::shared_ptr<TextureHolder> CLutTransform::get_texture() { return identity_->get_texture(); }
std::shared_ptr<TextureHolder> CLutTransform::get_texture() const { return identity_->get_texture(); }
std::uint64_t CLutTransform::get_lut_size() const { return lut_size_; }
CLut::Type CLutTransform::get_lut_type() const { return target_; }

} // namespace quenatix

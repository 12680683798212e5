// Crop, flip and quarter turn of 2D textures, each one kernel run into a new texture.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "gpu/function.h"
#include "gpu/kernel_arguments.h"
#include "gpu/texture.h"

namespace quenatix {

namespace {

// The kernels take image2d_t arguments; a 1D or 3D source is refused rather than misread.
TextureDesc source_desc(const std::shared_ptr<TextureHolder>& source, const char* operation) {
    // A null source throws, with the operation's name in the message, for example "Crop has no
    // source texture".
    if (!source) throw std::runtime_error(std::string(operation) + " has no source texture");
    TextureDesc desc = source->get_desc();
    // Any type other than i2d throws, before a texture is made or a kernel runs.
    if (desc.type != TextureDesc::i2d) throw std::runtime_error(std::string(operation) + " needs a 2D texture");
    return desc;
}

// Makes the texture, then runs the kernel over it once on the source's queue (not waited for).
std::shared_ptr<TextureHolder> run(const std::shared_ptr<TextureHolder>& source, const TextureDesc& desc,
                                   const char* kernel_name,
                                   const std::function<void(KernelArguments&)>& bind_rest) {
    // The function is built on the source's queue with waiting off and an empty library path, so
    // every transform uses the default kernel library.
    Function function(source->get_command_queue(), kernel_name, false, std::string());
    // The destination comes from the adjusted desc on the source's queue, so it already has the
    // new size and pixel format when the kernel runs.
    std::shared_ptr<TextureHolder> destination = desc.make(source->get_command_queue());
    // Source and destination are always the first two kernel arguments, and bind_rest appends its
    // own after them. The launch size is taken from the destination, so a crop or quarter turn
    // covers the new extents, not the source's.
    function.execute([&](CommandEncoder& encoder) {
        KernelArguments arguments(encoder);
        arguments.add(source, destination);
        bind_rest(arguments);
        return texture_size(destination);
    });
    return destination;
}

// Shares outside [0, 1] (or NaN) would wrap the new size; they are clamped.
float clamp_share(float share) { return std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f); }

// Floors the clamped share of the extent. With extent 1000 and share 0.125 this gives 125; a share
// of 1.5 gives 1000, and NaN gives 0.
std::int64_t margin(std::uint64_t extent, float share) {
    return static_cast<std::int64_t>(std::floor(static_cast<float>(extent) * clamp_share(share)));
}

} // namespace

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom) {
    // Checked here as well because the pixel format is read from the source before the other
    // overload's check runs.
    if (!source) throw std::runtime_error("Crop has no source texture");
    return Crop(source, left, right, top, bottom, source->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Crop(const std::shared_ptr<TextureHolder>& source, float left,
                                                   float right, float top, float bottom,
                                                   TextureDesc::PixelFormat pixel_format) {
    // The desc keeps the source's type and depth; only its pixel format and, below, its sides
    // change.
    TextureDesc desc = source_desc(source, "Crop");
    desc.pixel_format = pixel_format;
    const std::int64_t w = static_cast<std::int64_t>(desc.width), h = static_cast<std::int64_t>(desc.height);
    const std::int64_t l = margin(desc.width, left), r = margin(desc.width, right);
    const std::int64_t t = margin(desc.height, top), b = margin(desc.height, bottom);
    // The margins are signed, so overlapping ones give a negative side instead of wrapping. For
    // width 100 with left 0.3 and right 0.3, this gives 100 - (30 + 30) = 40. With left 0.6 and
    // right 0.5 it gives 100 - 110 = -10.
    const std::int64_t new_width = w - (l + r), new_height = h - (t + b);
    // An empty or negative crop returns nullptr without throwing and without running a kernel.
    if (new_width <= 0 || new_height <= 0) return nullptr;
    desc.width = static_cast<std::uint64_t>(new_width);
    desc.height = static_cast<std::uint64_t>(new_height);
    // The left and top margins are passed to the kernel as two 32-bit ints after the source and
    // destination.
    const std::int32_t origin_left = static_cast<std::int32_t>(l), origin_top = static_cast<std::int32_t>(t);
    return run(source, desc, "kernel_crop",
               [&](KernelArguments& arguments) { arguments.add(origin_left, origin_top); });
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode) {
    if (!source) throw std::runtime_error("Flip has no source texture");
    return Flip(source, mode, source->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Flip(const std::shared_ptr<TextureHolder>& source, FlipMode mode,
                                                   TextureDesc::PixelFormat pixel_format) {
    TextureDesc desc = source_desc(source, "Flip");
    desc.pixel_format = pixel_format;
    // Bit 0 and bit 1 of the mode each become one bool kernel argument, so a mode value of 3 sets
    // both and 0 sets neither.
    const auto bits = static_cast<std::uint32_t>(mode);
    return run(source, desc, "kernel_flip",
               [&](KernelArguments& arguments) { arguments.add((bits & 1u) != 0, (bits & 2u) != 0); });
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                       Rotate90Mode mode) {
    if (!source) throw std::runtime_error("Rotate90 has no source texture");
    return Rotate90(source, mode, source->get_pixel_format());
}

std::shared_ptr<TextureHolder> TextureHolder::Rotate90(const std::shared_ptr<TextureHolder>& source,
                                                       Rotate90Mode mode, TextureDesc::PixelFormat pixel_format) {
    TextureDesc desc = source_desc(source, "Rotate90");
    desc.pixel_format = pixel_format;
    // Only the two quarter turns swap the sides; the kernel copies for any other mode.
    if (mode == Rotate90Mode::up || mode == Rotate90Mode::down) std::swap(desc.width, desc.height);
    // The mode's raw integer value is passed as the only extra argument, so the kernel sees the
    // same value as the enum.
    const auto up = static_cast<std::int32_t>(mode);
    return run(source, desc, "kernel_rotate90", [&](KernelArguments& arguments) { arguments.add(up); });
}

} // namespace quenatix

/*
 * Keeps decoded, resized textures in one list ordered by use and guarded by one mutex, keyed by
 * the address and length of the encoded bytes, the target size and the OpenCL context. get() looks
 * the key up under the lock, decodes and resamples with the lock released, then stores the result
 * at the front and trims from the back. png_size reads a PNG's dimensions from its IHDR chunk, so
 * callers can choose a target size without decoding.
 */
#include "overscan/kernels/decoded_images.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <tuple>

#include "gpu/base/log.h"
#include "gpu/opencl/context.h"
#include "gpu/kernel_enums.h"
#include "gpu/resample.h"
#include "gpu/texture_input.h"

namespace quenatix::impl {

std::optional<ImageSize> png_size(const EncodedImage& png) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 8-byte signature is followed by IHDR's 4-byte length and its 4-byte type at bytes 12 to
    // 15; 24 bytes reach the end of the height field.
    if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin())) return std::nullopt;
    if (!std::equal(png.begin() + 12, png.begin() + 16, "IHDR")) return std::nullopt;
    const auto be32 = [&](std::size_t at) {
        return (std::uint64_t(png[at]) << 24) | (std::uint64_t(png[at + 1]) << 16) |
               (std::uint64_t(png[at + 2]) << 8) | std::uint64_t(png[at + 3]);
    };
    // Width and height are big-endian at bytes 16 and 20: the bytes 00 00 07 80 give 1920.
    const ImageSize size{be32(16), be32(20)};
    if (size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

struct decoded_images::Impl {
    // image bytes, their length, target width and height, the queue's context
    using Key = std::tuple<const std::uint8_t*, std::size_t, std::uint64_t, std::uint64_t, cl_context>;
    struct Entry {
        Key key;
        std::shared_ptr<TextureHolder> texture;
    };
    mutable std::mutex lock;
    std::list<Entry> entries;  // most recently used first
    std::uint64_t decodes = 0;

    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const Impl::Entry& e : entries) total += e.texture->get_length();
        return total;
    }
};

std::shared_ptr<decoded_images::Impl> decoded_images::make_impl() { return std::make_shared<Impl>(); }

std::shared_ptr<TextureHolder> decoded_images::get(const void* command_queue, const EncodedImage& png, ImageSize size) {
    const Impl::Key key{png.data(), png.size(), size.width, size.height,
                        opencl::Context(command_queue).get_context()};
    {
        std::lock_guard<std::mutex> guard(impl_->lock);
        auto& entries = impl_->entries;
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const Impl::Entry& e) { return e.key == key; });
        if (found != entries.end()) {
            // Moves the hit to the front without copying it, which keeps the list ordered by use.
            entries.splice(entries.begin(), entries, found);
            return entries.front().texture;
        }
    }

    // Decoding and resampling run with the lock released, so two threads may decode the same key
    // at once; the remove_if below keeps a single entry for it.
    quenatix::TextureInput input(command_queue, TextureDesc::rgba32float);
    const Error error = input.load_image(png);
    if (error) {
        log_error(true, " **** Gate patch cache error: image buffer is not VALID. message = %s", error.message().c_str());
        return nullptr;
    }
    std::shared_ptr<TextureHolder> texture = input.get_texture();
    {
        std::lock_guard<std::mutex> guard(impl_->lock);
        ++impl_->decodes;
    }
    if (texture->get_width() != size.width || texture->get_height() != size.height) {
        TextureDesc desc = texture->get_desc();
        desc.width = size.width;
        desc.height = size.height;
        const auto resized = TextureHolder::Make(command_queue, desc);
        ResampleKernel(command_queue, texture, resized, QNTX_Bilinear).process();
        texture = resized;
    }

    std::lock_guard<std::mutex> guard(impl_->lock);
    auto& entries = impl_->entries;
    entries.remove_if([&](const Impl::Entry& e) { return e.key == key; });
    entries.push_front({key, texture});
    while (entries.size() > 1 && (entries.size() > max_entries || impl_->bytes() > max_bytes)) entries.pop_back();
    return texture;
}

void decoded_images::clear() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->entries.clear();
}

std::size_t decoded_images::size() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->entries.size();
}

std::uint64_t decoded_images::decode_count() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->decodes;
}

decoded_images& get_decoded_images() {
    static decoded_images images;
    return images;
}

} // namespace quenatix::impl

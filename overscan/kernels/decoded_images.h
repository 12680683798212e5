#pragma once
// Gate and perforation images decoded to float textures and resized for a picture, kept across the
// gate cache's resets: decoding a full-size gate image takes about a second, and a slider change
// resets the gate cache without changing the images it needs. Bounded; the least recently used
// entry goes first. Entries are never written after they are stored: users copy before blurring.
#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/texture.h"
#include "overscan/gate_images.h"

namespace quenatix::impl {

struct ImageSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Width and height from a PNG's header, without decoding; nothing for bytes that are not a PNG.
std::optional<ImageSize> png_size(const EncodedImage& png);

class decoded_images {
public:
    static constexpr std::size_t max_entries = 12;
    static constexpr std::uint64_t max_bytes = 1ull << 30;

    // The image decoded on q and resampled (bilinear) to `size`, or at its decoded size when that is
    // `size`. Null when the bytes do not decode (logged).
    std::shared_ptr<TextureHolder> get(const void* command_queue, const EncodedImage& png, ImageSize size);

    void clear();
    std::size_t size() const;
    // Images decoded since the process started (diagnostics and tests).
    std::uint64_t decode_count() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_ = make_impl();
    static std::shared_ptr<Impl> make_impl();
};

decoded_images& get_decoded_images();

} // namespace quenatix::impl

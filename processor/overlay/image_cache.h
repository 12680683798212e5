#pragma once
// Built-in pictures laid over the frame (the false-colour legend), decoded into GPU textures on first
// use and kept for the life of the process: one per cache, command queue (with its context), size
// class and colour-space type.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "gpu/stream_space.h"
#include "gpu/texture.h"

namespace quenatix::overlay {

// The size class of a frame: 2 above 4096 texels wide, 1 above 1024, else 0.
int image_size_index(const std::shared_ptr<TextureHolder>& texture);
int image_size_index(std::uint64_t width);

struct BuiltinImage {
    int size_class = 0;
    std::string name;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
using ImageList = std::vector<BuiltinImage>;

class image_cache {
public:
    explicit image_cache(int number);
    image_cache(const image_cache&) = delete;
    image_cache& operator=(const image_cache&) = delete;

    virtual const ImageList& image_list() const = 0;
    // Size class 0, default colour space.
    virtual void get(std::shared_ptr<TextureHolder>& texture, const void* command_queue);
    virtual void get(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class);
    // The first list entry of the size class, decoded on this queue; empty when there is none or it
    // cannot be decoded (logged; the next call tries again).
    virtual void get(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class,
                     const StreamSpace& space);

    // Decodes PNG bytes into a float texture, or returns the one made before for the same key. No
    // bytes: an empty texture, the map untouched.
    void make_texture(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class,
                      const std::uint8_t* data, std::size_t size, const StreamSpace& space);

    int get_number() const { return number_; }
    // Diagnostics: how many textures the cache holds.
    std::size_t size() const;

protected:
    ~image_cache();

private:
    // cache number, queue, the queue's context, size class, colour-space type: a freed queue whose
    // address comes back in another context cannot find the old texture.
    using Key = std::tuple<int, const void*, const void*, int, std::int32_t>;

    int number_;
    mutable std::mutex lock_;
    std::map<Key, std::shared_ptr<TextureHolder>> textures_;
};

// The false-colour legend: the grey gradient bar and its numbered scale.
class false_color_gradient_image : public image_cache {
public:
    false_color_gradient_image() : image_cache(3) {}
    const ImageList& image_list() const override;
    using image_cache::get;
};

class false_color_scale_image : public image_cache {
public:
    false_color_scale_image() : image_cache(2) {}
    const ImageList& image_list() const override;
    using image_cache::get;
};

// The process-wide caches, made on first use.
false_color_gradient_image& gradient_images();
false_color_scale_image& scale_images();

} // namespace quenatix::overlay

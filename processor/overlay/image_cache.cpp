/*
 * Decodes the PNG bytes linked into the binary into float textures. Each texture is kept in a map
 * keyed by cache number, queue, the queue's context, size class and colour-space type. The get
 * overloads fill in the defaults, pick the first list entry of the size class and hand its bytes
 * to make_texture, which looks up or decodes under the cache's mutex. The two legend caches reuse
 * one byte range for all three size classes and live in heap objects that are never deleted.
 */
#include "processor/overlay/image_cache.h"

#include <CL/cl.h>

#include <exception>

#include "gpu/base/log.h"
#include "gpu/texture_input.h"

// These mark the start and end of the linked image bytes; their difference is the image size.
extern "C" const unsigned char quenatix_falsecolor_gradient_begin[];
extern "C" const unsigned char quenatix_falsecolor_gradient_end[];
extern "C" const unsigned char quenatix_falsecolor_scale_begin[];
extern "C" const unsigned char quenatix_falsecolor_scale_end[];

namespace quenatix::overlay {

// For example, widths of 1920 and 4096 give 1, 4097 gives 2, and 1024 gives 0.
int image_size_index(std::uint64_t width) { return width > 4096 ? 2 : width > 1024 ? 1 : 0; }

int image_size_index(const std::shared_ptr<TextureHolder>& texture) {
    return texture ? image_size_index(texture->get_width()) : 0;
}

image_cache::image_cache(int number) : number_(number) {}

image_cache::~image_cache() = default;

std::size_t image_cache::size() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return textures_.size();
}

void image_cache::get(std::shared_ptr<TextureHolder>& texture, const void* command_queue) {
    get(texture, command_queue, 0);
}

void image_cache::get(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class) {
    get(texture, command_queue, size_class, StreamSpace());
}

void image_cache::get(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class,
                      const StreamSpace& space) {
    // Only the first entry with a matching size class is used. When there is none, the texture is
    // reset.
    for (const BuiltinImage& image : image_list())
        if (image.size_class == size_class) {
            make_texture(texture, command_queue, size_class, image.data, image.size, space);
            return;
        }
    texture.reset();
}

namespace {
const void* context_of(const void* command_queue) {
    // A queue whose context cannot be read gets a null context in the key.
    cl_context context = nullptr;
    auto queue = static_cast<cl_command_queue>(const_cast<void*>(command_queue));
    if (clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr) != CL_SUCCESS)
        return nullptr;
    return context;
}
} // namespace

void image_cache::make_texture(std::shared_ptr<TextureHolder>& texture, const void* command_queue, int size_class,
                               const std::uint8_t* data, std::size_t size, const StreamSpace& space) {
    // The texture is cleared first, so every early return leaves it empty.
    texture.reset();
    if (!data || size == 0) return;
    // The lock is held across the decode, so two callers with the same key decode only once. It
    // also serialises decodes for different keys of the same cache.
    const std::lock_guard<std::mutex> hold(lock_);
    const Key key{number_, command_queue, context_of(command_queue), size_class, static_cast<std::int32_t>(space.type)};
    if (const auto found = textures_.find(key); found != textures_.end()) {
        texture = found->second;
        return;
    }
    // The id only labels the log lines; for example, cache 3 with size class 1 gives 3001.
    const int id = static_cast<int>(number_ * 1000 + size_class);
    try {
        TextureInput input(command_queue, TextureDesc::rgba32float);
        const Error error = input.load_image(data, size);
        if (error) {
            log_error(true, " **** overlay cache error: %i: image buffer is not VALID. message = %s", id,
                      error.message().c_str());
            // A failed decode stores nothing in the map, so the next call tries again.
            return;
        }
        texture = input.get_texture();
        textures_[key] = texture;
    } catch (const std::exception& e) {
        log_error(true, " **** overlay cache error: %i: image buffer is not VALID. message = %s", id, e.what());
        texture.reset();
    }
}

namespace {
ImageList three_sizes(const char* stem, const unsigned char* begin, const unsigned char* end) {
    const std::size_t size = static_cast<std::size_t>(end - begin);
    ImageList list;
    const char* sizes[] = {"1k", "4k", "8k"};
    // Every size class points at the same bytes; only the names differ.
    for (int k = 0; k < 3; ++k) list.push_back({k, std::string(stem) + sizes[k], begin, size});
    return list;
}
} // namespace

const ImageList& false_color_gradient_image::image_list() const {
    static const ImageList list =
        three_sizes("falsecolor_gradient_", quenatix_falsecolor_gradient_begin, quenatix_falsecolor_gradient_end);
    return list;
}

const ImageList& false_color_scale_image::image_list() const {
    static const ImageList list =
        three_sizes("falsecolor_scale_", quenatix_falsecolor_scale_begin, quenatix_falsecolor_scale_end);
    return list;
}

// Never destroyed: releasing their textures at exit could come after the OpenCL runtime has gone.
false_color_gradient_image& gradient_images() {
    static auto* cache = new false_color_gradient_image;
    return *cache;
}

false_color_scale_image& scale_images() {
    static auto* cache = new false_color_scale_image;
    return *cache;
}

} // namespace quenatix::overlay

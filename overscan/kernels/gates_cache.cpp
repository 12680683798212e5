/*
 * Picks gate and perforation images at random per frame and caches the finished textures: a gate
 * image is resized, optionally flipped and defocused, then cut into four crops; a perforation
 * image is resized and blurred. set_bundle and set_overscan rebuild the draws and empty both
 * caches; the getters take a snapshot of the settings under the lock and do the GPU work outside
 * it. Every cache shares one random engine behind its own mutex, and resized images come from the
 * process-wide decoded_images store, which outlives resets.
 */
#include "overscan/kernels/gates_cache.h"

#include <cmath>
#include <stdexcept>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/command.h"
#include "gpu/fast_blur.h"
#include "gpu/opencl/context.h"
#include "overscan/kernels/decoded_images.h"

namespace quenatix::impl {

namespace {

std::mt19937_64& gate_random_engine() {
    // Seeded from the system's random device, so runs differ unless seed_random_engine sets a
    // fixed seed.
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}
// Every draw of every cache goes through the engine under this lock.
std::mutex& engine_lock() {
    static std::mutex lock;
    return lock;
}

// Only the shared engine is guarded here; callers already hold lock_, which guards the
// distribution's own state.
std::int32_t draw(std::uniform_int_distribution<std::int32_t>& distribution) {
    std::lock_guard<std::mutex> guard(engine_lock());
    return distribution(gate_random_engine());
}

const GateImageList* strip_list(const OverscanBundleDefinition& bundle, std::int32_t mode) {
    // Mode 0 uses the first perforation list and every other mode uses the second; a bundle with
    // too few lists gives null, which list_size counts as 0.
    const std::size_t element = mode == 0 ? 0 : 1;
    if (bundle.perforations.size() <= element) return nullptr;
    return bundle.perforations[element].images;
}

std::int32_t list_size(const GateImageList* list) { return list ? static_cast<std::int32_t>(list->size()) : 0; }

// Two bundles count as the same format when the FNV-1a hashes of their ids match.
std::uint64_t format_hash(const OverscanBundleDefinition& bundle) { return fnv1a(bundle.id); }

void log_exception(const std::exception& error) { log_error(true, "GateCache exception: %s", error.what()); }

} // namespace

void gates_cache::seed_random_engine(std::uint64_t seed) {
    std::lock_guard<std::mutex> guard(engine_lock());
    gate_random_engine().seed(seed);
}

void gates_cache::set_bundle(const std::shared_ptr<const OverscanBundleDefinition>& bundle) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A bundle with the same format id keeps the caches and draws, even when it is a different
    // object.
    if (bundle_ && bundle && format_hash(*bundle_) == format_hash(*bundle)) return;
    bundle_ = bundle;
    reset();
}

void gates_cache::set_overscan(const states::Overscan& overscan) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (overscan_ == overscan) return;
    overscan_ = overscan;
    reset();
}

// reset() expects lock_ to be held, and this takes it for outside callers; the mutex is recursive,
// so calling this while already holding it does not deadlock.
void gates_cache::reset_locked() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    reset();
}

// Runs with lock_ held. Clearing the index history makes the next gate draw count as the first
// one, which a static gate then keeps.
void gates_cache::reset() {
    ++resets_;
    last_gate_index_ = -1;
    last_strip_index_ = 0;
    gate_entries_.clear();
    strip_entries_.clear();
    if (!bundle_) return;
    try {
        // get_gate throws runtime_error for an unknown shape id; the error is logged and the strip
        // draw is left as it was.
        const GateLayerDefinition& shape = bundle_->get_gate(overscan_.gate_shape_id);
        const std::int32_t shapes = list_size(shape.images);
        if (shapes > 0) gate_draw_ = std::make_shared<std::uniform_int_distribution<std::int32_t>>(0, shapes - 1);
    } catch (const std::runtime_error& error) {
        log_exception(error);
        return;
    }
    const std::int32_t mode = overscan_.perforation_mode;
    // Strips off still draws the (transparent) positive strips: without a draw the frame would vanish.
    if (mode == 0 || mode == 1 || !strip_draw_) {
        const std::int32_t strips = list_size(strip_list(*bundle_, mode));
        if (strips > 0) strip_draw_ = std::make_shared<std::uniform_int_distribution<std::int32_t>>(0, strips - 1);
    }
}

gates_cache::Settings gates_cache::snapshot() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return {bundle_, overscan_};
}

std::shared_ptr<OverscanSplit> gates_cache::get_gate(const void* command_queue, const TextureDesc& picture, bool strip) {
    std::int32_t index = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!gate_draw_) return nullptr;
        // A draw that repeats the previous gate steps to the next one: with 3 shapes and last
        // index 2, a draw of 2 becomes (2 + 1) % 3 = 0.
        std::int32_t a = draw(*gate_draw_);
        if (a == last_gate_index_) {
            try {
                const std::int32_t shapes = list_size(bundle_->get_gate(overscan_.gate_shape_id).images);
                if (shapes > 0) a = (last_gate_index_ + 1) % shapes;
            } catch (const std::runtime_error& error) {
                log_exception(error);
            }
        }
        // A static gate keeps the first index chosen after a reset; otherwise each call takes the
        // new draw.
        if (!overscan_.static_gate || last_gate_index_ < 0) last_gate_index_ = a;
        index = last_gate_index_;
    }
    // The texture is built outside the lock; get_gate_texture takes its own snapshot of the
    // settings.
    return get_gate_texture(command_queue, picture, strip, index);
}

std::shared_ptr<PerfSplit> gates_cache::get_perforation(const void* command_queue, const TextureDesc& gate_part,
                                                        bool strip) {
    std::int32_t index = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!strip_draw_) return nullptr;
        std::int32_t a = draw(*strip_draw_);
        const std::int32_t mode = overscan_.perforation_mode;
        // Repeats are stepped over only in modes 0 and 1; in other modes the same strip may be
        // drawn twice in a row.
        if (a == last_strip_index_ && bundle_ && (mode == 0 || mode == 1)) {
            const std::int32_t strips = list_size(strip_list(*bundle_, mode));
            if (strips > 0) a = (last_strip_index_ + 1) % strips;
        }
        last_strip_index_ = a;
        index = a;
    }
    return get_perforation_texture(command_queue, gate_part, strip, index);
}

gates_cache::Key gates_cache::gate_key(const void* command_queue, const Settings& settings, const TextureDesc& picture,
                                       bool strip, std::int32_t index, const EncodedImage& image) {
    // Gate keys carry -1 as the list and perforation keys 0 or 1, so the two kinds never collide;
    // the image is identified by its address.
    return Key{command_queue, opencl::Context(command_queue).get_context(), strip, index, format_hash(*settings.bundle),
               picture.width, picture.height, &image, -1};
}

gates_cache::Key gates_cache::perforation_key(const void* command_queue, const Settings& settings,
                                              const TextureDesc& gate_part, bool strip, std::int32_t index,
                                              const EncodedImage& image) {
    const std::int32_t list = settings.overscan.perforation_mode == 0 ? 0 : 1;
    return Key{command_queue, opencl::Context(command_queue).get_context(), strip, index, format_hash(*settings.bundle),
               gate_part.width, gate_part.height, &image, list};
}

std::shared_ptr<TextureHolder> gates_cache::resize(const void* command_queue, const Settings& settings,
                                                   const EncodedImage& image, const TextureDesc& picture, bool strip) {
    ImageSize target{0, 0};
    if (const auto decoded = png_size(image)) {
        target = *decoded;
        // A gate image already as tall as the picture is used at its own size; otherwise the
        // bundle computes the size from the frame and the image's own dimensions.
        if (decoded->height != picture.height) {
            TextureDesc reference;
            reference.width = decoded->width;
            reference.height = decoded->height;
            const TextureDesc size = settings.bundle->texture_size(settings.overscan, FrameSize(picture), reference, strip);
            target = {size.width, size.height};
        }
        // A larger gate cannot be made, and a smaller one would frame the picture wrongly.
        const CommandEncoder::Size limit = quenatix::Command(command_queue).get_max_texture_size(TextureDesc::i2d);
        // Both sizes must fit the device, since decoding makes a texture at the decoded size
        // before it is resampled to the target.
        const std::uint64_t widest = std::max(target.width, decoded->width);
        const std::uint64_t tallest = std::max(target.height, decoded->height);
        if (widest > limit.width || tallest > limit.height || target.width == 0 || target.height == 0) {
            log_error(true,
                      "GateCache: a %llux%llu gate image for a %llux%llu picture exceeds the device's largest image "
                      "(%llux%llu); the frame is drawn without overscan",
                      static_cast<unsigned long long>(widest), static_cast<unsigned long long>(tallest),
                      static_cast<unsigned long long>(picture.width), static_cast<unsigned long long>(picture.height),
                      static_cast<unsigned long long>(limit.width), static_cast<unsigned long long>(limit.height));
            return nullptr;
        }
    }
    // The width is still zero here only when png_size read no header; every other zero case
    // returned above.
    if (target.width == 0) {
        // Not a PNG header we can read: let the decoder say what is wrong with it.
        log_error(true, " **** Gate patch cache error: image buffer is not VALID. message = %s",
                  "no PNG header");
        return nullptr;
    }
    return get_decoded_images().get(command_queue, image, target);
}

std::shared_ptr<OverscanSplit> gates_cache::get_gate_texture(const void* command_queue, const TextureDesc& picture,
                                                             bool strip, std::int32_t index) {
    try {
        const Settings settings = snapshot();
        if (!settings.bundle) return nullptr;
        const GateLayerDefinition& shape = settings.bundle->get_gate(settings.overscan.gate_shape_id);
        // The index was drawn under an earlier lock, so the settings may have changed since; an
        // index out of range for the current list gives nothing to draw.
        if (index < 0 || index >= list_size(shape.images)) return nullptr;
        const EncodedImage& image = (*shape.images)[static_cast<std::size_t>(index)];
        if (image.empty()) return nullptr;

        const Key key = gate_key(command_queue, settings, picture, strip, index, image);
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            // On a miss the texture is built outside the lock, so two threads missing together
            // both build it and the later store wins.
            const auto found = gate_entries_.find(key);
            if (found != gate_entries_.end()) return found->second;
        }

        std::shared_ptr<TextureHolder> t = resize(command_queue, settings, image, picture, strip);
        if (!t) return nullptr;
        // The resized image is shared with later frames: every step below writes a new texture.
        if (settings.overscan.flip) t = TextureHolder::Flip(t, FlipMode::horizontal);
        if (settings.overscan.gate_defocus.value > 0.0f) {
            const float reference = static_cast<float>(shape.state.reference_width);
            // s is how far the texture falls short of the reference width on its tighter side:
            // reference 4096 and a 2048 x 1536 texture give s = max(2, 2.67) = 2.67, and the
            // mapped radius is divided by it.
            const float s = std::max(reference / static_cast<float>(t->get_width()),
                                     reference / static_cast<float>(t->get_height()));
            const float radius = states::map_ranged_value(settings.overscan.gate_defocus) / s;
            const auto blurred = TextureHolder::Make(command_queue, t->get_desc());
            FastBlur(command_queue, t, blurred, radius, fast_blur_quadratic).process();
            t = blurred;
        }

        const float width = static_cast<float>(t->get_width());
        // c is three quarters of the width rounded down to whole pixels, and d is the rest: width
        // 1000 gives 0.75 and 0.25, width 1001 gives 750/1001.
        const float c = std::floor(0.75f * width) / width;
        const float d = 1.0f - c;
        auto split = std::make_shared<OverscanSplit>();
        split->desc = t->get_desc();
        split->left = TextureHolder::Crop(t, 0.0f, c, 0.0f, 0.0f);
        split->right = TextureHolder::Crop(t, c, 0.0f, 0.0f, 0.0f);
        split->top = TextureHolder::Crop(t, d, d, 0.0f, 0.75f);
        split->bottom = TextureHolder::Crop(t, d, d, 0.75f, 0.0f);

        std::lock_guard<std::recursive_mutex> guard(lock_);
        // operator[] replaces any entry that another thread stored for the same key in the
        // meantime.
        gate_entries_[key] = split;
        return split;
    } catch (const std::runtime_error& error) {
        log_exception(error);
        return nullptr;
    }
}

std::shared_ptr<PerfSplit> gates_cache::get_perforation_texture(const void* command_queue,
                                                                const TextureDesc& gate_part, bool strip,
                                                                std::int32_t index) {
    const Settings settings = snapshot();
    if (!settings.bundle) return nullptr;
    const GateImageList* list = strip_list(*settings.bundle, settings.overscan.perforation_mode);
    // As for gates, settings may have changed since the index was drawn; an index out of range for
    // the current list gives nothing to draw.
    if (index < 0 || index >= list_size(list)) return nullptr;
    const EncodedImage& image = (*list)[static_cast<std::size_t>(index)];
    if (image.empty()) return nullptr;

    const Key key = perforation_key(command_queue, settings, gate_part, strip, index, image);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        const auto found = strip_entries_.find(key);
        if (found != strip_entries_.end()) return found->second;
    }

    const std::shared_ptr<TextureHolder> resized = resize(command_queue, settings, image, gate_part, strip);
    if (!resized) return nullptr;
    auto entry = std::make_shared<PerfSplit>();
    entry->texture = TextureHolder::Make(command_queue, resized->get_desc());
    // A fixed Gaussian blur of radius 1.3 writes into a new texture, leaving the shared resized
    // image unchanged.
    FastBlur(command_queue, resized, entry->texture, 1.3f, fast_blur_gaussian).process();

    std::lock_guard<std::recursive_mutex> guard(lock_);
    strip_entries_[key] = entry;
    return entry;
}

std::size_t gates_cache::gate_entry_count() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return gate_entries_.size();
}

std::size_t gates_cache::strip_entry_count() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return strip_entries_.size();
}

std::uint64_t gates_cache::reset_count() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return resets_;
}

std::int32_t gates_cache::get_last_gate_index() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return last_gate_index_;
}

std::int32_t gates_cache::get_last_strip_index() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return last_strip_index_;
}

std::shared_ptr<gates_cache> get_gates_cache() {
    // One cache for the whole process, built on the first call and shared by every caller through
    // the pointer.
    static const std::shared_ptr<gates_cache> cache = std::make_shared<gates_cache>();
    return cache;
}

} // namespace quenatix::impl

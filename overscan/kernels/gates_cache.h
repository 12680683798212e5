#pragma once
// The process-wide cache of gate and perforation textures for the overscan frame: a gate image
// resized for the picture, mirrored, defocused and split into its four edge parts; a perforation
// strip resized to the gate's height and softened. It also chooses the images: a changing gate never
// shows the same image twice in a row, a static gate keeps one until the cache resets. It holds the
// film format and settings of the assembly that touched it last and resets when another brings
// different ones.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <tuple>

#include "gpu/texture.h"
#include "overscan/gate_table.h"
#include "state/overscan.h"

namespace quenatix {

struct OverscanSplit {
    TextureDesc desc;  // the whole processed gate image
    std::shared_ptr<TextureHolder> left, right, top, bottom;
};

struct PerfSplit {
    std::shared_ptr<TextureHolder> texture;
};

namespace impl {

class gates_cache {
public:
    // An entry's identity: queue and its context, strip flag, image index, format id hash, picture width
    // and height, the image itself and (for strips) the perforation list. Whole tuples, so no two inputs
    // share one; the context, so that a queue freed by the host and made again at the same address for
    // another context never meets the old textures.
    using Key = std::tuple<const void*, const void*, bool, std::int32_t, std::uint64_t, std::uint64_t,
                           std::uint64_t, const EncodedImage*, std::int32_t>;

    // A format with another id replaces the stored one and resets the cache.
    void set_bundle(const std::shared_ptr<const OverscanBundleDefinition>& bundle);
    // Settings that differ by the record's equality replace the stored ones and reset the cache.
    void set_overscan(const states::Overscan& overscan);
    void reset_locked();

    std::shared_ptr<OverscanSplit> get_gate(const void* command_queue, const TextureDesc& picture, bool strip = false);
    std::shared_ptr<PerfSplit> get_perforation(const void* command_queue, const TextureDesc& gate_part,
                                               bool strip = true);

    // Tests: a reproducible sequence of draws from here on.
    static void seed_random_engine(std::uint64_t seed);

    // Diagnostics and tests.
    std::size_t gate_entry_count() const;
    std::size_t strip_entry_count() const;
    std::uint64_t reset_count() const;
    std::int32_t get_last_gate_index() const;
    std::int32_t get_last_strip_index() const;

private:
    struct Settings {
        std::shared_ptr<const OverscanBundleDefinition> bundle;
        states::Overscan overscan;
    };
    Settings snapshot() const;

    void reset();
    std::shared_ptr<OverscanSplit> get_gate_texture(const void* command_queue, const TextureDesc& picture, bool strip,
                                                    std::int32_t index);
    std::shared_ptr<PerfSplit> get_perforation_texture(const void* command_queue, const TextureDesc& gate_part,
                                                       bool strip, std::int32_t index);
    static Key gate_key(const void* command_queue, const Settings& settings, const TextureDesc& picture, bool strip,
                        std::int32_t index, const EncodedImage& image);
    static Key perforation_key(const void* command_queue, const Settings& settings, const TextureDesc& gate_part,
                               bool strip, std::int32_t index, const EncodedImage& image);
    // The decoded image at the size the picture asks for; null when it does not decode or would not
    // fit on the device (both logged).
    static std::shared_ptr<TextureHolder> resize(const void* command_queue, const Settings& settings,
                                                 const EncodedImage& image, const TextureDesc& picture, bool strip);

    std::shared_ptr<const OverscanBundleDefinition> bundle_;
    states::Overscan overscan_;
    std::map<Key, std::shared_ptr<OverscanSplit>> gate_entries_;
    std::map<Key, std::shared_ptr<PerfSplit>> strip_entries_;
    mutable std::recursive_mutex lock_;
    std::shared_ptr<std::uniform_int_distribution<std::int32_t>> gate_draw_;
    std::shared_ptr<std::uniform_int_distribution<std::int32_t>> strip_draw_;
    std::int32_t last_gate_index_ = -1;
    std::int32_t last_strip_index_ = 0;
    std::uint64_t resets_ = 0;
};

std::shared_ptr<gates_cache> get_gates_cache();

} // namespace impl
} // namespace quenatix

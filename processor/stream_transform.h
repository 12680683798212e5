#pragma once
// The kernel that converts a picture between a stream colour space and the working space, and the
// process-wide cache of the cube LUT textures it binds (one per queue, space and direction).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gpu/clut.h"
#include "gpu/kernel.h"
#include "gpu/kernel_enums.h"
#include "gpu/stream_space.h"

namespace quenatix {

class StreamLutCache {
public:
    // The LUT of `space` for `direction` on this queue, made on first use; empty when it cannot be
    // made (nothing is stored then, so the next call tries again).
    std::shared_ptr<CLut> get(const void* command_queue, const StreamSpace& space, std::int32_t direction);
    std::size_t size() const;

private:
    // The queue address alone could name a dead queue's textures once a new queue reuses the address;
    // a cached texture keeps its context alive, so the context address stays unique.
    struct Key {
        const void* context;
        std::uint64_t key;
        bool operator==(const Key& other) const { return context == other.context && key == other.key; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    mutable std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<CLut>, KeyHash> luts_;
};

StreamLutCache& get_stream_lut_cache();

// The 64-bit key of (queue, space, direction); see the cache.
std::uint64_t stream_lut_key(const void* command_queue, const StreamSpace& space, std::int32_t direction);

// The LUT a transform applies: the inverse table going into the working space, the forward one
// coming out; null when that side has none (the transform then binds an identity and skips it).
const QNTX_LutParameters* stream_lut_choice(const StreamSpace& space, std::int32_t direction);

class StreamTransform : public Kernel {
public:
    StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, const StreamSpace& space,
                    QNTX_TransformDirection direction, float impact = 1.0f, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~StreamTransform() override;

    // Binds the LUT texture and the space's curves; throws when the LUT texture cannot be made.
    void setup(CommandEncoder& encoder) override;
    // A space without curves or LUT at full impact hands the picture on as it is (a copy, or nothing
    // in place).
    void process() override;

    const StreamSpace& get_space() const { return space_; }
    QNTX_TransformDirection get_direction() const { return direction_; }
    float get_impact() const { return impact_; }
    // Whether the kernel applies the space's LUT.
    bool lut_enabled() const { return stream_lut_choice(space_, direction_) != nullptr; }

private:
    StreamSpace space_;
    QNTX_TransformDirection direction_;
    float impact_;
};

} // namespace quenatix

/*
 * Makes, caches and binds the cube LUT textures of stream colour space transforms, and runs the
 * transform kernel. StreamTransform::setup asks the process-wide StreamLutCache for the table of
 * its space and direction. The cache looks it up by the queue's OpenCL context plus
 * stream_lut_key. On a miss it uploads either the table stream_lut_choice picks or a two-entry
 * identity cube. process runs a plain pass kernel instead when the space has no curves, no table
 * and full impact.
 */
#include "processor/stream_transform.h"

#include <CL/cl.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/kernel_arguments.h"

namespace quenatix {

namespace {

// Feeds the value to fnv1a lowest byte first, so the hash is the same on any host byte order.
std::uint64_t hash_u64(std::uint64_t v) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    return fnv1a(bytes, sizeof bytes);
}

// base x 100 truncated towards zero; a base outside the integer range (or NaN) counts as 0 rather
// than being converted with undefined behaviour.
std::uint64_t scaled_base(float base) {
    const float scaled = base * 100.0f;
    // 9.0e18 stays below the int64 limit of about 9.22e18, and a NaN fails the comparison.
    // Example: a base of 2.205 gives 220.49… and keys as 220, the same as 2.2.
    if (!(std::fabs(scaled) < 9.0e18f)) return 0;
    // Going through int64 keeps negative bases defined: -1.5 gives -150, which then wraps to 2^64
    // - 150.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
}

// The context, not the queue, is the first half of each cache key.
const void* queue_context(const void* command_queue) {
    cl_context context = nullptr;
    const cl_int status = clGetCommandQueueInfo(static_cast<cl_command_queue>(const_cast<void*>(command_queue)),
                                                CL_QUEUE_CONTEXT, sizeof context, &context, nullptr);
    if (status != CL_SUCCESS) throw std::runtime_error("Unable to get OpenCL context");
    return context;
}

// Bound where a space has no LUT on this side; the kernel never reads it. Two entries an axis, as a
// one-entry cube would not be a 3D texture.
const std::vector<float>& identity_cube() {
    // Texels run red fastest, then green, then blue, with each channel equal to its own
    // coordinate, so a lookup returns its input: 8 RGBA texels, 32 floats.
    static const std::vector<float> cube = [] {
        std::vector<float> texels;
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r) texels.insert(texels.end(), {float(r), float(g), float(b), 1.0f});
        return texels;
    }();
    return cube;
}

} // namespace

// Sums weighted hashes of the queue address, space id, direction, flags, type and both curve
// bases; unsigned addition wraps modulo 2^64. Only these fields feed the key; the table contents
// do not.
std::uint64_t stream_lut_key(const void* command_queue, const StreamSpace& space, std::int32_t direction) {
    const QNTX_StreamSpace_Params& params = space.transform_func.cs_params;
    // Widening through int64 keeps the sign, so -1 becomes all ones before hashing.
    const auto sign_extended = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); };
    std::uint64_t key = reinterpret_cast<std::uintptr_t>(command_queue);
    key += fnv1a(space.id);
    key += 100ull * hash_u64(sign_extended(direction));
    key += 1000000ull * hash_u64(space.expandable);
    key += 100000000ull * hash_u64(params.log.enabled);
    key += 1000000000ull * hash_u64(params.gamma.enabled);
    key += 10000ull * (hash_u64(sign_extended(space.type)) + hash_u64(scaled_base(params.log.base)) +
                       hash_u64(scaled_base(params.gamma.base)));
    return key;
}

// Any direction other than QNTX_Inverse or QNTX_Forward, or a disabled table on the matching side,
// gives null.
const QNTX_LutParameters* stream_lut_choice(const StreamSpace& space, std::int32_t direction) {
    const QNTX_StreamSpace_TransformLut& lut = space.transform_lut;
    if (direction == QNTX_Inverse && lut.inverse.enabled) return &lut.inverse;
    if (direction == QNTX_Forward && lut.forward.enabled) return &lut.forward;
    return nullptr;
}

std::size_t StreamLutCache::KeyHash::operator()(const Key& k) const {
    return static_cast<std::size_t>(k.key ^ hash_u64(reinterpret_cast<std::uintptr_t>(k.context)));
}

std::shared_ptr<CLut> StreamLutCache::get(const void* command_queue, const StreamSpace& space,
                                          std::int32_t direction) {
    const QNTX_LutParameters* chosen = stream_lut_choice(space, direction);
    // The lock is held through both the lookup and the upload, so a second thread asking for the
    // same key waits and then finds the stored texture.
    std::lock_guard<std::mutex> lock(mutex_);
    const Key key{queue_context(command_queue), stream_lut_key(command_queue, space, direction)};
    if (auto found = luts_.find(key); found != luts_.end()) return found->second;

    auto lut = std::make_shared<CLutCubeInput>(command_queue);
    Error error;
    if (!chosen) {
        // With no table on this side, the identity cube still fills the kernel's texture argument.
        error = lut->load(identity_cube(), 2);
    } else if (!chosen->data || chosen->size < 2) {
        // A one-entry table would not make a cube texture, and no data is nothing to upload.
        error = Error(error_codes::bad_buffer,
                      format_error_message("Colour space %s has no usable LUT data", space.id.c_str()));
    } else {
        // The vector form checks that the data hold size^3 RGBA entries.
        error = lut->load(*chosen->data, chosen->size);
    }
    // Returning before emplace leaves the map unchanged, and setup then throws on the null result.
    if (error) {
        log_error(true, "Stream LUT of %s: %s", space.id.c_str(), error.message().c_str());
        return nullptr;
    }
    luts_.emplace(key, lut);
    return lut;
}

std::size_t StreamLutCache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return luts_.size();
}

StreamLutCache& get_stream_lut_cache() {
    static StreamLutCache cache;
    return cache;
}

StreamTransform::StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, const StreamSpace& space,
                                 QNTX_TransformDirection direction, float impact, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_stream_transform_ext", source, destination, wait_until_completed, library_path),
      space_(space),
      direction_(direction),
      impact_(impact) {}

StreamTransform::~StreamTransform() = default;

void StreamTransform::process() {
    // The exact comparison means an impact of 0.999 still runs the kernel.
    if (space_.transform_func.is_identity != 0 && !lut_enabled() && impact_ == 1.0f) {
        PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), get_library_path())
            .process();
        return;
    }
    Kernel::process();
}

// The table is fetched even when lut_enabled is false, since the kernel always takes a texture.
// The arguments must follow kernel_stream_transform_ext's parameter order: texture, gamma, log,
// both matrices, direction, LUT flag, non-identity flag, impact.
void StreamTransform::setup(CommandEncoder& encoder) {
    const std::shared_ptr<CLut> lut = get_stream_lut_cache().get(get_command_queue(), space_, direction_);
    // Running without the table would hand back a picture in the wrong colour space as if it were right.
    if (!lut || !lut->get_texture())
        throw std::runtime_error("Unable to make the LUT texture of colour space " + space_.id);
    const QNTX_StreamSpace_TransformFunc& func = space_.transform_func;
    KernelArguments(encoder, first_setup_argument)
        .add(lut->get_texture())
        .add_record(func.cs_params.gamma)
        .add_record(func.cs_params.log)
        .add(func.cs_forward_matrix, func.cs_inverse_matrix, direction_, lut_enabled(), func.is_identity == 0, impact_);
}

} // namespace quenatix

/*
 * Passes host values, buffers and textures into an OpenCL kernel's argument slots and sizes its
 * launch. Every setter funnels into clSetKernelArg and then marks the slot. Together,
 * begin_launch, the setters and check_all_arguments_set tell whether each argument of the kernel
 * was set. Launch sizes start from the kernel's work-group limit on the function's device.
 * compute_launch_size splits that limit into a 2D block and rounds the grid up to cover the given
 * extent.
 */
#include "gpu/command_encoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "gpu/function.h"
#include "gpu/math/vector.h"
#include "gpu/memory.h"
#include "gpu/stream_space.h"
#include "gpu/texture.h"

namespace quenatix {

// Splits the work-group limit m into a block whose width times height stays within m for any m of
// 1 or more. For example, m = 256 gives 16 x 16, m = 1000 gives 62 x 16, and m = 4096 gives 128 x
// 32.
ComputeSize compute_launch_size(std::uint64_t m, std::uint64_t width, std::uint64_t height, std::uint64_t depth) {
    ComputeSize size;
    if (m < 16) {
        // 16 / 256 rows would give a block height of 0: use one row of what the device allows.
        size.block = {std::max<std::uint64_t>(m, 1), 1, 1};
    } else if (m <= 256) {
        // Integer division drops the remainder: m = 100 gives 16 x 6, using 96 of the 100.
        size.block = {16, m / 16, 1};
    } else if (m <= 1024) {
        size.block = {m / 16, 16, 1};
    } else {
        size.block = {m / 32, 32, 1};
    }
    // These are ceiling divisions. A 125 x 125 texture with a 16 x 16 block needs 8 x 8 blocks, so
    // the grid is 128 x 128 x depth and threads_in_grid is 64, the block count in x and y only.
    const std::uint64_t gx = (width + size.block.width - 1) / size.block.width;
    const std::uint64_t gy = (height + size.block.height - 1) / size.block.height;
    size.grid = {gx * size.block.width, gy * size.block.height, depth};
    size.threads_in_grid = gx * gy;
    return size;
}

CommandEncoder::Size texture_size(const std::shared_ptr<TextureHolder>& texture) {
    // A null texture yields a zero extent rather than throwing.
    if (!texture) return {0, 0, 0};
    return {texture->get_width(), texture->get_height(), texture->get_depth()};
}

ComputeSize CommandEncoder::ask_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
    const Size size = texture_size(texture);
    return ask_compute_size(size.width, size.height, size.depth);
}

ComputeSize CommandEncoder::ask_compute_size(const Size& size) const {
    return ask_compute_size(size.width, size.height, size.depth);
}

// Every ask_compute_size form queries the kernel's work-group limit afresh, so each can throw as
// get_block_max_size does.
ComputeSize CommandEncoder::ask_compute_size(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const {
    return compute_launch_size(get_block_max_size(), width, height, depth);
}

void CommandEncoder::set_stream_space(const StreamSpace& space, int index) {
    // The space is first packed into its fixed record, which is then passed by value as raw bytes.
    const opencl::StreamSpaceRecord record = opencl::pack_stream_space(space);
    set_bytes(&record, sizeof record, index);
}

// Each scalar is passed with its own size: 4 bytes for float and int, 2 for short and 1 for char.
void CommandEncoder::set_float(float value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_int(std::uint32_t value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_short(std::int16_t value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_char(char value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_int(std::int32_t value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_short(std::uint16_t value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_char(signed char value, int index) { set_bytes(&value, sizeof value, index); }
void CommandEncoder::set_char(unsigned char value, int index) { set_bytes(&value, sizeof value, index); }

namespace opencl {

namespace {
// N consecutive 4-byte values; a 3-component vector is padded to 16 bytes as OpenCL's float3/int3.
template <typename T, std::size_t N>
void set_components(quenatix::CommandEncoder& encoder, const T* values, int index) {
    static_assert(sizeof(T) == 4, "4-byte components");
    constexpr std::size_t slots = N == 3 ? 4 : N;
    T packed[slots] = {};
    for (std::size_t i = 0; i < N; ++i) packed[i] = values[i];
    encoder.set_bytes(packed, sizeof packed, index);
}

template <std::size_t N>
void set_bools(quenatix::CommandEncoder& encoder, const std::uint8_t* values, int index) {
    // Each flag widens to a 32-bit 0 or 1, so a bool3 becomes 16 bytes, like an int3.
    std::uint32_t flags[N];
    for (std::size_t i = 0; i < N; ++i) flags[i] = values[i] != 0 ? 1u : 0u;
    set_components<std::uint32_t, N>(encoder, flags, index);
}
} // namespace

CommandEncoder::CommandEncoder(cl_kernel kernel, const impl::Function& function) : kernel_(kernel), function_(function) {
    // With a null kernel the count query is skipped and argument_count_ keeps whatever it held;
    // the tracking vector is sized from it either way.
    if (kernel_ && clGetKernelInfo(kernel_, CL_KERNEL_NUM_ARGS, sizeof argument_count_, &argument_count_, nullptr) !=
                       CL_SUCCESS)
        throw std::runtime_error("Unable to get CL_KERNEL_NUM_ARGS of kernel: " + name());
    set_.assign(argument_count_, false);
}

const std::string& CommandEncoder::name() const { return function_.get_name(); }

void CommandEncoder::mark(int index) {
    // Negative or too-large indices are skipped rather than written out of bounds.
    if (index >= 0 && static_cast<std::size_t>(index) < set_.size()) set_[index] = true;
}

// Afterwards every slot reads as unset until a setter succeeds on it, so check_all_arguments_set
// passes only if every slot has been set since.
void CommandEncoder::begin_launch() { std::fill(set_.begin(), set_.end(), false); }

void CommandEncoder::check_all_arguments_set() const {
    // Throws on the first unset index and names it in the message.
    for (std::size_t i = 0; i < set_.size(); ++i)
        if (!set_[i])
            throw std::runtime_error("Unable to enqueue kernel: " + name() + " argument at index: " +
                                     std::to_string(i) + " was not set");
}

std::uint64_t CommandEncoder::get_block_max_size() const {
    std::size_t size = 0;
    // The limit is specific to this kernel on this device and can be lower than the device's
    // overall work-group maximum.
    const cl_int status = clGetKernelWorkGroupInfo(kernel_, function_.get_device(), CL_KERNEL_WORK_GROUP_SIZE,
                                                   sizeof size, &size, nullptr);
    if (status != CL_SUCCESS)
        throw std::runtime_error("Unable to get CL_KERNEL_WORK_GROUP_SIZE of kernel: " + name() +
                                 ", error code: " + std::to_string(status));
    return size;
}

void CommandEncoder::set_bool_vector(const bool_vector<4>& v, int index) { set_bools<4>(*this, v.memptr(), index); }
void CommandEncoder::set_bool_vector(const bool_vector<3>& v, int index) { set_bools<3>(*this, v.memptr(), index); }
void CommandEncoder::set_bool_vector(const bool_vector<2>& v, int index) { set_bools<2>(*this, v.memptr(), index); }

void CommandEncoder::set_float_vector(const float_vector<4>& v, int index) {
    set_components<float, 4>(*this, v.memptr(), index);
}
void CommandEncoder::set_float_vector(const float_vector<3>& v, int index) {
    set_components<float, 3>(*this, v.memptr(), index);
}
void CommandEncoder::set_float_vector(const float_vector<2>& v, int index) {
    set_components<float, 2>(*this, v.memptr(), index);
}
void CommandEncoder::set_float_vector(const int_vector<4>& v, int index) {
    set_components<std::int32_t, 4>(*this, v.memptr(), index);
}
void CommandEncoder::set_float_vector(const int_vector<3>& v, int index) {
    set_components<std::int32_t, 3>(*this, v.memptr(), index);
}
void CommandEncoder::set_float_vector(const int_vector<2>& v, int index) {
    set_components<std::int32_t, 2>(*this, v.memptr(), index);
}

// Matrices go as their stored floats with no padding, in Armadillo's column-major order; a 3 x 3
// matrix is 36 bytes.
void CommandEncoder::set_float_vector(const arma::fmat44& m, int index) { set_bytes(m.memptr(), 16 * sizeof(float), index); }
void CommandEncoder::set_float_vector(const arma::fmat33& m, int index) { set_bytes(m.memptr(), 9 * sizeof(float), index); }
void CommandEncoder::set_float_vector(const arma::fmat22& m, int index) { set_bytes(m.memptr(), 4 * sizeof(float), index); }

void CommandEncoder::set_float_vector(const math::float4& v, int index) {
    // The components are copied out first so that set_components reads one contiguous array.
    const float values[4] = {v.x.ref(), v.y.ref(), v.z.ref(), v.w.ref()};
    set_components<float, 4>(*this, values, index);
}
void CommandEncoder::set_float_vector(const math::float3& v, int index) {
    const float values[3] = {v.x.ref(), v.y.ref(), v.z.ref()};
    set_components<float, 3>(*this, values, index);
}
void CommandEncoder::set_float_vector(const math::float2& v, int index) {
    const float values[2] = {v.x.ref(), v.y.ref()};
    set_components<float, 2>(*this, values, index);
}

void CommandEncoder::set_bool(bool value, int index) {
    // A bool goes as a 32-bit 0 or 1, matching the bool vectors.
    const std::uint32_t flag = value ? 1u : 0u;
    set_bytes(&flag, sizeof flag, index);
}

void CommandEncoder::set_bytes(const void* bytes, std::size_t length, int index) {
    // The checks run in order: null kernel, null bytes, then the OpenCL call. The slot is marked
    // only after that call succeeds.
    if (!kernel_) throw std::runtime_error("Unable to pass bytes to null kernel " + name());
    if (!bytes)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
    const cl_int status = clSetKernelArg(kernel_, static_cast<cl_uint>(index), length, bytes);
    if (status != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() + " bytes at index: " + std::to_string(index) +
                                 ", error code: " + std::to_string(status));
    mark(index);
}

void CommandEncoder::set_memory(const std::shared_ptr<MemoryHolder>& memory, int index) {
    if (!kernel_) throw std::runtime_error("Unable to pass memory to null kernel " + name());
    // A null holder and a holder with a null handle fail with the same message, as does a failed
    // clSetKernelArg.
    const cl_mem handle = memory ? memory->get_pointer() : nullptr;
    if (!handle || clSetKernelArg(kernel_, static_cast<cl_uint>(index), sizeof(cl_mem), &handle) != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
    mark(index);
}

void CommandEncoder::set_texture(const std::shared_ptr<TextureHolder>& texture, int index) {
    if (!kernel_) throw std::runtime_error("Unable to pass texture to null kernel " + name());
    // The cl_mem handle is taken through a const reference to the holder; a missing texture or
    // handle throws before clSetKernelArg is called.
    const cl_mem handle = texture ? static_cast<const TextureHolder&>(*texture).get_memory() : nullptr;
    if (!handle)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the memory object at index: " + std::to_string(index));
    if (clSetKernelArg(kernel_, static_cast<cl_uint>(index), sizeof(cl_mem), &handle) != CL_SUCCESS)
        throw std::runtime_error("Unable to pass to kernel " + name() +
                                 " the texture buffer at index: " + std::to_string(index));
    mark(index);
}

} // namespace opencl
} // namespace quenatix

#pragma once
// The kernel-argument encoder: the one place where host values become the bytes a kernel receives,
// and where the work-group shape of a launch is chosen.
#include <CL/cl.h>

#include <armadillo>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenatix {

class TextureHolder;
class MemoryHolder;
struct StreamSpace;
namespace math {
struct float2;
struct float3;
struct float4;
} // namespace math
namespace impl {
class Function;
}

struct ComputeSize;

class CommandEncoder {
public:
    // Work extent in pixels.
    struct Size {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        std::uint64_t depth = 0;
    };

    template <std::size_t N>
    using bool_vector = arma::Col<std::uint8_t>::fixed<N>;
    template <std::size_t N>
    using float_vector = arma::Col<float>::fixed<N>;
    template <std::size_t N>
    using int_vector = arma::Col<std::int32_t>::fixed<N>;

    virtual std::uint64_t get_block_max_size() const = 0;
    virtual ComputeSize ask_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
    virtual ComputeSize ask_compute_size(const Size& size) const;
    virtual ComputeSize ask_compute_size(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const;

    virtual void set_stream_space(const StreamSpace& space, int index);

    // Each component 1 when non-zero, else 0, as 32-bit integers; three components take 16 bytes.
    virtual void set_bool_vector(const bool_vector<4>& value, int index) = 0;
    virtual void set_bool_vector(const bool_vector<3>& value, int index) = 0;
    virtual void set_bool_vector(const bool_vector<2>& value, int index) = 0;
    // Consecutive 4-byte components; three components are followed by a zero fourth (16 bytes).
    virtual void set_float_vector(const float_vector<4>& value, int index) = 0;
    virtual void set_float_vector(const float_vector<3>& value, int index) = 0;
    virtual void set_float_vector(const float_vector<2>& value, int index) = 0;
    virtual void set_float_vector(const int_vector<4>& value, int index) = 0;
    virtual void set_float_vector(const int_vector<3>& value, int index) = 0;
    virtual void set_float_vector(const int_vector<2>& value, int index) = 0;
    // Matrices in element storage order, without padding (a 3x3 matrix is 36 bytes).
    virtual void set_float_vector(const arma::fmat44& value, int index) = 0;
    virtual void set_float_vector(const arma::fmat33& value, int index) = 0;
    virtual void set_float_vector(const arma::fmat22& value, int index) = 0;
    virtual void set_float_vector(const math::float4& value, int index) = 0;
    virtual void set_float_vector(const math::float3& value, int index) = 0;
    virtual void set_float_vector(const math::float2& value, int index) = 0;

    virtual void set_float(float value, int index);
    virtual void set_int(std::uint32_t value, int index);
    virtual void set_short(std::int16_t value, int index);
    virtual void set_char(char value, int index);
    virtual void set_int(std::int32_t value, int index);
    virtual void set_short(std::uint16_t value, int index);
    virtual void set_char(signed char value, int index);
    virtual void set_char(unsigned char value, int index);
    // A 32-bit 0 or 1: kernels take no bool arguments.
    virtual void set_bool(bool value, int index) = 0;

    virtual void set_bytes(const void* bytes, std::size_t length, int index) = 0;
    virtual void set_memory(const std::shared_ptr<MemoryHolder>& memory, int index) = 0;
    virtual void set_texture(const std::shared_ptr<TextureHolder>& texture, int index) = 0;

    virtual ~CommandEncoder() = default;
};

struct ComputeSize {
    CommandEncoder::Size grid;
    CommandEncoder::Size block;
    std::uint64_t threads_in_grid = 0;  // number of work groups
};

// The work-group rule for a kernel whose largest work group is `block_max_size` items:
// up to 256 -> 16 x (m/16); up to 1024 -> (m/16) x 16; beyond -> (m/32) x 32. A limit below 16 gets a
// one-row block of m items. The grid is rounded up to whole blocks; its depth is the image's.
ComputeSize compute_launch_size(std::uint64_t block_max_size, std::uint64_t width, std::uint64_t height,
                                std::uint64_t depth);

// The work extent of a texture; {0, 0, 0} for an empty pointer.
CommandEncoder::Size texture_size(const std::shared_ptr<TextureHolder>& texture);

namespace opencl {

// The encoder of one function's OpenCL kernel. It does not retain or release the kernel.
// Every argument set during one launch is recorded, so that a launch that leaves one unset fails
// instead of silently reusing the previous launch's value.
class CommandEncoder : public quenatix::CommandEncoder {
public:
    // Reads the kernel's argument count; throws std::runtime_error when it cannot.
    CommandEncoder(cl_kernel kernel, const impl::Function& function);

    // CL_KERNEL_WORK_GROUP_SIZE on the function's device; throws when the query fails.
    std::uint64_t get_block_max_size() const override;

    void set_bool_vector(const bool_vector<4>& value, int index) override;
    void set_bool_vector(const bool_vector<3>& value, int index) override;
    void set_bool_vector(const bool_vector<2>& value, int index) override;
    void set_float_vector(const float_vector<4>& value, int index) override;
    void set_float_vector(const float_vector<3>& value, int index) override;
    void set_float_vector(const float_vector<2>& value, int index) override;
    void set_float_vector(const int_vector<4>& value, int index) override;
    void set_float_vector(const int_vector<3>& value, int index) override;
    void set_float_vector(const int_vector<2>& value, int index) override;
    void set_float_vector(const arma::fmat44& value, int index) override;
    void set_float_vector(const arma::fmat33& value, int index) override;
    void set_float_vector(const arma::fmat22& value, int index) override;
    void set_float_vector(const math::float4& value, int index) override;
    void set_float_vector(const math::float3& value, int index) override;
    void set_float_vector(const math::float2& value, int index) override;
    void set_bool(bool value, int index) override;

    void set_bytes(const void* bytes, std::size_t length, int index) override;
    void set_memory(const std::shared_ptr<MemoryHolder>& memory, int index) override;
    void set_texture(const std::shared_ptr<TextureHolder>& texture, int index) override;

    cl_kernel get_kernel() const { return kernel_; }
    cl_uint get_argument_count() const { return argument_count_; }

    // Launch bookkeeping, called under the kernel mutex: forget which arguments were set, and throw
    // (naming the first index) when one of the kernel's arguments was not set since.
    void begin_launch();
    void check_all_arguments_set() const;

private:
    const std::string& name() const;
    void mark(int index);

    cl_kernel kernel_;
    const impl::Function& function_;
    cl_uint argument_count_ = 0;
    std::vector<bool> set_;
};

} // namespace opencl
} // namespace quenatix

#pragma once
// One-dimensional window kernels run along rows and then along columns: dilation (maximum),
// erosion (minimum) and the Lab chroma average.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

// Texels one work item of dilate and erode writes along the pass (QNTX_MORPH_RUN of the kernel text).
constexpr std::uint64_t morph_run_length = 8;

class MorphKernel : public Kernel {
public:
    // size: half width of the window (2 * size + 1 texels; a negative size counts as 0).
    // iterations: how many row-then-column passes process() runs.
    MorphKernel(const void* command_queue, const std::string& kernel_name,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                int size, std::size_t iterations, bool wait_until_completed = false,
                const std::string& library_path = std::string());
    ~MorphKernel() override;

    // Rows into a half-float work texture of the destination's size, then columns into the
    // destination; later iterations start from the destination.
    void process() override;

    int get_size() const { return size_; }
    std::size_t get_iterations() const { return iterations_; }

private:
    void run_pass(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                  int step_x, int step_y);

    int size_;
    std::size_t iterations_;

protected:
    std::uint64_t run_length_ = 1;  // texels per work item along the pass
};

class DilateKernel : public MorphKernel {
public:
    DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                 bool wait_until_completed = false, const std::string& library_path = std::string());
};

class ErodeKernel : public MorphKernel {
public:
    ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                bool wait_until_completed = false, const std::string& library_path = std::string());
};

// Averages the chroma (CIE Lab a and b) over the window, keeping each texel's L and alpha.
class SaturationAverage : public MorphKernel {
public:
    SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                      bool wait_until_completed = false, const std::string& library_path = std::string());
};

} // namespace quenatix

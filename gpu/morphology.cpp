/*
 * Runs a separable window filter as two launches per iteration: rows go into a half-float work
 * texture, then columns go into the destination. The base class holds the half width, the
 * iteration count and the texels per work item. Subclasses only choose the kernel name and, for
 * dilate and erode, a wider run per work item.
 */
#include "gpu/morphology.h"

#include <algorithm>
#include <stdexcept>

#include "gpu/kernel_arguments.h"

namespace quenatix {

// A negative size is clamped to 0, so -3 gives a one-texel window; iterations are kept as given.
MorphKernel::MorphKernel(const void* command_queue, const std::string& kernel_name,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      size_(std::max(size, 0)),
      iterations_(iterations) {}

MorphKernel::~MorphKernel() = default;

void MorphKernel::run_pass(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                           int step_x, int step_y) {
    execute([&](CommandEncoder& encoder) {
        // The step pair is (1,0) for the row pass and (0,1) for the column pass, as process()
        // calls it.
        KernelArguments(encoder).add(input, output, static_cast<std::int32_t>(size_),
                                     CommandEncoder::int_vector<2>{step_x, step_y});
        // One work item per run of texels along the pass.
        CommandEncoder::Size extent = texture_size(output);
        // Ceiling division along the pass axis only: a width of 1921 with run length 8 gives
        // (1921+7)/8 = 241 work items, the last covering one texel. With the default run length of
        // 1 the extent is unchanged.
        if (step_x) extent.width = (extent.width + run_length_ - 1) / run_length_;
        if (step_y) extent.height = (extent.height + run_length_ - 1) / run_length_;
        return extent;
    });
}

void MorphKernel::process() {
    const auto& source = get_source();
    const auto& destination = get_destination();
    if (!source || !destination) throw std::runtime_error("Morphology kernel " + get_name() + " needs a source and a destination");
    // Zero iterations leaves the destination untouched, after the texture check but before any
    // allocation.
    if (iterations_ == 0) return;

    TextureDesc desc = destination->get_desc();
    desc.pixel_format = TextureDesc::rgba16float;
    // The work texture is allocated once and reused by every iteration; only kernels touch it, so
    // the host gets no access.
    desc.mem_flags = MemFlags::host_no_access;
    const auto work = TextureHolder::Make(get_command_queue(), desc);

    std::shared_ptr<TextureHolder> input = source;
    for (std::size_t i = 0; i < iterations_; ++i) {
        run_pass(input, work, 1, 0);
        run_pass(work, destination, 0, 1);
        // From the second iteration on, the row pass reads what the previous column pass wrote, so
        // the source is read only once.
        input = destination;
    }
}

DilateKernel::DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                           bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, "kernel_dilate", source, destination, size, iterations, wait_until_completed,
                  library_path) {
    // Dilate and erode widen each work item to morph_run_length texels; SaturationAverage keeps
    // the default of one.
    run_length_ = morph_run_length;
}

ErodeKernel::ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, int size, std::size_t iterations,
                         bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, "kernel_erode", source, destination, size, iterations, wait_until_completed,
                  library_path) {
    run_length_ = morph_run_length;
}

SaturationAverage::SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, int size,
                                     std::size_t iterations, bool wait_until_completed,
                                     const std::string& library_path)
    : MorphKernel(command_queue, "kernel_saturation_average", source, destination, size, iterations,
                  wait_until_completed, library_path) {}

} // namespace quenatix

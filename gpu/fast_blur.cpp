#include "gpu/fast_blur.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gpu/kernel_arguments.h"
#include "gpu/resample.h"
#include "gpu/unary_kernel.h"

namespace quenatix {

namespace {
// Texels of a line that one work item of a pass writes, and the window of texels it reads them from
// (the kernel's QNTX_CONVOLVE2_RUN and QNTX_CONVOLVE2_WINDOW).
constexpr std::uint64_t line_run_length = 16;
constexpr std::uint64_t line_window = 64;

// The run length for taps: the run and the taps' reach on both sides must fit the window, else one
// texel per work item.
std::uint64_t run_length(const std::vector<float>& offsets) {
    const float widest = offsets.empty() ? 0.0f : offsets.back();
    const std::uint64_t reach = static_cast<std::uint64_t>(std::ceil(widest)) + 2;
    return line_run_length + 2 * reach + 1 <= line_window ? line_run_length : 1;
}
} // namespace

FastBlurTaps fast_blur_taps(float radius, int kind) {
    // A radius that is not a finite positive number would loop forever or ask for a negative tap count.
    if (!std::isfinite(radius) || radius < 0.0f) radius = 0.0f;

    FastBlurTaps result;
    float sigma = radius / std::sqrt(2.0f);
    while (sigma > static_cast<float>(FastBlur::max_sigma)) {
        sigma *= 0.5f;
        result.scale *= 2.0f;
    }

    std::vector<float> taps;
    if (sigma == 0.0f) {
        taps = {0.0f, 1.0f, 0.0f};
    } else {
        const int n = 4 * static_cast<int>(std::ceil(sigma)) - 1;
        if (kind == fast_blur_quadratic && n > 8) {
            quadratic_weights(static_cast<float>(n), taps);
        } else if (kind == fast_blur_quadratic) {
            gaussian_weights(taps, 4 * static_cast<int>(std::ceil(3.0f * sigma)) - 1, 2.0f * sigma);
        } else {
            gaussian_weights(taps, n, 2.0f * sigma / 3.0f);
        }
    }

    // One side of the symmetric taps, the centre halved because the kernel reads it on both sides.
    const std::size_t h = taps.size() / 2;
    std::vector<float> side(h + 1);
    side[0] = taps[h] * 0.5f;
    for (std::size_t k = 1; k <= h; ++k) side[k] = taps[h - k];

    const std::size_t samples = (h + 1) / 2;
    result.weights.resize(samples);
    result.offsets.resize(samples);
    for (std::size_t j = 0; j < samples; ++j) {
        const float weight = side[2 * j] + side[2 * j + 1];
        result.weights[j] = weight;
        result.offsets[j] = static_cast<float>(2 * j) + (weight != 0.0f ? side[2 * j + 1] / weight : 0.0f);
    }
    return result;
}

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, int kind,
                   bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_convolve2_line", source, destination, wait_until_completed, library_path),
      kind_(kind) {
    set_radius(radius);
}

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
                   const std::string& library_path)
    : FastBlur(command_queue, source, destination, radius, fast_blur_gaussian, wait_until_completed, library_path) {}

FastBlur::~FastBlur() = default;

void FastBlur::set_radius(float radius) {
    radius_.fill(radius);
    const FastBlurTaps taps = fast_blur_taps(radius, kind_);
    const std::uint64_t bytes = taps.weights.size() * sizeof(float);
    options_.weights = MemoryHolder::Make(get_command_queue(), taps.weights.data(), bytes, MemFlags::read_write);
    options_.offsets = MemoryHolder::Make(get_command_queue(), taps.offsets.data(), bytes, MemFlags::read_write);
    options_.samples = static_cast<int>(taps.weights.size());
    options_.run = run_length(taps.offsets);
    options_.scale = taps.scale;
}

void FastBlur::process() { fast_process(get_source(), get_destination(), options_); }

void FastBlur::convolve_line(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                             const Options& options, float dx, float dy) {
    execute([&](CommandEncoder& encoder) {
        KernelArguments(encoder).add(input, output, options.weights, options.offsets,
                                     static_cast<std::int32_t>(options.samples),
                                     CommandEncoder::float_vector<2>{dx, dy});
        // One work item per run of texels along the pass: the texels its taps reach are read once.
        CommandEncoder::Size extent = texture_size(output);
        std::uint64_t& along = dx != 0.0f ? extent.width : extent.height;
        along = (along + options.run - 1) / options.run;
        return extent;
    });
}

void FastBlur::fast_process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination, const Options& options) {
    if (!source || !destination) throw std::runtime_error("FastBlur needs a source and a destination texture");
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    last_work_size_ = {0, 0, 0};

    if (std::all_of(radius_.begin(), radius_.end(), [](float r) { return r == 0.0f; })) {
        PassKernel(queue, source, destination, wait, library).process();
        return;
    }

    const float scale = options.scale;
    TextureDesc desc = destination->get_desc();
    // Small pictures at large radii would otherwise reduce to nothing.
    desc.width = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(desc.width) / scale));
    desc.height = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(desc.height) / scale));
    desc.pixel_format = TextureDesc::rgba16float;
    desc.mem_flags = MemFlags::host_no_access;
    desc.label = "fast blur work";
    auto work = TextureHolder::Make(queue, desc);
    last_work_size_ = texture_size(work);

    // The line kernel addresses its input with output coordinates, so a source of another size is
    // brought to the work size first.
    std::shared_ptr<TextureHolder> input = source;
    std::shared_ptr<TextureHolder> output = destination;
    std::shared_ptr<TextureHolder> reduced;
    if (scale > 1.0f || source->get_width() != desc.width || source->get_height() != desc.height) {
        desc.label = "fast blur reduced";
        reduced = TextureHolder::Make(queue, desc);
        if (scale > 2.0f)
            ResampleKernel(queue, source, reduced, QNTX_Bilinear, wait, library).process();
        else
            PassKernel(queue, source, reduced, wait, library).process();
        input = reduced;
        if (scale > 1.0f) output = reduced;
    }

    convolve_line(input, work, options, 1.0f, 0.0f);
    convolve_line(work, output, options, 0.0f, 1.0f);

    if (scale > 1.0f) {
        if (scale >= 2.0f)
            ResampleKernel(queue, reduced, destination, QNTX_Bilinear, wait, library).process();
        else
            PassKernel(queue, reduced, destination, wait, library).process();
    }
}

} // namespace quenatix

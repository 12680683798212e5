#include "gpu/edges.h"

#include <stdexcept>

#include "gpu/fast_blur.h"
#include "gpu/kernel_arguments.h"
#include "gpu/resample.h"

namespace quenatix {

namespace {
// Texels of a row that one work item of the derivative pass writes (the kernel's QNTX_EDGES_RUN).
constexpr std::uint64_t derivative_run_length = 16;
} // namespace

EdgesDetector::EdgesDetector(const void* command_queue, const Options& options,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, "kernel_derivative_edges", source, destination, wait_until_completed, library_path),
      options_(options) {}

EdgesDetector::~EdgesDetector() = default;

void EdgesDetector::setup(CommandEncoder& encoder) {
    KernelArguments(encoder, first_setup_argument).add(options_.radius, options_.strength);
}

void EdgesDetector::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> destination = get_destination();
    if (!source || !destination) throw std::runtime_error("Edges detector needs a source and a destination");

    TextureDesc desc = source->get_desc();
    desc.pixel_format = TextureDesc::rgba16float;
    const auto work = TextureHolder::Make(get_command_queue(), desc);

    const bool wait = get_wait_completed();
    FastBlur blur(get_command_queue(), nullptr, nullptr, pre_blur_radius(options_.pre_blur), fast_blur_gaussian, wait,
                  get_library_path());
    {
        const auto blurred = make_texture(source->get_width(), source->get_height(), 1);
        blur.process_textures(source, blurred);

        // The derivative runs from the blurred copy into the work texture.
        set_source(blurred);
        set_destination(work);
        try {
            // One work item per run of texels of a row: the taps' columns are read once per run.
            execute([this](CommandEncoder& encoder) {
                CommandEncoder::Size extent = bind_default(encoder);
                extent.width = (extent.width + derivative_run_length - 1) / derivative_run_length;
                return extent;
            });
        } catch (...) {
            set_source(source);
            set_destination(destination);
            throw;
        }
        set_source(source);
        set_destination(destination);
    }

    // A zero radius would be a copy of the work texture onto itself: nothing to do.
    if (options_.post_blur != 0.0f) {
        blur.set_radius(options_.post_blur);
        blur.process_textures(work, work);
    }

    ResampleKernel resample(get_command_queue(), work, destination, 0, wait, get_library_path());
    resample.process();
}

} // namespace quenatix

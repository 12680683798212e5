/*
 * Runs chromatic-aberration reduction as a chain of GPU passes over three work textures sized by
 * working_desc. The base resample pass writes the small copy, and a log-space blur and an edge
 * detector read it. The overlay kernel then builds a mask from the edges and the blur, a dilation
 * widens it, and the small copy is chroma-averaged in place. Finally the reduction kernel reads
 * the full source, the mask and the averaged copy into the caller's destination. Work textures are
 * reused while their size matches and are dropped after each run unless a pass observer is set.
 */
#include "processor/kernels/ca_reduction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gpu/channels.h"
#include "gpu/edges.h"
#include "gpu/kernel_arguments.h"
#include "gpu/morphology.h"
#include "gpu/unary_kernel.h"
#include "state/ranged_option.h"

namespace quenatix {

namespace {

// Highlights weigh far more than shadows in the blur: each colour channel is blurred as
// 2^(12.75 v - 1) and brought back with the inverse curve.
ChannelsInput::Options highlight_curve() {
    ChannelsInput::Options options;
    options.type = QNTX_log_linear;
    options.slope = math::float4{12.75f, 12.75f, 12.75f, 0.0f};
    options.offset = math::float4{1.0f, 1.0f, 1.0f, 1.0f};
    options.transform = {1, 1, 1, 0};
    options.direction = QNTX_Forward;
    return options;
}

// Half width of the chroma-average window: ceil(details / 2) + 1.
int average_size(float details) {
    // Non-finite or negative details fall back to the smallest window; details 3 gives ceil(1.5) +
    // 1 = 3, and details 0 gives 1.
    if (!std::isfinite(details) || details < 0.0f) return 1;
    return static_cast<int>(std::ceil(details * 0.5f)) + 1;
}

std::uint64_t scaled_extent(float extent, float scale) {
    // Width 3 at scale 0.2 gives trunc(0.6) = 0, which becomes 1, so no work texture is
    // zero-sized.
    const float scaled = std::trunc(extent * scale);
    return scaled >= 1.0f ? static_cast<std::uint64_t>(scaled) : 1;
}

} // namespace

CAReductionKernel::CAReductionKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, QNTX_Bilinear, wait_until_completed, library_path),
      StateOptions(state),
      destination_(destination) {
    // Without a source the work textures stay empty until process() sizes them, so the overlay
    // kernel starts with an empty destination.
    if (source) prepare_work_textures(working_desc(source->get_desc(), options_.input.ca_reduction.basic_size));

    overlay_ = std::make_shared<Kernel>(command_queue, "kernel_ca_reduction_overlay", source, work_.path_mask,
                                        wait_until_completed, library_path);
    // The hook reads work_ and options_ at encode time, so it binds the textures and option values
    // of the current run, not those present at construction.
    overlay_->encoder_hook = [this](CommandEncoder& encoder) {
        const auto& ca = options_.input.ca_reduction;
        KernelArguments(encoder, first_setup_argument)
            .add(work_.path_mask, work_.highlight_blur, states::map_ranged_value(ca.amount),
                 states::map_ranged_value(ca.details) * 0.25f);
        return texture_size(overlay_->get_destination());
    };

    reduction_ = std::make_shared<Kernel>(command_queue, "kernel_ca_reduction", source, destination,
                                          wait_until_completed, library_path);
    reduction_->encoder_hook = [this](CommandEncoder& encoder) {
        // The reduction pass reads the widened mask and the chroma-averaged small copy beside its
        // full-size source.
        KernelArguments(encoder, first_setup_argument).add(work_.path_mask, work_.small_copy);
        return texture_size(reduction_->get_destination());
    };
}

CAReductionKernel::~CAReductionKernel() {
    // The hooks point back at this object.
    if (overlay_) overlay_->encoder_hook = nullptr;
    if (reduction_) reduction_->encoder_hook = nullptr;
}

TextureDesc CAReductionKernel::working_desc(const TextureDesc& source, float basic_size) {
    TextureDesc desc = source;
    const float height = static_cast<float>(source.height);
    // A 4000 x 3000 source with basic_size 750 gives scale 0.25 and a 1000 x 750 working size;
    // basic_size 6000 would give 2, which is held at 1.
    float scale = basic_size / height;
    // Never enlarged; an undefined working height keeps the full size.
    if (!(scale < 1.0f)) scale = 1.0f;
    // A zero or negative working height leaves the smallest picture, not a zero-sized texture.
    if (!(scale > 0.0f)) scale = 0.0f;
    desc.width = scaled_extent(static_cast<float>(source.width), scale);
    desc.height = scaled_extent(height, scale);
    return desc;
}

const std::shared_ptr<TextureHolder>& CAReductionKernel::get_destination() const { return destination_; }

// Only the caller's texture is stored here; the base's own destination is set to the small copy
// inside process().
void CAReductionKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    destination_ = destination;
}

void CAReductionKernel::prepare_work_textures(const TextureDesc& desc) {
    auto fit = [&](std::shared_ptr<TextureHolder>& texture, const char* label) {
        // Only width and height are compared, so repeated frames of one size allocate nothing.
        if (texture && texture->get_width() == desc.width && texture->get_height() == desc.height) return;
        TextureDesc d = desc;
        d.label = label;
        texture = TextureHolder::Make(get_command_queue(), d);
    };
    fit(work_.small_copy, "CA reduction small copy");
    fit(work_.path_mask, "CA reduction path mask");
    fit(work_.highlight_blur, "CA reduction highlight blur");
}

void CAReductionKernel::release_work_textures() {
    // The base and the overlay kernel hold work textures too.
    Kernel::set_destination(nullptr);
    overlay_->set_source(nullptr);
    overlay_->set_destination(nullptr);
    // With an observer set, work_ stays filled so get_work_textures() still shows the last run;
    // without one, this object's references are dropped too.
    if (observer_) return;
    work_ = WorkTextures{};
}

void CAReductionKernel::notify(Pass pass) const {
    if (observer_) observer_(pass, work_);
}

void CAReductionKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    if (!source) throw std::runtime_error("CA reduction needs a source");
    if (!destination_) throw std::runtime_error("CA reduction needs a destination");

    const auto& ca = options_.input.ca_reduction;
    const float details = states::map_ranged_value(ca.details);
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library_path = get_library_path();

    // Sized from the current source before any pass, so a source of a new size gets new work
    // textures on this run.
    prepare_work_textures(working_desc(source->get_desc(), ca.basic_size));
    try {
        // The resample pass must come first: every later pass reads the small copy it writes.
        Kernel::set_destination(work_.small_copy);
        Kernel::process();
        notify(Pass::resampled);

        {
            GaussianBlur blur(queue, work_.small_copy, work_.highlight_blur, details, highlight_curve(),
                              QNTX_ADDRESS_CLAMP, 0.001f, wait, library_path);
            blur.process();
        }
        notify(Pass::highlights_blurred);

        {
            EdgesDetector edges(queue, EdgesDetector::Options{1.0f, 2.0f, 3.0f, 4.0f}, work_.small_copy,
                                work_.path_mask, wait, library_path);
            edges.process();
        }
        notify(Pass::edges_found);

        // Set again on each run because release_work_textures() clears them.
        overlay_->set_source(work_.small_copy);
        overlay_->set_destination(work_.path_mask);
        overlay_->process();
        notify(Pass::overlay);

        {
            DilateKernel dilate(queue, work_.path_mask, work_.path_mask, 1, 1);
            dilate.process();
        }
        notify(Pass::mask_widened);

        {
            // Averaging overwrites the small copy in place, so it must follow the blur, edge and
            // overlay passes that read the unaveraged copy.
            SaturationAverage average(queue, work_.small_copy, work_.small_copy, average_size(details), 1, wait,
                                      library_path);
            average.process();
        }
        notify(Pass::chroma_averaged);

        reduction_->set_source(source);
        reduction_->set_destination(destination_);
        reduction_->process();
        notify(Pass::reduced);
    } catch (...) {
        // A failing pass still releases the work textures; the same exception then goes on to the
        // caller.
        release_work_textures();
        throw;
    }
    release_work_textures();
}

} // namespace quenatix

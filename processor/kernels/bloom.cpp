/*
 * Computes the numbers of the film bloom passes and runs those passes on the GPU.
 * FilmBloomKernel::process() sizes four work textures from the source, box-averages the source
 * into the resampled texture, detects edges, runs the emitter into the emission texture, blends
 * emission and edges back into the resampled texture, blurs that into the diffusion texture, and
 * finally blends diffusion and source into the destination. The blend kernels bind members through
 * hooks that capture this, so each pass reads whatever the members hold when it runs. The work
 * textures are released at the end of each process() call and made again on the next one.
 */
#include "processor/kernels/bloom.h"

#include <cmath>

#include "gpu/fast_blur.h"
#include "gpu/kernel_arguments.h"

namespace quenatix {

namespace {
// These are the names of the GPU kernel functions looked up in the library at library_path.
const std::string kMaskBlender = "kernel_glowMaskBlender";
const std::string kBlender = "kernel_glowBlender";
// Texels per work item of the blend pass when the work textures are smaller than the frame.
constexpr std::uint64_t blend_run_length = 8;

float mapped(const states::RangedOption& option) { return states::map_ranged_value(option); }
} // namespace

// Example: with min 0 and max 1, a value of 0.2 gives 0.9 and a value at the maximum gives 0.5.
float range_inverted_half(const states::RangedValue& value) {
    const float range = value.max - value.min;
    if (range == 0.0f) return 1.0f;
    return (1.0f - (value.value - value.min) / range) * 0.5f + 0.5f;
}

namespace bloom {

WorkSize work_size(std::uint64_t width, std::uint64_t height, float basic_size, const Viewport* viewport) {
    // Example: a basic_size of 540 on a 2160-line source gives 0.25 before any viewport factor.
    float s = basic_size / static_cast<float>(height);
    if (viewport) {
        const Viewport::Pair& extent = viewport->extent;
        const Viewport::Pair& size = viewport->size;
        const Viewport::Pair& frame = viewport->second_size;
        // A second_size taller than wide selects x, otherwise y; the factor is size over
        // second_size on that axis, times extent on the same axis.
        const bool along_x = frame.y > frame.x;
        const float k = along_x ? size.x / frame.x : size.y / frame.y;
        s = s * (k * (along_x ? extent.x : extent.y));
    }
    return scaled_work_size(width, height, s);
}

FilmBloomEmitterKernel::Options emitter_options(const states::Bloom& o) {
    // Example: D = 0.5 gives radius 6, diffusion radius 18 and inverse radius edge_radius * 6.
    // inverse_mask.edge_radius is used as stored, while the other sliders pass through
    // map_ranged_value.
    const float d = mapped(o.bloom.diffusion_amount);
    FilmBloomEmitterKernel::Options options;
    options.threshold = range_inverted_half(o.bloom.thresholds);
    options.radius = d * 12.0f;
    options.brightness = mapped(o.bloom.brightness_amplify);
    options.inverse_radius = o.bloom.inverse_mask.edge_radius * d * 12.0f;
    options.falloff = mapped(o.falloff);
    return options;
}

float diffusion_radius(const states::Bloom& o) { return mapped(o.bloom.diffusion_amount) * 36.0f; }

EdgesDetector::Options edge_options(const states::Bloom& o) {
    EdgesDetector::Options options;
    // Only the details radius is mapped; edge radius, width and strength are used as stored.
    options.pre_blur = mapped(o.edges_mask.details_radius);
    options.post_blur = o.edges_mask.edge_radius;
    options.radius = o.edges_mask.edge_width;
    options.strength = o.edges_mask.edge_strength;
    return options;
}

// Example: brightness 0.4 gives 2^1 = 2, and 0 gives 1. The emitter hands its brightness kernel
// the same exponent, brightness * 2.5.
float brightness_gain(float brightness) { return std::exp2(brightness * 2.5f); }

} // namespace bloom

FilmBloomKernel::FilmBloomKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, QNTX_BoxAverage, false, std::string()),
      OverscanMask(),
      StateOptions(state),
      // A kernel given its destination at construction writes there (set_destination replaces it).
      destination_(destination) {
    // Both blend kernels are built once; process() hands them the current work textures through
    // process_textures when each pass runs.
    mask_blender_ = std::make_shared<Kernel>(command_queue, kMaskBlender, emission_, resampled_,
                                             wait_until_completed, library_path);
    blender_ = std::make_shared<Kernel>(command_queue, kBlender, diffusion_, destination, wait_until_completed,
                                        library_path);
    // The hooks read the members when the pass runs.
    mask_blender_->encoder_hook = [this](CommandEncoder& encoder) {
        // The edge texture goes to slot 2, and the destination's size is returned as the dispatch
        // size.
        encoder.set_texture(edge_, 2);
        return texture_size(mask_blender_->get_destination());
    };
    blender_->encoder_hook = [this](CommandEncoder& encoder) { return bind_blender(encoder); };
}

FilmBloomKernel::~FilmBloomKernel() = default;

CommandEncoder::Size FilmBloomKernel::bind_blender(CommandEncoder& encoder) {
    const states::Bloom& o = options_.bloom_options;
    // The arguments are bound in this order starting at first_setup_argument, with the slider
    // values mapped as they are bound.
    KernelArguments(encoder, first_setup_argument)
        .add(get_source(), emission_, o.mask_view.mode, mapped(o.lights_mask_level), mapped(o.impact),
             mapped(o.saturation), overscan_mask_);
    // One work item per run of texels of a row where the work textures are enlarged.
    CommandEncoder::Size extent = texture_size(blender_->get_destination());
    // Example: a 3840-wide destination with a narrower diffusion texture gives 480 work items per
    // row, and 3841 gives 481; at equal widths there is one work item per texel.
    if (diffusion_ && diffusion_->get_width() < extent.width)
        extent.width = (extent.width + blend_run_length - 1) / blend_run_length;
    return extent;
}

const std::shared_ptr<TextureHolder>& FilmBloomKernel::get_destination() const { return destination_; }

// This stores only the final target; the inherited Kernel destination stays the resample target
// that prepare_textures sets.
void FilmBloomKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    destination_ = destination;
}

void FilmBloomKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

const std::shared_ptr<TextureHolder>& FilmBloomKernel::get_overscan_mask() const { return overscan_mask_; }

void FilmBloomKernel::set_stage_observer(StageObserver observer) { observer_ = std::move(observer); }

TextureDesc FilmBloomKernel::get_work_size() const {
    const float basic_size = options_.bloom_options.basic_size;
    const Viewport* viewport = get_viewport().get();
    // basic_size and the viewport are read on every call, so the work size follows the current
    // state.
    TextureDesc desc = work_description(get_source(), [&](std::uint64_t width, std::uint64_t height) {
        return bloom::work_size(width, height, basic_size, viewport);
    });
    desc.label = "bloom work";
    return desc;
}

void FilmBloomKernel::prepare_textures() {
    if (get_source()) {
        const TextureDesc desc = get_work_size();
        TextureDesc half = desc;
        // The diffusion and emission textures take 16-bit float RGBA; the resampled and edge
        // textures take the size-derived description.
        half.pixel_format = TextureDesc::rgba16float;
        const struct {
            std::shared_ptr<TextureHolder>* texture;
            const TextureDesc* desc;
        } textures[] = {{&resampled_, &desc}, {&diffusion_, &half}, {&edge_, &desc}, {&emission_, &half}};
        for (const auto& t : textures) {
            // A texture is kept only when its width and height already match the work size.
            if (*t.texture && (*t.texture)->get_width() == desc.width && (*t.texture)->get_height() == desc.height)
                continue;
            *t.texture = TextureHolder::Make(get_command_queue(), *t.desc);
        }
    }
    // The qualified base call points the resample pass at resampled_; this class's own override
    // would only change destination_. It runs even without a source.
    Kernel::set_destination(resampled_);
}

void FilmBloomKernel::release_textures() {
    resampled_.reset();
    diffusion_.reset();
    edge_.reset();
    emission_.reset();
}

void FilmBloomKernel::notify(Stage stage, const std::shared_ptr<TextureHolder>& inverse) {
    // inverse is null except in calls forwarded from the emitter.
    if (observer_) observer_(stage, WorkTextures{resampled_, diffusion_, edge_, emission_, inverse});
}

void FilmBloomKernel::process() {
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const states::Bloom& o = options_.bloom_options;
    const std::shared_ptr<TextureHolder> source = get_source();

    // This must come before the resample pass so that the pass writes into resampled_.
    prepare_textures();
    // Without a source this throws: there is nothing to size the passes by.
    ResampleKernel::process();
    notify(Stage::resampled);

    EdgesDetector(queue, bloom::edge_options(o), resampled_, edge_, wait, library).process();
    notify(Stage::edges);

    {
        // The block scope destroys the emitter and its inverse texture before the later passes
        // run.
        FilmBloomEmitterKernel emitter(queue, bloom::emitter_options(o), resampled_, emission_, wait, library);
        if (observer_)
            emitter.set_stage_observer([this](FilmBloomEmitterKernel::Stage stage,
                                              const std::shared_ptr<TextureHolder>&,
                                              const std::shared_ptr<TextureHolder>& inverse) {
                switch (stage) {
                    case FilmBloomEmitterKernel::Stage::thresholded: notify(Stage::thresholded, inverse); break;
                    case FilmBloomEmitterKernel::Stage::inverse_mask: notify(Stage::inverse_mask, inverse); break;
                    case FilmBloomEmitterKernel::Stage::softened: notify(Stage::softened, inverse); break;
                    case FilmBloomEmitterKernel::Stage::brightened: notify(Stage::brightened, inverse); break;
                    // The emitter's final stage is reported as this kernel's emission stage.
                    case FilmBloomEmitterKernel::Stage::weakened: notify(Stage::emission, inverse); break;
                }
            });
        emitter.process();
    }

    // The light kept where there are edges, into the resampled texture.
    mask_blender_->process_textures(emission_, resampled_);
    notify(Stage::masked);

    FastBlur(queue, resampled_, diffusion_, bloom::diffusion_radius(o), wait, library).process();
    notify(Stage::diffused);

    // *source is the copy taken at the start; with no source, the resample pass has already
    // thrown.
    make_overscan_stand_in(overscan_mask_, queue, *source);
    blender_->process_textures(diffusion_, destination_);

    // Each process() call makes the work textures again.
    release_textures();
}

} // namespace quenatix

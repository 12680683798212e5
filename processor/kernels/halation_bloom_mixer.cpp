/*
 * Renders halation and bloom from the same source into two full-size rgba16float layers made for
 * the call, then runs its own joining kernel over source and layers. update() keeps a state copy
 * with the bloom mask view forced on and the halation one forced off, for the inner kernels; the
 * saved original views go to the joining pass through setup(). Inner kernels are new on each
 * process() call, and a guard releases layers and kernels on every exit.
 */
#include "processor/kernels/halation_bloom_mixer.h"

#include "gpu/kernel_arguments.h"
#include "processor/kernels/bloom.h"
#include "processor/kernels/halation.h"

namespace quenatix {

HalationBloomMixer::HalationBloomMixer(const void* command_queue, const State& state,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination,
                                       bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_halation_bloom_mixer", source, destination, wait_until_completed, library_path) {
    // The same path later calls to update() take, so the constructor and later updates agree.
    update(state);
}

HalationBloomMixer::~HalationBloomMixer() = default;

void HalationBloomMixer::update(const State& state) {
    bloom_mask_view_ = state.bloom_options.mask_view.mode;
    halation_mask_view_ = state.halation_options.mask_view.mode;
    options_ = state;
    options_.bloom_options.mask_view.mode = true;
    options_.halation_options.mask_view.mode = false;
}

void HalationBloomMixer::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

void HalationBloomMixer::prepare_textures() {
    // Made anew for every call: the layers never outlive it.
    const std::shared_ptr<TextureHolder>& source = get_source();
    // Without a source no layers are made and the layer pointers stay empty.
    if (!source) return;
    // The layers copy the source's description, so they match it in size.
    TextureDesc desc = source->get_desc();
    desc.pixel_format = TextureDesc::rgba16float;
    desc.label = "halation layer";
    halation_layer_ = TextureHolder::Make(get_command_queue(), desc);
    desc.label = "bloom layer";
    bloom_layer_ = TextureHolder::Make(get_command_queue(), desc);
}

void HalationBloomMixer::release_textures() {
    bloom_layer_.reset();
    halation_layer_.reset();
}

void HalationBloomMixer::setup(CommandEncoder& encoder) {
    KernelArguments(encoder, first_setup_argument)
        .add(bloom_layer_, halation_layer_, options_.bloom_options.enabled, options_.halation_options.enabled,
             bloom_mask_view_, halation_mask_view_);
}

void HalationBloomMixer::process() {
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const std::shared_ptr<TextureHolder> source = get_source();

    // The layers and inner kernels are released on every way out, an exception included.
    struct Release {
        HalationBloomMixer& mixer;
        ~Release() { mixer.release_textures(); }
    } release{*this};

    prepare_textures();
    // Holds the inner kernels so the observer can inspect them; they die when `layers` is reset.
    Layers layers;
    if (options_.halation_options.enabled) {
        // Made with null textures; process_textures supplies source and layer.
        layers.halation_kernel = std::make_shared<HalationKernel>(queue, options_, nullptr, nullptr, wait, library);
        layers.halation_kernel->set_viewport(get_viewport());
        layers.halation_kernel->set_overscan_mask(overscan_mask_);
        layers.halation_kernel->process_textures(source, halation_layer_);
    }
    if (options_.bloom_options.enabled) {
        layers.bloom_kernel = std::make_shared<FilmBloomKernel>(queue, options_, nullptr, nullptr, wait, library);
        layers.bloom_kernel->set_viewport(get_viewport());
        layers.bloom_kernel->set_overscan_mask(overscan_mask_);
        layers.bloom_kernel->process_textures(source, bloom_layer_);
    }
    if (observer_) {
        layers.halation = halation_layer_;
        layers.bloom = bloom_layer_;
        observer_(layers);
    }
    // Releases the inner kernels and their references before the join runs.
    layers = Layers();
    // The joining pass calls setup(), which binds both layers and the flags.
    Kernel::process();
}

} // namespace quenatix

/*
 * Builds the light that film bloom spreads, using one destination texture and an inverse texture.
 * FilmBloomEmitterKernel::process() writes a threshold pass from the source into the destination,
 * then FilmBloomInverseMask makes a blurred negative of that light in the inverse texture. The
 * light is then blurred, raised and weakened by the negative, all in place, and each step is
 * reported to the stage observer. The hooks read options_ and inverse_ at run time, so they see a
 * texture remade in process().
 */
#include "processor/kernels/bloom_emitter.h"

#include "gpu/fast_blur.h"
#include "gpu/kernel_arguments.h"

namespace quenatix {

namespace {
const std::string kUpperThreshold = "kernel_glowUpperThreshold";
const std::string kBrightness = "kernel_glowBrightness";
const std::string kBlendInverseMask = "kernel_glowBlendInverseMask";
const std::string kReversedEdges = "kernel_glowReveresedEdges";

// Returns a fresh texture with the model's description, or null when there is no model.
std::shared_ptr<TextureHolder> texture_like(const void* queue, const std::shared_ptr<TextureHolder>& model) {
    return model ? TextureHolder::Make(queue, model->get_desc()) : nullptr;
}
} // namespace

FilmBloomInverseMask::FilmBloomInverseMask(const void* command_queue, float radius,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination)
    : Kernel(command_queue, kReversedEdges, source, destination, false, std::string()), radius_(radius) {}

FilmBloomInverseMask::~FilmBloomInverseMask() = default;

void FilmBloomInverseMask::process() {
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    execute([&](CommandEncoder& encoder) {
        encoder.set_texture(get_source(), 0);
        encoder.set_texture(destination, 1);
        encoder.set_bool(true, 2);
        return texture_size(destination);
    });
    // The destination is blurred in place with radius_, using this kernel's wait flag and library
    // path.
    FastBlur(get_command_queue(), destination, destination, radius_, get_wait_completed(), get_library_path())
        .process();
}

FilmBloomEmitterKernel::FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kUpperThreshold, source, destination, wait_until_completed, library_path),
      options_(options),
      inverse_(texture_like(command_queue, source)) {
    // The helper is constructed with the textures present now; process() passes it the current
    // inverse_, which may have been remade since.
    inverse_mask_ = std::make_shared<FilmBloomInverseMask>(command_queue, options_.inverse_radius, destination, inverse_);
    brightness_kernel_ = std::make_shared<Kernel>(command_queue, kBrightness, destination, destination,
                                                  wait_until_completed, library_path);
    inverse_blender_ = std::make_shared<Kernel>(command_queue, kBlendInverseMask, destination, destination,
                                                wait_until_completed, library_path);
    // The hooks capture the kernels they belong to by plain pointer: the emitter owns both.
    Kernel* brightness = brightness_kernel_.get();
    brightness_kernel_->encoder_hook = [this, brightness](CommandEncoder& encoder) {
        // The exponent 2.5 * brightness goes to slot 2; for example, brightness 0.4 gives 1, which
        // doubles the light (see bloom::brightness_gain).
        encoder.set_float(options_.brightness * 2.5f, 2);
        return texture_size(brightness->get_destination());
    };
    Kernel* blender = inverse_blender_.get();
    inverse_blender_->encoder_hook = [this, blender](CommandEncoder& encoder) {
        // This reads inverse_ when the pass runs, so it binds the texture process() last set.
        encoder.set_texture(inverse_, 2);
        return texture_size(blender->get_destination());
    };
}

FilmBloomEmitterKernel::~FilmBloomEmitterKernel() = default;

void FilmBloomEmitterKernel::notify(Stage stage, const std::shared_ptr<TextureHolder>& light) {
    if (observer_) observer_(stage, light, inverse_);
}

void FilmBloomEmitterKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> light = get_destination();
    const void* queue = get_command_queue();

    // inverse_ is kept while its description equals the source's, remade otherwise, and dropped
    // when there is no source.
    if (!source)
        inverse_.reset();
    else if (!inverse_ || inverse_->get_desc() != source->get_desc())
        inverse_ = texture_like(queue, source);

    execute([&](CommandEncoder& encoder) {
        KernelArguments(encoder).add(source, light, options_.threshold, options_.falloff);
        return texture_size(light);
    });
    notify(Stage::thresholded, light);

    // The negative is taken from the thresholded light, before that light is blurred.
    inverse_mask_->process_textures(light, inverse_);
    notify(Stage::inverse_mask, light);

    FastBlur(queue, light, light, options_.radius, get_wait_completed(), get_library_path()).process();
    notify(Stage::softened, light);

    // In place: every work item reads only its own texel of the light.
    brightness_kernel_->process_textures(light, light);
    notify(Stage::brightened, light);

    // This pass reads the blurred negative bound at slot 2 by the hook and weakens the light in
    // place.
    inverse_blender_->process_textures(light, light);
    notify(Stage::weakened, light);
}

} // namespace quenatix

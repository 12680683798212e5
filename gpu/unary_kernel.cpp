/*
 * Applies separable per-channel filters to a texture. UnaryKernel asks its row and column weight
 * functions for taps for each of four channels, folds the amplify gain into one direction and
 * uploads the taps to device buffers. In process, ChannelsInput splits the source into planes,
 * each enabled plane is convolved horizontally into a work plane and vertically back, and
 * ChannelsOutput joins the planes into the destination. compute_taps runs at construction,
 * whenever options or user data are set, and again at each process. GaussianBlur and
 * OpticalResolution supply Gaussian and piecewise-quadratic weight functions, with radii in their
 * user data.
 */
#include "gpu/unary_kernel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gpu/kernel_arguments.h"
#include "gpu/memory.h"

namespace quenatix {

// Fills `count` taps centred at floor(count/2) and normalises them to sum 1. With count 5 and
// sigma 1, the raw taps 0.135, 0.607, 1, 0.607, 0.135 sum to 2.484, so the centre tap becomes
// 0.403. A count of 0 or less leaves the taps empty.
void gaussian_weights(std::vector<float>& taps, int count, float sigma) {
    taps.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    if (count <= 0) return;
    const int h = static_cast<int>(std::floor(static_cast<float>(count) * 0.5f));
    // A zero, negative or NaN sigma gives a single 1 at the centre, so the filter copies.
    if (!(sigma > 0.0f)) {
        taps[static_cast<std::size_t>(h)] = 1.0f;  // 0 / 0 otherwise
        return;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float d = static_cast<float>(i - h) / sigma;
        taps[static_cast<std::size_t>(i)] = std::exp(-0.5f * d * d);
        sum += taps[static_cast<std::size_t>(i)];
    }
    for (float& t : taps) t /= sum;
}

// A non-finite or non-positive r gives a single tap of 1. Otherwise c is always odd, giving 2c + 1
// taps. For r = 2: a = 3 becomes 4, h = 2, c = 7, so 15 taps. Only d = -2..2 are nonzero: 0.125,
// 1.083, 1.333, 1.083, 0.125, summing to 3.75, so the centre tap becomes 0.356.
void quadratic_weights(float r, std::vector<float>& taps) {
    taps.clear();
    if (!std::isfinite(r) || !(r > 0.0f)) {
        taps.push_back(1.0f);
        return;
    }
    int a = static_cast<int>(std::ceil(1.5f * r));
    if (a < 5) a = 4;
    const int h = static_cast<int>(std::ceil(static_cast<float>(a) * 0.5f));
    const int c = h + (h % 2 == 0 ? 5 : 4);
    float sum = 0.0f;
    for (int d = -c; d <= c; ++d) {
        const float e = static_cast<float>(d) / r;
        float tap = 0.0f;
        if (e <= -1.5f || e >= 1.5f)
            tap = 0.0f;
        else if (e < -0.5f)
            tap = (e + 1.5f) * (e + 1.5f) * 0.5f;
        else if (e <= 0.5f)
            tap = 1.3333334f - e * e;
        else
            tap = (e - 1.5f) * (e - 1.5f) * 0.5f;
        taps.push_back(tap);
        sum += tap;
    }
    for (float& t : taps) t /= sum;
}

// Per-channel state survives between calls. The *_weights vectors are what the weight functions
// returned, the *_taps vectors include amplify, and each buffer is a device copy of its taps, null
// when the taps are empty.
struct UnaryKernelImpl {
    struct Channel {
        std::vector<float> row_weights;  // as the weight functions gave them
        std::vector<float> column_weights;
        std::shared_ptr<MemoryHolder> row_buffer;
        std::vector<float> row_taps;
        std::shared_ptr<MemoryHolder> column_buffer;
        std::vector<float> column_taps;
        ChannelsDesc::Scale scale;
        bool enabled = false;
    };

    UnaryKernel::Options options;
    ChannelsInput::Options channels_options;
    // There are exactly four channels; every public accessor goes through checked to stay within
    // them.
    std::array<Channel, 4> channels;
    std::string library_path;
    // The two passes are built once in the constructor and reused by each process.
    std::shared_ptr<Function> horizontal;
    std::shared_ptr<Function> vertical;
};

namespace {
// Texels per work item of the two convolution passes (QNTX_CONVOLVE_RUN of the kernel text).
constexpr std::size_t convolve_run_length = 4;

// Rejects any index outside 0..3 with std::out_of_range before the array is indexed.
std::size_t checked(int i) {
    if (i < 0 || i > 3) throw std::out_of_range("Channel index out of range: " + std::to_string(i));
    return static_cast<std::size_t>(i);
}

// Runs the weight function of one direction: the taps it leaves and its scale (1 without taps).
float run_weights(const UnaryKernel::Options& options, const UnaryKernel::WeightFunction& weights,
                  int channel, std::vector<float>& taps) {
    // Clearing first means a weight function that pushes nothing leaves no stale taps, and the
    // scale is then forced to 1.
    taps.clear();
    const float scale = weights(channel, taps, options.user_data);
    return taps.empty() ? 1.0f : scale;
}

// Empty taps reset the buffer to null, which process treats as a copy pass. Otherwise a new device
// buffer of count x 4 bytes is made, 60 bytes for 15 taps.
void upload(const void* queue, const std::vector<float>& taps, std::shared_ptr<MemoryHolder>& buffer) {
    if (taps.empty())
        buffer.reset();
    else
        buffer = MemoryHolder::Make(queue, taps.data(), taps.size() * sizeof(float), MemFlags::read_write);
}
} // namespace

UnaryKernel::UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, const Options& options,
                         const ChannelsInput::Options& channels_options, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<UnaryKernelImpl>()) {
    // The options are stored before compute_taps, which reads them and the queue from the base.
    impl_->options = options;
    impl_->channels_options = channels_options;
    impl_->library_path = library_path;
    impl_->horizontal =
        std::make_shared<Function>(command_queue, "kernel_convolve_horizontal", wait_until_completed, library_path);
    impl_->vertical =
        std::make_shared<Function>(command_queue, "kernel_convolve_vertical", wait_until_completed, library_path);
    compute_taps();
}

UnaryKernel::~UnaryKernel() = default;

void UnaryKernel::compute_taps() {
    const Options& options = impl_->options;
    // Without user data nothing is recomputed, so the channels keep their earlier taps; a fresh
    // object keeps every channel disabled.
    if (!options.user_data.has_value()) return;
    const void* queue = get_command_queue();
    for (int i = 0; i < 4; ++i) {
        UnaryKernelImpl::Channel& c = impl_->channels[static_cast<std::size_t>(i)];
        // A null weight function leaves that direction's weights and scale exactly as they were.
        if (options.row_weights) c.scale.x = run_weights(options, options.row_weights, i, c.row_weights);
        if (options.column_weights) c.scale.y = run_weights(options, options.column_weights, i, c.column_weights);
        // The gain of the whole filter is `amplify`: it goes into one of the two passes only.
        c.row_taps = c.row_weights;
        c.column_taps = c.column_weights;
        // With amplify 2 and taps in both directions only the row taps double, so the combined
        // filter's gain is 2, not 4.
        std::vector<float>& gain = c.row_taps.empty() ? c.column_taps : c.row_taps;
        for (float& t : gain) t *= options.amplify;
        // Every call makes new device buffers, so taps fetched earlier through get_taps do not
        // share memory with them.
        upload(queue, c.row_taps, c.row_buffer);
        upload(queue, c.column_taps, c.column_buffer);
        // A filter in one direction only still reaches the picture: the other pass copies.
        c.enabled = !c.row_taps.empty() || !c.column_taps.empty();
    }
}

// A null source returns quietly and missing user data skips the work, but a missing destination
// throws with the kernel's name.
void UnaryKernel::process() {
    const std::shared_ptr<TextureHolder>& source = get_source();
    if (!source) return;
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    if (!destination) throw std::runtime_error("UnaryKernel needs a destination texture: " + get_name());
    if (!impl_->options.user_data.has_value()) return;

    // Taps first: the split must use the scales that belong to them.
    compute_taps();

    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    // Per-channel scales from the weight functions and enabled flags are handed to the split. A
    // Gaussian radius of 40 halves twice to 10 and reports 0.25.
    ChannelScales scales;
    ChannelFlags enabled;
    for (std::size_t i = 0; i < 4; ++i) {
        scales[i] = impl_->channels[i].scale;
        enabled[i] = impl_->channels[i].enabled;
    }
    ChannelsInput::Options join_options = impl_->channels_options;
    // The join uses the same options with the direction reversed by flipped, so it undoes the
    // split's direction.
    join_options.direction = flipped(join_options.direction);

    ChannelsInput input(queue, source, impl_->channels_options, scales, enabled, wait, impl_->library_path);
    input.process();
    const std::shared_ptr<ChannelsHolder> split = input.get_channels();
    // The work planes share the split's desc and flags. Each channel goes from split to work
    // horizontally and back to split vertically, so the result ends in split, which is what the
    // join reads.
    std::shared_ptr<ChannelsHolder> work = ChannelsHolder::Make(queue, split->get_desc(), enabled);

    // The edge mode is passed to both passes as a 32-bit int.
    const std::int32_t edge_mode = static_cast<std::int32_t>(impl_->options.edge_mode);
    auto convolve = [&](Function& function, const std::shared_ptr<MemoryHolder>& from,
                        const std::shared_ptr<MemoryHolder>& to, std::size_t width, std::size_t height,
                        const std::shared_ptr<MemoryHolder>& taps, std::size_t count, int channel) {
        // Without taps the pass copies; the kernel then never reads its weights argument.
        const std::shared_ptr<MemoryHolder>& weights = taps ? taps : from;
        // Argument order: source plane, target plane, width, height, weights, tap count, edge
        // mode, channel. A width of 1001 gives 251 work items per row.
        function.execute([&](CommandEncoder& e) {
            KernelArguments(e).add(from, to, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                                   weights, static_cast<std::int32_t>(count), edge_mode,
                                   static_cast<std::int32_t>(channel));
            // One work item per run of four texels of a row.
            return CommandEncoder::Size{(width + convolve_run_length - 1) / convolve_run_length, height, 1};
        });
    };

    // Planes that are disabled, or missing from either holder, are not convolved.
    for (int i = 0; i < static_cast<int>(split->size()); ++i) {
        const UnaryKernelImpl::Channel& c = impl_->channels[static_cast<std::size_t>(i)];
        const std::shared_ptr<MemoryHolder>& from = split->get_channel(i);
        const std::shared_ptr<MemoryHolder>& to = work->get_channel(i);
        if (!c.enabled || !from || !to) continue;
        convolve(*impl_->horizontal, from, to, work->get_width(i), work->get_height(i), c.row_buffer,
                 c.row_taps.size(), i);
        convolve(*impl_->vertical, to, from, split->get_width(i), split->get_height(i), c.column_buffer,
                 c.column_taps.size(), i);
    }
    // The work planes are released before the join, since the result is already back in split.
    work.reset();

    // Channels without taps pass unchanged: a fresh destination would otherwise keep whatever its
    // memory held in them.
    if (destination != source && !std::all_of(enabled.begin(), enabled.end(), [](bool on) { return on; }))
        PassKernel(queue, source, destination, wait, impl_->library_path).process();

    ChannelsOutput output(queue, destination, split, join_options, wait, impl_->library_path);
    output.process();
}

// Assigning options recomputes taps at once. set_channels_options below does not, because taps do
// not depend on the channel options.
void UnaryKernel::set_options(const Options& options) {
    impl_->options = options;
    compute_taps();
}

const UnaryKernel::Options& UnaryKernel::get_options() const { return impl_->options; }

// Edits made through this reference do not recompute taps until the next set call or process.
UnaryKernel::Options& UnaryKernel::get_options() { return impl_->options; }

void UnaryKernel::set_user_data(const std::any& user_data) {
    impl_->options.user_data = user_data;
    compute_taps();
}

void UnaryKernel::set_channels_options(const ChannelsInput::Options& options) { impl_->channels_options = options; }

// Returns the taps with amplify applied, not the raw output of the weight function.
const std::vector<float>& UnaryKernel::get_taps(int channel, bool vertical) const {
    const UnaryKernelImpl::Channel& c = impl_->channels[checked(channel)];
    return vertical ? c.column_taps : c.row_taps;
}

ChannelsDesc::Scale UnaryKernel::get_scale(int channel) const { return impl_->channels[checked(channel)].scale; }

bool UnaryKernel::is_enabled(int channel) const { return impl_->channels[checked(channel)].enabled; }

namespace {
// Both directions use the same weight function, and the user data carries the radii and accuracy
// it reads.
UnaryKernel::Options gaussian_options(const std::array<float, 4>& radius, QNTX_EdgeMode edge_mode, float accuracy) {
    UnaryKernel::Options options;
    options.row_weights = &GaussianBlur::weights;
    options.column_weights = &GaussianBlur::weights;
    options.user_data = GaussianBlurOptions{radius, accuracy};
    options.amplify = 1.0f;
    options.edge_mode = edge_mode;
    return options;
}

UnaryKernel::Options deresolution_options(const std::array<float, 4>& radius, QNTX_EdgeMode edge_mode) {
    UnaryKernel::Options options;
    options.row_weights = &OpticalResolution::weights;
    options.column_weights = &OpticalResolution::weights;
    options.user_data = DeresolutionOptions{radius};
    options.amplify = 1.0f;
    options.edge_mode = edge_mode;
    return options;
}
} // namespace

GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                           const ChannelsInput::Options& channels_options, QNTX_EdgeMode edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, gaussian_options(radius, edge_mode, accuracy), channels_options,
                  wait_until_completed, library_path) {}

// A single radius fills the first three channels; the fourth gets 0, which yields no Gaussian taps
// and so stays disabled.
GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, float radius,
                           const ChannelsInput::Options& channels_options, QNTX_EdgeMode edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : GaussianBlur(command_queue, source, destination, std::array<float, 4>{radius, radius, radius, 0.0f},
                   channels_options, edge_mode, accuracy, wait_until_completed, library_path) {}

void GaussianBlur::set_radius(const std::array<float, 4>& radius) {
    // Keeps the current accuracy when the user data already holds GaussianBlurOptions, and falls
    // back to 0.001 otherwise.
    Options options = get_options();
    float accuracy = 0.001f;
    if (const auto* current = std::any_cast<GaussianBlurOptions>(&options.user_data)) accuracy = current->accuracy;
    options.user_data = GaussianBlurOptions{radius, accuracy};
    set_options(options);
}

float GaussianBlur::weights(int channel, std::vector<float>& taps, const std::any& user_data) {
    taps.clear();
    if (!user_data.has_value()) return 1.0f;
    // A user data of any other type makes this reference any_cast throw std::bad_any_cast.
    const auto& options = std::any_cast<const GaussianBlurOptions&>(user_data);
    float r = options.radius[checked(channel)];
    // Negative, NaN and infinite radii blur nothing (an infinite one would never stop halving).
    if (!std::isfinite(r) || !(r > 0.0f)) return 1.0f;

    float scale = 1.0f;
    // Halves until r <= 17 and reports the inverse of the factor: r = 40 goes to 20 and then 10,
    // with scale 4, so the function returns 0.25.
    while (r > 17.0f) {
        scale *= 2.0f;
        r *= 0.5f;
    }
    // ln of an accuracy outside (0, 1) has no real square root.
    const float accuracy = options.accuracy > 0.0f && options.accuracy < 1.0f ? options.accuracy : 0.001f;
    const float sigma = r * 0.5f;
    // For r = 10 (sigma 5) at accuracy 0.001: p = ceil(3.717 x 5) + 1 = 20 and q = 4 x 6 - 1 = 23,
    // so count = 23. For r = 1 (sigma 0.5), p = 3 and q = 7, so count = 7.
    const int p = static_cast<int>(std::ceil(std::sqrt(-2.0f * std::log(accuracy)) * sigma)) + 1;
    const int q = 4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1;
    // Setting the low bit makes the count odd, so the Gaussian centre falls on a tap.
    int count = std::max(p, q) | 1;
    if (count < 3) count = 3;
    gaussian_weights(taps, count, sigma);
    return 1.0f / scale;
}

OpticalResolution::OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     const std::array<float, 4>& radius, const ChannelsInput::Options& channels_options,
                                     QNTX_EdgeMode edge_mode, bool wait_until_completed,
                                     const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, deresolution_options(radius, edge_mode), channels_options,
                  wait_until_completed, library_path) {}

// Passes null textures, so process on this object returns without work.
OpticalResolution::OpticalResolution(const void* command_queue, const std::array<float, 4>& radius,
                                     const ChannelsInput::Options& channels_options, QNTX_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, nullptr, nullptr, radius, channels_options, edge_mode, wait_until_completed,
                        library_path) {}

// Here the fourth channel's radius 0 still yields one tap of 1 from quadratic_weights, so that
// channel stays enabled and is convolved as a copy.
OpticalResolution::OpticalResolution(const void* command_queue, float radius,
                                     const ChannelsInput::Options& channels_options, QNTX_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, std::array<float, 4>{radius, radius, radius, 0.0f}, channels_options,
                        edge_mode, wait_until_completed, library_path) {}

float OpticalResolution::weights(int channel, std::vector<float>& taps, const std::any& user_data) {
    taps.clear();
    if (!user_data.has_value()) return 1.0f;
    const auto& options = std::any_cast<const DeresolutionOptions&>(user_data);
    // The scale is always 1: quadratic taps are never reduced, however large the radius.
    quadratic_weights(options.radius[checked(channel)], taps);
    return 1.0f;
}

} // namespace quenatix

/*
 * Splits an RGBA texture into per-channel float buffers and joins them back. ChannelsDesc::channel
 * derives each buffer's size from the picture size and that channel's scale, and
 * impl::ChannelsHolder allocates a device buffer for every enabled channel of non-zero size.
 * ChannelsInput makes its holder lazily on the first process() from the source size, drops it when
 * set_source brings another size, and launches "image_to_one_channel" once per buffer.
 * ChannelsOutput takes a holder, usually the one a split filled, and launches
 * "one_channel_to_image" once per buffer into its destination. Both kernels share the Options
 * layout, which selects the per-channel curve.
 */
#include "gpu/channels.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include "gpu/kernel_arguments.h"

namespace quenatix {

namespace {
std::size_t checked(int i) {
    // Every indexed accessor of the holder goes through this check, so only 0..3 reach the arrays.
    if (i < 0 || i > 3) throw std::out_of_range("Channel index out of range: " + std::to_string(i));
    return static_cast<std::size_t>(i);
}

// size x scale in single precision, truncated; a negative or non-finite product is 0.
std::size_t scaled(std::size_t size, float scale) {
    const float product = static_cast<float>(size) * scale;
    // 1920 x 0.5 gives 960, and 5 x 0.3 = 1.5 gives 1. A product below 1 (3 x 0.25), as well as
    // NaN or infinity, gives 0, which leaves that channel without a buffer.
    if (!std::isfinite(product) || product < 1.0f) return 0;
    return static_cast<std::size_t>(product);
}

// Texels of a row per work item of the split and the join: the kernels take their curve four
// texels at a time.
constexpr std::uint64_t channel_run_length = 4;

// Rounds up so the last partial run still gets an item: a width of 10 gives 3 items.
std::uint64_t run_items(std::uint64_t width) { return (width + channel_run_length - 1) / channel_run_length; }
} // namespace

ChannelsDesc ChannelsDesc::channel(int i) const {
    // Scale entries and all other fields are copied unchanged; only width and height are replaced.
    ChannelsDesc result = *this;
    const Scale& s = scale[checked(i)];
    result.width = scaled(width, s.x);
    result.height = scaled(height, s.y);
    return result;
}

std::shared_ptr<ChannelsHolder> ChannelsHolder::Make(const void* command_queue, const ChannelsDesc& desc,
                                                     const ChannelFlags& enabled) {
    return std::make_shared<impl::ChannelsHolder>(command_queue, desc, enabled);
}

namespace impl {

ChannelsHolder::ChannelsHolder(const void* command_queue, const ChannelsDesc& desc, const ChannelFlags& enabled)
    : command_(command_queue), desc_(desc), enabled_(enabled) {
    for (int i = 0; i < 4; ++i) {
        channels_[i] = desc_.channel(i);
        // Computed in 64 bits before multiplying by sizeof(float): 960 x 540 gives 518400 floats,
        // which is 2073600 bytes. A zero count or a disabled channel leaves the buffer empty.
        const std::uint64_t count = static_cast<std::uint64_t>(channels_[i].width) * channels_[i].height;
        if (count != 0 && enabled_[i])
            buffers_[i] = MemoryHolder::Make(command_queue, nullptr, count * sizeof(float), MemFlags::host_no_access);
    }
}

std::size_t ChannelsHolder::get_width(int i) const { return channels_[checked(i)].width; }
std::size_t ChannelsHolder::get_height(int i) const { return channels_[checked(i)].height; }
ChannelsDesc::Scale ChannelsHolder::get_scale(int i) const { return desc_.scale[checked(i)]; }
ChannelsDesc ChannelsHolder::get_desc() const { return desc_; }
const std::shared_ptr<MemoryHolder>& ChannelsHolder::get_channel(int i) const { return buffers_[checked(i)]; }
std::shared_ptr<MemoryHolder>& ChannelsHolder::get_channel(int i) { return buffers_[checked(i)]; }

// Holds the picture size and scales until process() turns them into a holder.
struct ChannelsInputImpl {
    ChannelsDesc desc;
    ChannelFlags enabled{};
    std::shared_ptr<quenatix::ChannelsHolder> channels;
    ChannelsInput::Options options;
};

struct ChannelsOutputImpl {
    std::shared_ptr<quenatix::ChannelsHolder> channels;
    ChannelsInput::Options options;
};

} // namespace impl

QNTX_TransformDirection flipped(QNTX_TransformDirection direction) {
    switch (direction) {
    case QNTX_Forward: return QNTX_Inverse;
    case QNTX_Inverse: return QNTX_Forward;
    // Any direction other than forward or inverse, none included, maps to none.
    default: return QNTX_None;
    }
}

ChannelsInput::ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const Options& options, const ChannelScales& scale, const ChannelFlags& enabled,
                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "image_to_one_channel", source, nullptr, wait_until_completed, library_path),
      impl_(std::make_shared<impl::ChannelsInputImpl>()) {
    // A null source gives a 0 x 0 description, so a holder made from it has no buffers at all.
    impl_->desc.width = source ? source->get_width() : 0;
    impl_->desc.height = source ? source->get_height() : 0;
    impl_->desc.scale = scale;
    impl_->enabled = enabled;
    impl_->options = options;
}

ChannelsInput::~ChannelsInput() = default;

void ChannelsInput::process() {
    // The holder is made only here and only when absent, so repeated splits reuse the same
    // buffers.
    if (!impl_->channels) impl_->channels = ChannelsHolder::Make(get_command_queue(), impl_->desc, impl_->enabled);
    const std::shared_ptr<ChannelsHolder> holder = impl_->channels;
    const Options& o = impl_->options;
    // One launch per channel, back to back on the queue.
    for (int i = 0; i < static_cast<int>(holder->size()); ++i) {
        const std::shared_ptr<MemoryHolder>& channel = holder->get_channel(i);
        if (!channel) continue;
        const std::uint64_t width = holder->get_width(i), height = holder->get_height(i);
        // With input_transform off, a zero transform tells the kernel to skip the curve for every
        // channel.
        const std::uint32_t transform = o.input_transform ? o.transform[i] : 0u;
        execute([&](CommandEncoder& e) {
            KernelArguments(e).add(get_source(), channel, static_cast<std::int32_t>(width),
                                   static_cast<std::int32_t>(height), std::int32_t{i}, o.slope[i], o.offset[i], transform,
                                   o.direction, o.type);
            // The grid is the channel's own size, not the texture's: a 960-wide channel launches
            // 240 items per row.
            return CommandEncoder::Size{run_items(width), height, 1};
        });
    }
}

void ChannelsInput::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
    // The size is compared with the holder's description. A null source never counts as the same
    // size and so drops the holder, but it keeps the last known size in desc.
    const bool same = source && impl_->channels && source->get_width() == impl_->channels->get_desc().width &&
                      source->get_height() == impl_->channels->get_desc().height;
    if (source) {
        impl_->desc.width = source->get_width();
        impl_->desc.height = source->get_height();
    }
    // Only this kernel's reference is dropped: a ChannelsOutput that holds the old holder keeps
    // it, and the next process() makes a new one at the new size.
    if (!same) impl_->channels.reset();
}

void ChannelsInput::set_destination(const std::shared_ptr<TextureHolder>&) {}

void ChannelsInput::set_options(const Options& options) { impl_->options = options; }

ChannelsInput::Options& ChannelsInput::get_options() { return impl_->options; }

const std::shared_ptr<ChannelsHolder>& ChannelsInput::get_channels() const { return impl_->channels; }

ChannelsOutput::ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                               const std::shared_ptr<ChannelsHolder>& channels, const ChannelsInput::Options& options,
                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "one_channel_to_image", nullptr, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::ChannelsOutputImpl>()) {
    impl_->channels = channels;
    impl_->options = options;
}

ChannelsOutput::~ChannelsOutput() = default;

void ChannelsOutput::process() {
    const std::shared_ptr<ChannelsHolder> holder = impl_->channels;
    // Without a holder the join does nothing; the throw below happens only when some channel
    // actually has a buffer.
    if (!holder) return;
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    const ChannelsInput::Options& o = impl_->options;
    for (int i = 0; i < static_cast<int>(holder->size()); ++i) {
        const std::shared_ptr<MemoryHolder>& channel = holder->get_channel(i);
        if (!channel) continue;
        if (!destination) throw std::runtime_error("Channels cannot be joined without a destination texture");
        const std::uint32_t transform = o.output_transform ? o.transform[i] : 0u;
        execute([&](CommandEncoder& e) {
            // Each work item reads and writes only its own texel, so the destination is its own source.
            KernelArguments(e).add(destination, destination, channel, static_cast<std::int32_t>(holder->get_width(i)),
                                   static_cast<std::int32_t>(holder->get_height(i)), std::int32_t{i}, o.slope[i],
                                   o.offset[i], transform, o.direction, o.type);
            // The grid follows the destination, not the channel, so a reduced channel is read
            // across the full picture, with each work item covering a run of 4 texels in a row.
            CommandEncoder::Size extent = texture_size(destination);
            extent.width = run_items(extent.width);
            return extent;
        });
    }
}

void ChannelsOutput::set_source(const std::shared_ptr<TextureHolder>&) {}

void ChannelsOutput::set_options(const ChannelsInput::Options& options) { impl_->options = options; }

void ChannelsOutput::set_channels(const std::shared_ptr<ChannelsHolder>& channels) { impl_->channels = channels; }

ChannelsInput::Options& ChannelsOutput::get_options() { return impl_->options; }

} // namespace quenatix

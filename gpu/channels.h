#pragma once
// An RGBA texture as four planar float buffers, one per channel, each at its own resolution: the
// split ("image_to_one_channel"), the buffers, and the join ("one_channel_to_image"), one launch
// per channel. On the way a channel may go through a log or power curve.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/kernel.h"
#include "gpu/kernel_enums.h"
#include "gpu/math/vector.h"
#include "gpu/memory.h"

namespace quenatix {

struct ChannelsDesc {
    // The factor by which a channel's buffer is smaller than the picture (1 = full resolution).
    struct Scale {
        float x = 1.0f;
        float y = 1.0f;
    };

    std::size_t width = 0;
    std::size_t height = 0;
    std::array<Scale, 4> scale{};

    // The description of channel i's buffer: width and height times its scale, truncated.
    ChannelsDesc channel(int i) const;
};

using ChannelScales = std::array<ChannelsDesc::Scale, 4>;
using ChannelFlags = std::array<bool, 4>;

class ChannelsHolder : public std::enable_shared_from_this<ChannelsHolder> {
public:
    // Channel indices outside 0..3 throw std::out_of_range.
    virtual std::size_t get_width(int i) const = 0;
    virtual std::size_t get_height(int i) const = 0;
    virtual ChannelsDesc::Scale get_scale(int i) const = 0;
    virtual ChannelsDesc get_desc() const = 0;
    // Empty when the channel has no buffer.
    virtual const std::shared_ptr<MemoryHolder>& get_channel(int i) const = 0;
    virtual std::shared_ptr<MemoryHolder>& get_channel(int i) = 0;
    // Always 4.
    virtual std::size_t size() const = 0;
    virtual ~ChannelsHolder() = default;

    // A buffer of width x height floats for every enabled channel whose size is not 0; contents
    // undefined until a split writes them.
    static std::shared_ptr<ChannelsHolder> Make(const void* command_queue, const ChannelsDesc& desc,
                                                const ChannelFlags& enabled);
};

namespace impl {
class ChannelsHolder : public quenatix::ChannelsHolder {
public:
    ChannelsHolder(const void* command_queue, const ChannelsDesc& desc, const ChannelFlags& enabled);

    std::size_t get_width(int i) const override;
    std::size_t get_height(int i) const override;
    ChannelsDesc::Scale get_scale(int i) const override;
    ChannelsDesc get_desc() const override;
    const std::shared_ptr<MemoryHolder>& get_channel(int i) const override;
    std::shared_ptr<MemoryHolder>& get_channel(int i) override;
    std::size_t size() const override { return 4; }
    const void* get_command_queue() const { return command_.get_command_queue(); }

private:
    quenatix::Command command_;  // the queue the buffers live on
    ChannelsDesc desc_;
    std::array<ChannelsDesc, 4> channels_;
    ChannelFlags enabled_{};
    std::array<std::shared_ptr<MemoryHolder>, 4> buffers_;
};

struct ChannelsInputImpl;
struct ChannelsOutputImpl;
} // namespace impl

class ChannelsInput : public Kernel {
public:
    // The per-channel curve of the split and the join.
    struct Options {
        QNTX_TransformType type = QNTX_log_linear;
        math::float4 slope{0.0f, 0.0f, 0.0f, 0.0f};
        math::float4 offset{1.0f, 1.0f, 1.0f, 1.0f};
        std::array<std::uint32_t, 4> transform{0, 0, 0, 0};  // non-zero: the curve applies to that channel
        QNTX_TransformDirection direction = QNTX_None;
        bool input_transform = true;   // false: the split never applies the curve
        bool output_transform = true;  // false: the join never applies the curve
    };

    ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source, const Options& options,
                  const ChannelScales& scale, const ChannelFlags& enabled, bool wait_until_completed = false,
                  const std::string& library_path = std::string());
    ~ChannelsInput() override;

    // The split: makes the holder on first use, then fills every channel that has a buffer.
    void process() override;
    // Keeps the holder only for a source of the holder's size.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    // A split has no destination: ignored.
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;
    virtual void set_options(const Options& options);
    virtual Options& get_options();

    // The holder of the last split; empty before the first.
    const std::shared_ptr<ChannelsHolder>& get_channels() const;

private:
    std::shared_ptr<impl::ChannelsInputImpl> impl_;
};

// The curve direction that undoes `direction`: forward and inverse swap, anything else is none.
QNTX_TransformDirection flipped(QNTX_TransformDirection direction);

class ChannelsOutput : public Kernel {
public:
    ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                   const std::shared_ptr<ChannelsHolder>& channels, const ChannelsInput::Options& options,
                   bool wait_until_completed = false, const std::string& library_path = std::string());
    ~ChannelsOutput() override;

    // The join: writes every channel that has a buffer into the destination; the other channels
    // keep what the destination held. Throws std::runtime_error without a destination.
    void process() override;
    // A join has no source: ignored.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    virtual void set_options(const ChannelsInput::Options& options);
    virtual void set_channels(const std::shared_ptr<ChannelsHolder>& channels);
    virtual ChannelsInput::Options& get_options();

private:
    std::shared_ptr<impl::ChannelsOutputImpl> impl_;
};

} // namespace quenatix

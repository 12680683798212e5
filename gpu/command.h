#pragma once
// The base of every GPU operation: an object bound to one OpenCL command queue, with a flag that tells
// whether its work is waited for.
#include <cstdint>
#include <memory>

#include "gpu/command_encoder.h"
#include "gpu/opencl/context.h"
#include "gpu/texture.h"

namespace quenatix {

namespace impl {
// The queue with its device and context, and the wait flag.
struct Command : opencl::Context {
    Command(const void* command_queue, bool wait) : opencl::Context(command_queue), wait_until_completed(wait) {}
    bool wait_until_completed = false;
};
} // namespace impl

class Command : public std::enable_shared_from_this<Command> {
public:
    // Reads the queue's device and context; throws std::runtime_error when it cannot. The queue is
    // never released here: it belongs to the device cache or to the host.
    Command(const void* command_queue, bool wait_until_completed = false);

    virtual void set_wait_completed(bool wait);
    virtual bool get_wait_completed() const;
    // The device's largest texture extent: the 3D limits for i3d, else the 2D limits with depth 1.
    // Throws "Unable to get OpenCL context" when a query fails.
    virtual CommandEncoder::Size get_max_texture_size(TextureDesc::Type type) const;
    virtual ~Command();

    const void* get_command_queue() const;
    // An empty float RGBA texture on this queue: 3D when depth >= 2, else 2D when height != 1, else 1D.
    std::shared_ptr<TextureHolder> make_texture(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const;

protected:
    const std::shared_ptr<impl::Command>& get_command_impl() const { return command_; }

private:
    std::shared_ptr<impl::Command> command_;
};

} // namespace quenatix

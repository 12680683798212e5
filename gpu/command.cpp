/*
 * Wraps an OpenCL queue in a shared impl::Command that holds its device, context and the wait
 * flag, and adds device limit queries and empty texture creation on that queue.
 */
#include "gpu/command.h"

#include <stdexcept>

namespace quenatix {

Command::Command(const void* command_queue, bool wait_until_completed)
    : command_(std::make_shared<impl::Command>(command_queue, wait_until_completed)) {}

Command::~Command() = default;

void Command::set_wait_completed(bool wait) { command_->wait_until_completed = wait; }

bool Command::get_wait_completed() const { return command_->wait_until_completed; }

CommandEncoder::Size Command::get_max_texture_size(TextureDesc::Type type) const {
    const bool volume = type == TextureDesc::i3d;
    // The third query is listed in both cases but read only for i3d; for 2D the loop stops after
    // two queries and depth stays 1.
    const cl_device_info queries[3] = {volume ? cl_device_info(CL_DEVICE_IMAGE3D_MAX_WIDTH) : CL_DEVICE_IMAGE2D_MAX_WIDTH,
                                       volume ? cl_device_info(CL_DEVICE_IMAGE3D_MAX_HEIGHT) : CL_DEVICE_IMAGE2D_MAX_HEIGHT,
                                       CL_DEVICE_IMAGE3D_MAX_DEPTH};
    std::uint64_t values[3] = {0, 0, 1};
    for (int i = 0; i < (volume ? 3 : 2); ++i) {
        std::size_t value = 0;
        if (command_->set_last_error(
                clGetDeviceInfo(command_->get_device(), queries[i], sizeof value, &value, nullptr)) != CL_SUCCESS)
            throw std::runtime_error("Unable to get OpenCL context");
        // Each size_t result widens into a 64-bit Size field.
        values[i] = value;
    }
    return {values[0], values[1], values[2]};
}

const void* Command::get_command_queue() const { return command_->get_command_queue(); }

std::shared_ptr<TextureHolder> Command::make_texture(std::uint64_t width, std::uint64_t height,
                                                     std::uint64_t depth) const {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    desc.channels = 4;
    // For example, (33, 1, 1) gives i1d, (125, 125, 1) gives i2d, (33, 33, 33) gives i3d, and (1,
    // 1, 1) gives i1d.
    desc.type = depth >= 2 ? TextureDesc::i3d : (height != 1 ? TextureDesc::i2d : TextureDesc::i1d);
    desc.pixel_format = TextureDesc::rgba32float;
    desc.mem_flags = MemFlags::read_write;
    return TextureHolder::Make(get_command_queue(), desc);
}

} // namespace quenatix

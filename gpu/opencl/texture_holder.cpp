/*
 * Creates and owns an OpenCL RGBA image described by a TextureDesc. The image is filled either
 * from host pixels copied at creation, or from a device image or buffer copied on the command
 * queue after creation. The helpers map the desc's pixel format and type to OpenCL enums. Reads,
 * the length and copies to device buffers all use the full width by height by depth region from
 * the origin, with each status recorded through set_last_error.
 */
#include "gpu/opencl/texture_holder.h"

#include <stdexcept>
#include <string>

namespace quenatix::opencl {

namespace {

// Every format is four-channel RGBA; only the per-channel type varies.
cl_channel_type channel_type(TextureDesc::PixelFormat format) {
    switch (format) {
    case TextureDesc::rgba16float: return CL_HALF_FLOAT;
    case TextureDesc::rgba32float: return CL_FLOAT;
    case TextureDesc::rgba8uint: return CL_UNSIGNED_INT8;
    case TextureDesc::rgba16uint: return CL_UNSIGNED_INT16;
    case TextureDesc::rgba32uint: return CL_UNSIGNED_INT32;
    }
    return 0;  // rejected by clCreateImage
}

cl_mem_object_type image_type(TextureDesc::Type type) {
    switch (type) {
    case TextureDesc::i1d: return CL_MEM_OBJECT_IMAGE1D;
    case TextureDesc::i2d: return CL_MEM_OBJECT_IMAGE2D;
    case TextureDesc::i3d: return CL_MEM_OBJECT_IMAGE3D;
    }
    // As with channel_type, an unlisted type yields 0, and clCreateImage then fails with the
    // create error.
    return 0;
}

std::runtime_error create_error(cl_int status) {
    return std::runtime_error("Unable to create texture: " + std::to_string(status));
}

} // namespace

TextureHolder::TextureHolder(const void* command_queue, const TextureDesc& desc, const float* pixels,
                             bool is_device_memory)
    : Context(command_queue), desc_(desc) {
    cl_image_format format{};
    format.image_channel_order = CL_RGBA;
    format.image_channel_data_type = channel_type(desc_.pixel_format);

    cl_image_desc image_desc{};
    image_desc.image_type = image_type(desc_.type);
    // The same three sizes form every copy and read region below, so a 2D desc is expected to
    // carry depth 1, and a 1D desc height and depth 1.
    image_desc.image_width = desc_.width;
    image_desc.image_height = desc_.height;
    image_desc.image_depth = desc_.depth;

    // Only the access bits reach OpenCL; host_no_access alone means OpenCL's default (read-write).
    cl_mem_flags flags = static_cast<std::uint32_t>(desc_.mem_flags) & 0x7u;
    void* host_ptr = nullptr;
    // With is_device_memory, pixels is really a cl_mem handle, so nothing is copied from the host
    // here; copy_from_device fills the image once it exists.
    if (pixels && !is_device_memory) {
        flags |= CL_MEM_COPY_HOST_PTR;
        host_ptr = const_cast<float*>(pixels);
    }

    cl_int status = CL_SUCCESS;
    image_ = clCreateImage(context_, flags, &format, &image_desc, host_ptr, &status);
    if (set_last_error(status) != CL_SUCCESS) {
        image_ = nullptr;
        throw create_error(status);
    }

    // If the device copy throws, the image is released here, because a constructor that throws
    // never runs the destructor.
    if (is_device_memory) {
        try {
            copy_from_device(reinterpret_cast<cl_mem>(const_cast<float*>(pixels)));
        } catch (...) {
            clReleaseMemObject(image_);
            image_ = nullptr;
            throw;
        }
    }
}

void TextureHolder::copy_from_device(cl_mem source) {
    cl_mem_object_type type = 0;
    // The kind of the source decides which copy call is used, so it is queried first.
    if (set_last_error(clGetMemObjectInfo(source, CL_MEM_TYPE, sizeof(type), &type, nullptr)) != CL_SUCCESS)
        throw create_error(last_error_);

    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    cl_int status;
    // Only a 2D image is copied image to image; a buffer is read from offset 0 and must hold at
    // least the region's pixels.
    if (type == CL_MEM_OBJECT_IMAGE2D) {
        status = clEnqueueCopyImage(command_queue_, source, image_, origin, origin, region, 0, nullptr, nullptr);
    } else if (type == CL_MEM_OBJECT_BUFFER) {
        status = clEnqueueCopyBufferToImage(command_queue_, source, image_, 0, origin, region, 0, nullptr, nullptr);
    } else {
        throw std::runtime_error("Unable to copy image from object buffer type " + std::to_string(type));
    }
    // The copies are enqueued without waiting, so success means only that OpenCL accepted them.
    if (set_last_error(status) != CL_SUCCESS) throw create_error(status);
}

TextureHolder::~TextureHolder() {
    if (image_) clReleaseMemObject(image_);
}

std::uint64_t TextureHolder::get_length() const {
    // The whole image in bytes, e.g. 640×480×1 with 4 channels at 2 bytes per channel gives
    // 2,457,600.
    return desc_.width * desc_.height * desc_.depth * get_channels() * bytes_per_channel(desc_.pixel_format);
}

Error TextureHolder::get_contents(void* buffer, std::uint64_t length) const {
    const std::uint64_t needed = get_length();
    if (!buffer || needed > length) return Error(error_codes::bad_buffer, "Texture length greater then buffer length");
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    // A blocking read with row and slice pitch 0, so OpenCL packs rows tightly, as get_length
    // assumes.
    if (set_last_error(clEnqueueReadImage(command_queue_, image_, CL_TRUE, origin, region, 0, 0, buffer, 0,
                                          nullptr, nullptr)) != CL_SUCCESS)
        return Error(error_codes::operation_failed, "Texture could not be read");
    return Error();
}

Error TextureHolder::get_contents(std::vector<float>& buffer) const {
    const std::uint64_t length = get_length();
    // Rounds up to whole floats: 10 bytes gives 3 floats, which is 12 bytes of storage.
    buffer.resize((length + sizeof(float) - 1) / sizeof(float));
    return get_contents(buffer.data(), length);
}

Error TextureHolder::copy_to_device(void* buffer) const {
    if (!buffer) return Error(error_codes::bad_buffer, "Target buffer is undefined");
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {desc_.width, desc_.height, desc_.depth};
    // Copies the whole region into the buffer at offset 0 without waiting; the void* is taken as a
    // cl_mem handle.
    if (set_last_error(clEnqueueCopyImageToBuffer(command_queue_, image_, static_cast<cl_mem>(buffer), origin, region,
                                                  0, 0, nullptr, nullptr)) != CL_SUCCESS)
        return Error(error_codes::operation_failed, "Texture could not be copied to device");
    return Error();
}

} // namespace quenatix::opencl

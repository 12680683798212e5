/*
 * Moves whole RGBA float pictures between a caller's buffer and a texture through OpenCL.
 * Rgba2Texture::set either builds the texture straight over a device buffer or runs the upload
 * kernel on the frame. A host frame is read through a HostFrameView. RgbaFromTexture::transfer
 * picks one of four ways out: a kernel or copy into a device buffer, a plain read for float
 * textures, the download kernel writing into a viewed host frame, or a host-side read widened by
 * widen_to_float and half_to_float. Failures surface as std::runtime_error, and a HostFrameView
 * must be finished before the caller touches its frame.
 */
#include "gpu/transfer.h"

#include <CL/cl.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gpu/memory.h"

namespace quenatix {

namespace detail {

// The sign bit moves from bit 15 to bit 31; exponent and mantissa are then rebuilt for the float
// layout.
float half_to_float(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
    std::uint32_t exponent = (half >> 10) & 0x1Fu;
    std::uint32_t mantissa = half & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        // An all-ones half exponent maps to an all-ones float exponent, and the mantissa shifted
        // up keeps NaN payload bits.
        bits = sign | 0x7F800000u | (mantissa << 13);  // inf / NaN
    } else if (exponent != 0) {
        // Rebias from 15 to 127 (+112) and widen the 10-bit mantissa to 23 bits. Half 0x3C00 has
        // exponent 15 and mantissa 0, giving float exponent 127, that is 1.0f.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        // A zero exponent and mantissa keeps only the sign, so -0 stays -0.
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        exponent = 113;
        // Shifts until the implicit bit (0x400) is set, lowering the exponent each time. Half
        // 0x0001 shifts 10 times to exponent 103 (2^-24), and the mask then drops the implicit
        // bit.
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    // The memcpy reinterprets the assembled bits as a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace detail

namespace {

// Each constructor compares its kernel_name with these names; any other name sets custom_kernel_,
// which turns off the shortcut paths.
constexpr const char* upload_kernel = "kernel_buffer_to_texture";
constexpr const char* download_kernel = "kernel_texture_to_buffer";

// Converts texels stored in a non-float format into float channels.
void widen_to_float(const std::vector<std::uint8_t>& raw, TextureDesc::PixelFormat format, float* out,
                    std::size_t channels) {
    // `channels` counts scalar elements, not texels, so raw must hold channels times the element
    // size in bytes. Integers are converted unscaled: an 8-bit 255 becomes 255.0f.
    for (std::size_t i = 0; i < channels; ++i) {
        switch (format) {
        case TextureDesc::rgba16float: {
            std::uint16_t h;
            std::memcpy(&h, &raw[i * 2], 2);
            out[i] = detail::half_to_float(h);
            break;
        }
        case TextureDesc::rgba8uint: out[i] = static_cast<float>(raw[i]); break;
        case TextureDesc::rgba16uint: {
            std::uint16_t v;
            std::memcpy(&v, &raw[i * 2], 2);
            out[i] = static_cast<float>(v);
            break;
        }
        case TextureDesc::rgba32uint: {
            std::uint32_t v;
            std::memcpy(&v, &raw[i * 4], 4);
            out[i] = static_cast<float>(v);
            break;
        }
        case TextureDesc::rgba32float: std::memcpy(&out[i], &raw[i * 4], 4); break;
        }
    }
}

// Turns a failing Error into an exception carrying its message, so the transfer paths cannot
// continue with unread pixels.
void throw_if(const Error& error) {
    if (error) throw std::runtime_error(error.message());
}

// A host frame that the device reads or writes in place (CL_MEM_USE_HOST_PTR): a CPU device then
// converts it on every core instead of the host copying it first. The frame belongs to the caller,
// so finish() must run before the view goes; it also makes the device's writes visible.
class HostFrameView {
public:
    // The OpenCL context comes from the queue, so the buffer belongs to the same context as the
    // kernels run on it. device_writes picks write-only or read-only access for the device.
    HostFrameView(const void* command_queue, const void* frame, std::uint64_t bytes, bool device_writes)
        : queue_(static_cast<cl_command_queue>(const_cast<void*>(command_queue))), bytes_(bytes) {
        cl_context context = nullptr;
        cl_int status = clGetCommandQueueInfo(queue_, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr);
        if (status == CL_SUCCESS)
            mem_ = clCreateBuffer(context, (device_writes ? CL_MEM_WRITE_ONLY : CL_MEM_READ_ONLY) | CL_MEM_USE_HOST_PTR,
                                  bytes, const_cast<void*>(frame), &status);
        // A failed context query skips buffer creation, but its status still reaches this check,
        // so both failures throw.
        if (status != CL_SUCCESS || !mem_)
            throw std::runtime_error("Device memory could not be allocated with size: " + std::to_string(bytes));
        holder_ = MemoryHolder::Make(command_queue, mem_);
    }
    // Waits for the queue before releasing, so no enqueued command still uses the caller's memory
    // through this buffer.
    ~HostFrameView() {
        if (mem_) {
            clFinish(queue_);
            clReleaseMemObject(mem_);
        }
    }
    // Copies are deleted because each copy would release the same cl_mem in its destructor.
    HostFrameView(const HostFrameView&) = delete;
    HostFrameView& operator=(const HostFrameView&) = delete;

    const std::shared_ptr<MemoryHolder>& memory() const { return holder_; }

    // Waits for the device and maps the frame, so that its contents are the host's again.
    void finish() {
        cl_int status = CL_SUCCESS;
        // A blocking map followed by an unmap is how a CL_MEM_USE_HOST_PTR buffer hands its
        // contents back to host memory. Each later step runs only if the earlier ones succeeded,
        // and any failure throws.
        void* mapped = clEnqueueMapBuffer(queue_, mem_, CL_TRUE, CL_MAP_READ, 0, bytes_, 0, nullptr, nullptr, &status);
        if (status == CL_SUCCESS) status = clEnqueueUnmapMemObject(queue_, mem_, mapped, 0, nullptr, nullptr);
        if (status == CL_SUCCESS) status = clFinish(queue_);
        if (status != CL_SUCCESS) throw std::runtime_error("Memory could not be read");
    }

private:
    cl_command_queue queue_;
    std::uint64_t bytes_;
    cl_mem mem_ = nullptr;
    std::shared_ptr<MemoryHolder> holder_;
};

} // namespace

// The constructor ends by calling set, so constructing the object performs the first upload.
Rgba2Texture::Rgba2Texture(const void* command_queue, const float* buffer, std::uint64_t width, std::uint64_t height,
                           bool buffer_is_device, bool half_precision, const std::string& kernel_name,
                           bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      half_precision_(half_precision),
      custom_kernel_(kernel_name != upload_kernel) {
    set(buffer, width, height, buffer_is_device);
}

Rgba2Texture::~Rgba2Texture() { texture_.reset(); }

// The sides and the device flag are stored even for a null buffer, which returns before texture_
// is touched.
void Rgba2Texture::set(const float* buffer, std::uint64_t width, std::uint64_t height, bool buffer_is_device) {
    width_ = width;
    height_ = height;
    buffer_is_device_ = buffer_is_device;
    if (!buffer) return;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.channels = 4;
    desc.pixel_format = half_precision_ ? TextureDesc::rgba16float : TextureDesc::rgba32float;
    desc.type = TextureDesc::i2d;
    desc.mem_flags = MemFlags::read_write;

    // A device buffer with the default kernel and full precision becomes the texture directly, and
    // no kernel runs.
    if (buffer_is_device && !custom_kernel_ && !half_precision_) {
        texture_ = TextureHolder::Make(get_command_queue(), desc, buffer, true);
        return;
    }

    // The texture is made before any upload, into a local, so a throw below leaves texture_ as it
    // was.
    auto texture = TextureHolder::Make(get_command_queue(), desc);
    std::unique_ptr<HostFrameView> view;
    if (!buffer_is_device)
        view = std::make_unique<HostFrameView>(get_command_queue(), buffer, width * height * 4 * sizeof(float), false);
    const std::shared_ptr<MemoryHolder> input =
        view ? view->memory() : MemoryHolder::Make(get_command_queue(), static_cast<const void*>(buffer));
    // The buffer is kernel argument 0 and the texture argument 1, and the launch covers the
    // texture's size.
    execute([&](CommandEncoder& encoder) {
        encoder.set_memory(input, 0);
        encoder.set_texture(texture, 1);
        return texture_size(texture);
    });
    // The view must finish before it is destroyed and before the caller reuses the frame, since
    // the kernel reads the frame in place.
    if (view) view->finish();
    texture_ = std::move(texture);
}

std::shared_ptr<TextureHolder> Rgba2Texture::get_texture() const { return texture_; }

RgbaFromTexture::RgbaFromTexture(const void* command_queue, float* buffer,
                                 const std::shared_ptr<TextureHolder>& texture, bool buffer_is_device,
                                 bool half_precision, const std::string& kernel_name, bool wait_until_completed,
                                 const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      buffer_is_device_(buffer_is_device),
      half_precision_(half_precision),
      custom_kernel_(kernel_name != download_kernel) {
    // transfer runs inside the constructor, so the object has done all its work once it is
    // constructed.
    transfer(buffer, texture);
}

void RgbaFromTexture::transfer(float* buffer, const std::shared_ptr<TextureHolder>& texture) {
    if (!texture) throw std::runtime_error("No texture to read from");
    const TextureDesc::PixelFormat format = texture->get_pixel_format();
    // The caller's flag may not match the texture: any format other than float needs converting.
    const bool stored_as_float = format == TextureDesc::rgba32float;

    // A device buffer goes through the kernel whenever a custom kernel, half precision or a
    // non-float texture is involved; only the remaining case is a plain copy_to_device.
    if (buffer_is_device_) {
        if (custom_kernel_ || half_precision_ || !stored_as_float) {
            auto output = MemoryHolder::Make(get_command_queue(), static_cast<const void*>(buffer));
            execute([&](CommandEncoder& encoder) {
                encoder.set_texture(texture, 0);
                encoder.set_memory(output, 1);
                return texture_size(texture);
            });
        } else {
            throw_if(texture->copy_to_device(buffer));
        }
        return;
    }

    // The null check guards only the host paths below, because the device branch has already
    // returned.
    if (!buffer) throw std::runtime_error("Target buffer is undefined");
    if (stored_as_float) {
        // A float texture is read straight into the caller's buffer, which must hold get_length()
        // bytes.
        throw_if(texture->get_contents(buffer, texture->get_length()));
        return;
    }
    if (!custom_kernel_ && format == TextureDesc::rgba16float && texture->get_channels() == 4 &&
        texture->get_depth() <= 1) {
        // Widened by the download kernel straight into the caller's frame.
        HostFrameView view(get_command_queue(), buffer,
                           texture->get_width() * texture->get_height() * 4 * sizeof(float), true);
        execute([&](CommandEncoder& encoder) {
            encoder.set_texture(texture, 0);
            encoder.set_memory(view.memory(), 1);
            return texture_size(texture);
        });
        // The floats are in the caller's frame only after finish returns; the view's destructor
        // then releases the buffer.
        view.finish();
        return;
    }
    // Every remaining case is read as raw bytes and widened on the host. A 640 x 480 x 1 x 4
    // texture gives 1,228,800 elements, twice that many bytes for rgba16float.
    std::vector<std::uint8_t> raw(texture->get_length());
    throw_if(texture->get_contents(raw.data(), raw.size()));
    const std::size_t channels =
        texture->get_width() * texture->get_height() * texture->get_depth() * texture->get_channels();
    widen_to_float(raw, format, buffer, channels);
}

} // namespace quenatix

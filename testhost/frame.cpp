// Rendering: the frame's images in host memory or OpenCL memory, the render actions, and the copy
// back into the caller's picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "testhost/host_internal.h"
#include "testhost/schemas.h"

namespace quenatix::testhost {

namespace {

// Bytes of one RGBA float pixel: 4 channels of 4 bytes each, so 16.
constexpr int kPixelBytes = 4 * static_cast<int>(sizeof(float));

// Function-local static, so it exists on first use; it guards image_owners, which every instance
// of the process shares.
std::mutex& owners_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Which instance each image handed out belongs to.
std::map<OfxPropertySetHandle, InstanceState*>& image_owners() {
    // Lets release_frame_image find the owning instance from the handle alone, because the plug-in
    // hands back only the handle.
    static std::map<OfxPropertySetHandle, InstanceState*> owners;
    return owners;
}

// Rect ends are exclusive, so {0, 0, 4, 3} is 4 wide and 3 high. A malformed rect gives zero or
// negative sizes, which check_picture rejects.
int width_of(const OfxRectI& r) { return r.x2 - r.x1; }
int height_of(const OfxRectI& r) { return r.y2 - r.y1; }

// Row y starts at data plus (y - y1) * row_bytes. With negative row_bytes, as FloatImage::view
// gives for top-down storage, data is row y1 and higher rows lie at lower addresses: row_bytes -64
// and y = y1 + 2 give data - 128.
const unsigned char* row_of(const HostImage& image, int y) {
    return static_cast<const unsigned char*>(image.data) +
           static_cast<long long>(y - image.bounds.y1) * image.row_bytes;
}

unsigned char* row_of(HostImage& image, int y) {
    return static_cast<unsigned char*>(image.data) + static_cast<long long>(y - image.bounds.y1) * image.row_bytes;
}

// Any depth other than byte or short counts as 4 bytes, so float and unknown strings are treated
// alike.
int channel_bytes(const std::string& depth) {
    if (depth == kOfxBitDepthByte) return 1;
    if (depth == kOfxBitDepthShort) return 2;
    return 4;
}

// Host memory in another depth: the caller's floats are quantised on the way in, and the render
// window comes back as floats.
void to_depth(const FrameImage& frame, std::vector<unsigned char>& out) {
    // The converted copy is packed, with no row padding, and is always stored with y increasing
    // upward in memory, whatever the sign of the caller's row_bytes.
    const int bytes = channel_bytes(frame.depth);
    const OfxRectI& b = frame.caller.bounds;
    const int row = width_of(b) * 4 * bytes;
    out.assign(static_cast<std::size_t>(row) * static_cast<std::size_t>(height_of(b)), 0);
    // Full scale is 255 for bytes and 65535 for shorts; only those two depths reach this code.
    const double top = bytes == 1 ? 255.0 : 65535.0;
    for (int y = b.y1; y < b.y2; ++y) {
        const float* in = reinterpret_cast<const float*>(row_of(frame.caller, y));
        unsigned char* dst = out.data() + static_cast<std::size_t>(y - b.y1) * static_cast<std::size_t>(row);
        for (int i = 0; i < width_of(b) * 4; ++i) {
            // Clamp to 0..1, scale, and add 0.5 so that the truncating cast rounds. For a byte,
            // 0.5 gives 128.0, which becomes 128; a value of 1.3 is clamped to 1 and gives 255.
            const double v = std::clamp(static_cast<double>(in[i]), 0.0, 1.0) * top + 0.5;
            if (bytes == 1)
                dst[i] = static_cast<unsigned char>(v);
            else
                reinterpret_cast<unsigned short*>(dst)[i] = static_cast<unsigned short>(v);
        }
    }
}

// Converts only the render window back to floats in the caller's picture, so caller pixels outside
// the window keep their values.
void from_depth(FrameImage& frame, const OfxRectI& window) {
    const int bytes = channel_bytes(frame.depth);
    const OfxRectI& b = frame.caller.bounds;
    const int row = width_of(b) * 4 * bytes;
    const double top = bytes == 1 ? 255.0 : 65535.0;
    for (int y = window.y1; y < window.y2; ++y) {
        float* out = reinterpret_cast<float*>(row_of(frame.caller, y));
        const unsigned char* src =
            frame.converted.data() + static_cast<std::size_t>(y - b.y1) * static_cast<std::size_t>(row);
        // The indices count channels, not pixels: the window starts (window.x1 - b.x1) * 4 floats
        // into the row.
        for (int i = (window.x1 - b.x1) * 4; i < (window.x2 - b.x1) * 4; ++i) {
            const double v = bytes == 1 ? src[i] : reinterpret_cast<const unsigned short*>(src)[i];
            // Integer back to float: 128 / 255 gives about 0.502. Values above 1 were lost by the
            // clamp in to_depth.
            out[i] = static_cast<float>(v / top);
        }
    }
}

// Allocation and resource failures map to kOfxStatErrMemory; every other OpenCL error maps to
// kOfxStatFailed.
OfxStatus cl_status(cl_int error) {
    return error == CL_MEM_OBJECT_ALLOCATION_FAILURE || error == CL_OUT_OF_RESOURCES ||
                   error == CL_OUT_OF_HOST_MEMORY
               ? kOfxStatErrMemory
               : kOfxStatFailed;
}

// Makes the frame's pixels available in the form of the render's mode. Caller holds the image mutex.
OfxStatus prepare(InstanceState& instance, FrameImage& frame) {
    // Fetching a clip a second time in the same frame reuses the first preparation instead of
    // allocating again.
    if (frame.prepared) return kOfxStatOK;
    const OfxRectI& b = frame.caller.bounds;
    const int width = width_of(b);
    const int height = height_of(b);
    switch (instance.mode) {
    case ImageMode::host_memory:
        // Float host memory is handed over as it is, so the plug-in writes straight into the
        // caller's output and read_back has nothing to copy.
        if (frame.depth == kOfxBitDepthFloat) {
            frame.data = frame.caller.data;
            frame.row_bytes = frame.caller.row_bytes;
        } else {
            to_depth(frame, frame.converted);
            frame.data = frame.converted.data();
            // The row pitch of the packed converted copy, for example 10 pixels of shorts give 10
            // * 4 * 2 = 80 bytes.
            frame.row_bytes = width * 4 * channel_bytes(frame.depth);
        }
        break;
    case ImageMode::opencl_buffer: {
        ClDevice* device = instance.host->cl.get();
        // The buffer keeps the caller's row pitch, padding included, so read_back can use the same
        // offsets. render rejects negative pitches for OpenCL before this point.
        const int row_bytes = std::abs(frame.caller.row_bytes);
        cl_int error = CL_SUCCESS;
        frame.memory = clCreateBuffer(device->context(), CL_MEM_READ_WRITE,
                                      static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height),
                                      nullptr, &error);
        if (error != CL_SUCCESS) return cl_status(error);
        // The copy goes row by row, width * 16 bytes each, so row padding is not copied. The loop
        // stops at the first failing write.
        for (int y = b.y1; y < b.y2 && error == CL_SUCCESS; ++y) {
            error = clEnqueueWriteBuffer(device->queue(), frame.memory, CL_TRUE,
                                         static_cast<std::size_t>(y - b.y1) * static_cast<std::size_t>(row_bytes),
                                         static_cast<std::size_t>(width) * kPixelBytes, row_of(frame.caller, y), 0,
                                         nullptr, nullptr);
        }
        if (error != CL_SUCCESS) return cl_status(error);
        frame.data = frame.memory;
        frame.row_bytes = row_bytes;
        break;
    }
    case ImageMode::opencl_image: {
        ClDevice* device = instance.host->cl.get();
        // A 2D RGBA float image the size of the caller's bounds.
        const cl_image_format format{CL_RGBA, CL_FLOAT};
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = static_cast<std::size_t>(width);
        desc.image_height = static_cast<std::size_t>(height);
        cl_int error = CL_SUCCESS;
        frame.memory = clCreateImage(device->context(), CL_MEM_READ_WRITE, &format, &desc, nullptr, &error);
        if (error != CL_SUCCESS) return cl_status(error);
        // Rows bottom-up and packed, as the image stores them.
        std::vector<float> packed(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        for (int y = b.y1; y < b.y2; ++y)
            std::memcpy(&packed[static_cast<std::size_t>(y - b.y1) * static_cast<std::size_t>(width) * 4],
                        row_of(frame.caller, y), static_cast<std::size_t>(width) * kPixelBytes);
        const std::size_t origin[3] = {0, 0, 0};
        const std::size_t region[3] = {static_cast<std::size_t>(width), static_cast<std::size_t>(height), 1};
        error = clEnqueueWriteImage(device->queue(), frame.memory, CL_TRUE, origin, region, 0, 0, packed.data(), 0,
                                    nullptr, nullptr);
        // A failure here leaves frame.memory set and prepared false; release_memory frees that
        // memory at the end of the frame.
        if (error != CL_SUCCESS) return cl_status(error);
        // In image mode OfxImagePropData is null and the pixels are reachable only through the
        // OpenCL image property. The row pitch is the packed width, for example 8 pixels give 128
        // bytes.
        frame.data = nullptr;
        frame.opencl_image = frame.memory;
        frame.row_bytes = width * kPixelBytes;
        break;
    }
    }
    // Set only after success, so a failed preparation is tried again on the next fetch.
    frame.prepared = true;
    return kOfxStatOK;
}

// Copies the render window of the output back into the caller's picture.
Error read_back(InstanceState& instance, const OfxRectI& window) {
    // Only the output is copied back; the source is never written back.
    FrameImage& frame = instance.output;
    // If the plug-in never fetched the output, nothing was prepared and the caller's picture is
    // left as it was.
    if (!frame.prepared) return {};
    const OfxRectI& b = frame.caller.bounds;
    const int width = width_of(window);
    switch (instance.mode) {
    case ImageMode::host_memory:
        if (frame.depth != kOfxBitDepthFloat) from_depth(frame, window);
        return {};
    case ImageMode::opencl_buffer:
    case ImageMode::opencl_image: {
        cl_command_queue queue = instance.host->cl->queue();
        // Waits for every queued command, including the plug-in's kernels, before reading back.
        cl_int error = clFinish(queue);
        // Holds one row of the window at a time.
        std::vector<float> rows(static_cast<std::size_t>(width) * 4);
        for (int y = window.y1; y < window.y2 && error == CL_SUCCESS; ++y) {
            if (instance.mode == ImageMode::opencl_buffer) {
                // Byte offset of the window's first pixel in row y: the row index times the buffer
                // pitch, plus the column offset times 16. For example, pitch 160, y - b.y1 = 2 and
                // window.x1 - b.x1 = 3 give 320 + 48 = 368.
                const std::size_t offset =
                    static_cast<std::size_t>(y - b.y1) * static_cast<std::size_t>(frame.row_bytes) +
                    static_cast<std::size_t>(window.x1 - b.x1) * kPixelBytes;
                error = clEnqueueReadBuffer(queue, frame.memory, CL_TRUE, offset,
                                            static_cast<std::size_t>(width) * kPixelBytes, rows.data(), 0, nullptr,
                                            nullptr);
            } else {
                // The image origin is in pixels relative to the bounds, and the region is one row
                // of the window.
                const std::size_t origin[3] = {static_cast<std::size_t>(window.x1 - b.x1),
                                               static_cast<std::size_t>(y - b.y1), 0};
                const std::size_t region[3] = {static_cast<std::size_t>(width), 1, 1};
                error = clEnqueueReadImage(queue, frame.memory, CL_TRUE, origin, region, 0, 0, rows.data(), 0,
                                           nullptr, nullptr);
            }
            // Written at the window's column in the caller's row. row_of handles either sign of
            // the caller's pitch.
            if (error == CL_SUCCESS)
                std::memcpy(row_of(frame.caller, y) + static_cast<std::size_t>(window.x1 - b.x1) * kPixelBytes,
                            rows.data(), static_cast<std::size_t>(width) * kPixelBytes);
        }
        // The message carries the numeric OpenCL error of the first failing read.
        if (error != CL_SUCCESS)
            return Error(error_codes::operation_failed, "reading the output back failed: " + std::to_string(error));
        return {};
    }
    }
    return {};
}

// Frees any OpenCL memory and then resets the whole frame, clearing prepared, the converted copy
// and the caller picture.
void release_memory(FrameImage& frame) {
    if (frame.memory) clReleaseMemObject(frame.memory);
    frame = FrameImage{};
}

// Requires pixels, positive bounds, a row of at least width * 16 bytes in magnitude, and a pitch
// that is a multiple of 4. For example, a width of 10 needs a pitch of at least 160 or at most
// -160.
Error check_picture(const HostImage& image, const char* what) {
    const std::string name = what;
    if (!image.data) return Error(error_codes::bad_buffer, name + " has no pixels");
    if (width_of(image.bounds) <= 0 || height_of(image.bounds) <= 0)
        return Error(error_codes::bad_buffer, name + " has empty bounds");
    if (std::abs(image.row_bytes) < width_of(image.bounds) * kPixelBytes || image.row_bytes % 4 != 0)
        return Error(error_codes::bad_buffer, name + " has rows too short or not float-aligned");
    return {};
}

// Ends are exclusive on both rects, so a rect equal to outer counts as inside.
bool inside(const OfxRectI& inner, const OfxRectI& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

} // namespace

// ---- FloatImage -----------------------------------------------------------------------------------

FloatImage::FloatImage(OfxRectI bounds, int padding_floats, bool top_down)
    : bounds_(bounds), row_floats_(std::max(0, width_of(bounds)) * 4 + std::max(0, padding_floats)),
      top_down_(top_down),
      storage_(static_cast<std::size_t>(row_floats_) * static_cast<std::size_t>(std::max(0, height_of(bounds))),
               0.0f) {}

// Top-down storage keeps the highest y first: with a height of 3, y = y1 maps to stored row 2.
// row_floats_ includes any padding.
float* FloatImage::pixel(int x, int y) {
    const int row = top_down_ ? height() - 1 - (y - bounds_.y1) : y - bounds_.y1;
    return &storage_[static_cast<std::size_t>(row) * static_cast<std::size_t>(row_floats_) +
                     static_cast<std::size_t>(x - bounds_.x1) * 4];
}

// Shares the index computation of the non-const overload; the const_cast only reuses that code.
const float* FloatImage::pixel(int x, int y) const { return const_cast<FloatImage*>(this)->pixel(x, y); }

// data points at pixel (x1, y1). For top-down storage that is the last stored row, and the
// negative pitch makes higher y move back toward row 0. For example, width 2 with no padding gives
// row_floats 8 and row_bytes -32.
HostImage FloatImage::view() {
    HostImage image;
    image.bounds = bounds_;
    image.data = pixel(bounds_.x1, bounds_.y1);
    image.row_bytes = (top_down_ ? -1 : 1) * row_floats_ * static_cast<int>(sizeof(float));
    return image;
}

// Sets every pixel inside the bounds; padding floats keep their zero from construction.
void FloatImage::fill(float r, float g, float b, float a) {
    for (int y = bounds_.y1; y < bounds_.y2; ++y) {
        for (int x = bounds_.x1; x < bounds_.x2; ++x) {
            float* p = pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

// ---- OpenCL ---------------------------------------------------------------------------------------

Result<std::unique_ptr<ClDevice>> ClDevice::create() {
    cl_uint platform_count = 0;
    // The first call only counts platforms; with none, no device can exist.
    if (clGetPlatformIDs(0, nullptr, &platform_count) != CL_SUCCESS || platform_count == 0)
        return make_unexpected(Error(error_codes::operation_failed, "no OpenCL platform"));
    std::vector<cl_platform_id> platforms(platform_count);
    clGetPlatformIDs(platform_count, platforms.data(), nullptr);
    for (cl_platform_id platform : platforms) {
        cl_device_id device = nullptr;
        // Takes the first device of any type on each platform and skips platforms that give none.
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS) continue;
        cl_int error = CL_SUCCESS;
        std::unique_ptr<ClDevice> result(new ClDevice());
        result->context_ = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        // On continue, result is destroyed, and its destructor releases a context made before a
        // queue failure.
        if (error != CL_SUCCESS) continue;
        result->queue_ = clCreateCommandQueue(result->context_, device, 0, &error);
        if (error != CL_SUCCESS) continue;
        // The first platform that yields both a context and a queue is used.
        return result;
    }
    return make_unexpected(Error(error_codes::operation_failed, "no usable OpenCL device"));
}

ClDevice::~ClDevice() {
    // Finishes pending commands before releasing the queue and then the context.
    if (queue_) {
        clFinish(queue_);
        clReleaseCommandQueue(queue_);
    }
    if (context_) clReleaseContext(context_);
}

// ---- images of the frame --------------------------------------------------------------------------

OfxStatus fetch_frame_image(InstanceState& instance, ClipObject& clip, double time, OfxPropertySetHandle* handle) {
    // Held for the whole fetch, preparation included, so fetches from several threads prepare a
    // frame only once.
    std::lock_guard<std::mutex> lock(instance.image_mutex);
    if (!instance.has_frame) return kOfxStatFailed;  // images exist only while a frame is rendered
    // Any clip not named as the output is treated as the source.
    const bool is_output = clip.name == kOfxImageEffectOutputClipName;
    FrameImage& frame = is_output ? instance.output : instance.source;
    // A missing source, or one without a clip, fails the fetch.
    if (!frame.connected) return kOfxStatFailed;
    const OfxStatus status = prepare(instance, frame);
    if (status != kOfxStatOK) return status;

    auto image = std::make_unique<ImageObject>();
    image->clip = &clip;
    image->props.set_kind("image of " + clip.name);
    define_image_props(image->props);
    const OfxRectI& b = frame.caller.bounds;
    // The region of definition is the source bounds when a source is connected, otherwise the
    // output bounds.
    const OfxRectI rod = instance.source.connected ? instance.source.caller.bounds : instance.output.caller.bounds;
    image->props.set_pointer(kOfxImagePropData, frame.data);
    image->props.set_ints(kOfxImagePropBounds, {b.x1, b.y1, b.x2, b.y2});
    image->props.set_ints(kOfxImagePropRegionOfDefinition, {rod.x1, rod.y1, rod.x2, rod.y2});
    image->props.set_int(kOfxImagePropRowBytes, frame.row_bytes);
    image->props.set_string(kOfxImageEffectPropPixelDepth, frame.depth);
    image->props.set_string(kOfxImageEffectPropComponents, clip.props.get_string(kOfxImageEffectPropComponents));
    image->props.set_doubles(kOfxImageEffectPropRenderScale, {instance.render_scale.x, instance.render_scale.y});
    // The counter rises with each fetch of the instance, so two fetches of one clip at one time
    // still differ, for example "<clip>@1.000000#3" and "<clip>@1.000000#4".
    image->props.set_string(kOfxImagePropUniqueIdentifier,
                            clip.name + "@" + std::to_string(time) + "#" + std::to_string(++instance.image_counter));
    image->props.set_pointer(kOfxImageEffectPropOpenCLImage, frame.opencl_image);
    *handle = image->props.handle();
    {
        // Lock order is image_mutex, then the owners mutex; release_frame takes them in the same
        // order.
        std::lock_guard<std::mutex> owners(owners_mutex());
        image_owners()[*handle] = &instance;
    }
    // The instance owns the image, so the handle stays valid until it is released or the frame
    // ends.
    instance.images.push_back(std::move(image));
    return kOfxStatOK;
}

OfxStatus release_frame_image(OfxPropertySetHandle handle) {
    InstanceState* instance = nullptr;
    {
        // The owner entry is removed under the owners lock alone, and that lock is dropped before
        // the instance lock is taken, so the two locks are never held in the reverse order.
        std::lock_guard<std::mutex> owners(owners_mutex());
        auto found = image_owners().find(handle);
        // Unknown handles get kOfxStatErrBadHandle, and so does a second release of the same
        // handle, because its entry is already gone.
        if (found == image_owners().end()) return kOfxStatErrBadHandle;
        instance = found->second;
        image_owners().erase(found);
    }
    std::lock_guard<std::mutex> lock(instance->image_mutex);
    auto& images = instance->images;
    // Destroys the ImageObject, and with it the property set behind the handle.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const std::unique_ptr<ImageObject>& image) { return image->props.handle() == handle; }),
                 images.end());
    return kOfxStatOK;
}

void InstanceState::release_frame() {
    std::lock_guard<std::mutex> lock(image_mutex);
    // Images still held at the end are reported as a problem and their owner entries dropped, so a
    // later release of those handles gets kOfxStatErrBadHandle.
    if (!images.empty()) {
        host->problem(std::to_string(images.size()) + " image(s) not released by the end of the render");
        std::lock_guard<std::mutex> owners(owners_mutex());
        for (const auto& image : images) image_owners().erase(image->props.handle());
        images.clear();
    }
    // Frees the OpenCL memory of both frames and clears their prepared state for the next render.
    release_memory(source);
    release_memory(output);
    has_frame = false;
}

// ---- render ---------------------------------------------------------------------------------------

Result<RenderResult> Instance::render(const RenderRequest& request) {
    InstanceState& s = *state_;
    if (!s.alive) return make_unexpected(Error(error_codes::operation_failed, "the instance is gone"));
    HostImpl& host = *s.host;
    // Output checks come before anything else; the source is checked only when it has pixels,
    // because null data means no source.
    if (Error error = check_picture(request.output, "the output")) return make_unexpected(error);
    if (request.source.data) {
        if (Error error = check_picture(request.source, "the source")) return make_unexpected(error);
    }
    // Without a window, the whole output is rendered.
    const OfxRectI window = request.window.value_or(request.output.bounds);
    if (width_of(window) <= 0 || height_of(window) <= 0 || !inside(window, request.output.bounds))
        return make_unexpected(Error(error_codes::bad_buffer, "the render window must lie inside the output"));

    ClipObject* output_clip = s.effect->find_clip(kOfxImageEffectOutputClipName);
    ClipObject* source_clip = s.effect->find_clip(kOfxImageEffectSimpleSourceClipName);
    if (!output_clip) return make_unexpected(Error(error_codes::not_found, "the instance has no output clip"));
    const std::string output_depth = output_clip->props.get_string(kOfxImageEffectPropPixelDepth);
    // Without a source clip, the source depth counts as float so it passes the OpenCL depth check.
    const std::string source_depth =
        source_clip ? source_clip->props.get_string(kOfxImageEffectPropPixelDepth) : kOfxBitDepthFloat;

    cl_command_queue queue = nullptr;
    if (request.mode != ImageMode::host_memory) {
        const PropertySet& d = s.effect->props;
        // Buffer mode is allowed unless the plug-in says "false"; image mode only when it says
        // exactly "true".
        const bool supported = request.mode == ImageMode::opencl_buffer
                                   ? d.get_string(kOfxImageEffectPropOpenCLRenderSupported) != "false"
                                   : d.get_string(kOfxImageEffectPropOpenCLSupported) == "true";
        if (!host.options.opencl || !supported)
            return make_unexpected(Error(error_codes::not_supported_format, "OpenCL rendering of this kind is not offered"));
        // Both clips must be float, because the OpenCL paths in prepare copy 16-byte pixels
        // unconverted.
        if (output_depth != kOfxBitDepthFloat || source_depth != kOfxBitDepthFloat)
            return make_unexpected(Error(error_codes::not_supported_format, "OpenCL images are float only"));
        if (request.output.row_bytes < 0 || request.source.row_bytes < 0)
            return make_unexpected(Error(error_codes::bad_buffer, "OpenCL rendering needs bottom-up rows"));
        Result<ClDevice*> device = host.opencl();
        if (!device) return make_unexpected(device.error());
        // The queue is given to the plug-in through define_common; it stays null in host-memory
        // mode.
        queue = device.value()->queue();
    }

    {
        // Frame state is set under the image mutex, because fetches on other threads read it.
        std::lock_guard<std::mutex> lock(s.image_mutex);
        s.has_frame = true;
        s.mode = request.mode;
        s.frame_time = request.time;
        s.time = request.time;
        s.render_scale = request.render_scale;
        // Replacing both frames drops any preparation left from an earlier render.
        s.source = FrameImage{};
        s.source.caller = request.source;
        // The source is connected only when there are pixels and a source clip; the clip's
        // connected property below mirrors this.
        s.source.connected = request.source.data != nullptr && source_clip != nullptr;
        s.source.depth = source_depth;
        s.output = FrameImage{};
        s.output.caller = request.output;
        s.output.connected = true;
        s.output.depth = output_depth;
    }
    if (source_clip) source_clip->props.set_int(kOfxImageClipPropConnected, s.source.connected ? 1 : 0);

    const bool opencl = request.mode != ImageMode::host_memory;
    // Properties shared by the sequence arguments and the render arguments, so both carry the same
    // scale, OpenCL flag and queue.
    auto define_common = [&](PropertySet& args) {
        args.define_double(kOfxImageEffectPropRenderScale, {request.render_scale.x, request.render_scale.y}, 2, true);
        args.define_int(kOfxImageEffectPropSequentialRenderStatus, {0}, 1, true);
        args.define_int(kOfxImageEffectPropInteractiveRenderStatus, {0}, 1, true);
        args.define_int(kOfxImageEffectPropOpenCLEnabled, {opencl ? 1 : 0}, 1, true);
        args.define_pointer(kOfxImageEffectPropOpenCLCommandQueue, 1, true);
        args.set_pointer(kOfxImageEffectPropOpenCLCommandQueue, queue);
    };
    const std::vector<int> window_values = {window.x1, window.y1, window.x2, window.y2};

    RenderResult result;
    PropertySet identity_in("is-identity arguments");
    identity_in.define_double(kOfxPropTime, {request.time}, 1, true);
    identity_in.define_string(kOfxImageEffectPropFieldToRender, {kOfxImageFieldNone}, 1, true);
    identity_in.define_int(kOfxImageEffectPropRenderWindow, window_values, 4, true);
    identity_in.define_double(kOfxImageEffectPropRenderScale, {request.render_scale.x, request.render_scale.y}, 2, true);
    PropertySet identity_out("is-identity results");
    // Output defaults: an empty clip name and the request time.
    identity_out.define_string(kOfxPropName, {""});
    identity_out.define_double(kOfxPropTime, {request.time});
    const OfxStatus identity =
        host.call(*s.plugin, kOfxImageEffectActionIsIdentity, s.effect->handle(), &identity_in, &identity_out);
    // A plug-in that reports identity is not rendered; the host copies the named clip itself.
    if (identity == kOfxStatOK) {
        result.identity = true;
        result.identity_clip = identity_out.get_string(kOfxPropName);
        // Only the simple source clip is passed through, and only when a source is connected.
        if (result.identity_clip == kOfxImageEffectSimpleSourceClipName && s.source.connected) {
            // The host passes the source through; the output outside the source reads as transparent black.
            HostImage out = request.output;
            for (int y = window.y1; y < window.y2; ++y) {
                float* dst = reinterpret_cast<float*>(row_of(out, y));
                for (int x = window.x1; x < window.x2; ++x) {
                    float* p = dst + static_cast<std::ptrdiff_t>(x - out.bounds.x1) * 4;
                    const OfxRectI& sb = request.source.bounds;
                    // Window pixels outside the source bounds become zeros. For example, a source
                    // spanning x 0..100 and a window spanning 90..110 give zeros for x 100..109.
                    if (x >= sb.x1 && x < sb.x2 && y >= sb.y1 && y < sb.y2) {
                        const float* q = reinterpret_cast<const float*>(row_of(request.source, y)) +
                                         static_cast<std::ptrdiff_t>(x - sb.x1) * 4;
                        std::copy(q, q + 4, p);
                    } else {
                        std::fill(p, p + 4, 0.0f);
                    }
                }
            }
        } else {
            // Other clip names leave the output untouched, yet the result still reports identity.
            host.problem("is-identity named the clip \"" + result.identity_clip + "\", which cannot be passed through");
        }
        // Each return path releases the frame first, so no images or OpenCL memory outlive the
        // render.
        s.release_frame();
        return result;
    }
    // Any status other than OK or reply-default is returned in result.status, not as an error.
    if (identity != kOfxStatReplyDefault) {
        result.status = identity;
        s.release_frame();
        return result;
    }

    PropertySet sequence("sequence-render arguments");
    // A sequence of one frame, from the request time to itself.
    sequence.define_double(kOfxImageEffectPropFrameRange, {request.time, request.time}, 2, true);
    sequence.define_double(kOfxImageEffectPropFrameStep, {1.0}, 1, true);
    sequence.define_int(kOfxPropIsInteractive, {0}, 1, true);
    define_common(sequence);
    const OfxStatus begin =
        host.call(*s.plugin, kOfxImageEffectActionBeginSequenceRender, s.effect->handle(), &sequence, nullptr);
    // A failing begin skips both the render and the end action.
    if (begin != kOfxStatOK && begin != kOfxStatReplyDefault) {
        result.status = begin;
        s.release_frame();
        return result;
    }

    PropertySet args("render arguments");
    args.define_double(kOfxPropTime, {request.time}, 1, true);
    args.define_string(kOfxImageEffectPropFieldToRender, {kOfxImageFieldNone}, 1, true);
    args.define_int(kOfxImageEffectPropRenderWindow, window_values, 4, true);
    args.define_int(kOfxImageEffectPropRenderQualityDraft, {0}, 1, true);
    args.define_string(kOfxImageEffectPropNoSpatialAwareness, {"false"}, 1, true);
    args.define_string(kOfxImageEffectPropThumbnailRender, {"false"}, 1, true);
    define_common(args);
    result.status = host.call(*s.plugin, kOfxImageEffectActionRender, s.effect->handle(), &args, nullptr);

    // End runs even when the render failed, to pair with a successful begin.
    const OfxStatus end =
        host.call(*s.plugin, kOfxImageEffectActionEndSequenceRender, s.effect->handle(), &sequence, nullptr);
    // A failing end overrides only a successful render status, never an earlier failure.
    if (result.status == kOfxStatOK && end != kOfxStatOK && end != kOfxStatReplyDefault) result.status = end;

    // The output is copied back only after a successful render.
    Error copied = result.status == kOfxStatOK ? read_back(s, window) : Error();
    // Waits for the queue before release_frame frees the OpenCL memory that queued commands may
    // still use.
    if (opencl) clFinish(queue);
    s.release_frame();
    // A failed copy is returned as an error only after the frame has been released.
    if (copied) return make_unexpected(copied);
    return result;
}

} // namespace quenatix::testhost

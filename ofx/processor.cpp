/*
 * Moves a frame from the host's source image through the film chain and back into the host's
 * output image on an OpenCL queue. Processor::setup fetches both images, checks that they match,
 * and takes either the host's command queue, in which case the images are OpenCL buffers, or a
 * queue borrowed from the process-wide device cache, in which case the images are host memory.
 * queue_owned_ records which of the two it took, and it sets every later device flag. process then
 * runs preProcess (upload), processImagesOpenCL (the chain) and postProcess (read-back), while
 * Image2Texture and ImageFromTexture deal with padded rows and partial windows around the packed
 * textures.
 */
#include "ofx/processor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gpu/base/utils.h"
#include "gpu/memory.h"
#include "gpu/opencl/status.h"
#include "ofx/interaction.h"
#include "ofx/library_path.h"
#include "ofx/support/ofxs_log.h"
#include "processor/film.h"

namespace quenatix::ofx {

namespace {

// One RGBA pixel of 32-bit floats is 16 bytes.
constexpr int pixel_bytes = 4 * static_cast<int>(sizeof(float));

bool same_rect(const OfxRectI& a, const OfxRectI& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

OfxRectI intersect(const OfxRectI& a, const OfxRectI& b) {
    OfxRectI r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    // An empty intersection is clamped to zero width or height, so x2 - x1 is never negative. For
    // example, [0,10) and [20,30) give [20,20).
    if (r.x2 < r.x1) r.x2 = r.x1;
    if (r.y2 < r.y1) r.y2 = r.y1;
    return r;
}

cl_command_queue queue_of(const void* queue) { return static_cast<cl_command_queue>(const_cast<void*>(queue)); }

// Rows of a host image: `row_bytes` apart from the lower-left pixel, negative for top-down storage.
unsigned char* host_row(void* pixels, int row_bytes, int row) {
    // The product is widened to ptrdiff_t first, so a negative row_bytes or a tall image cannot
    // overflow int.
    return static_cast<unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(row) * row_bytes;
}

void check_rows(const ImageHolder& image, bool device, const char* what) {
    const int packed = image.get_width() * pixel_bytes;
    const int rows = image.get_row_bytes();
    // Rows must hold at least width packed pixels and a whole number of floats, and device buffers
    // must also have a positive stride. For example, width 100 needs at least 1600 bytes, and 1602
    // is refused.
    if (std::abs(rows) < packed || (device && rows < 0) || rows % static_cast<int>(sizeof(float)) != 0)
        throw std::runtime_error(std::string("The ") + what + " image has unusable row bytes (" +
                                 std::to_string(rows) + " for " + std::to_string(image.get_width()) + " pixels)");
}

} // namespace

// ---- images ---------------------------------------------------------------------------------------

ImageHolder::ImageHolder(OFX::Image* image) : image_(image) {
    // With no image, the bounds and sizes are not set here and get_pixels returns null; setup
    // checks get_image before relying on them.
    if (!image_) return;
    bounds_ = image_->getBounds();
    // Clamped to zero, so inverted bounds count as an empty image.
    width_ = std::max(0, bounds_.x2 - bounds_.x1);
    height_ = std::max(0, bounds_.y2 - bounds_.y1);
}

void* ImageHolder::get_pixels() const { return image_ ? image_->getPixelData() : nullptr; }

Image2Texture::Image2Texture(const void* command_queue, const ImageHolder& source, bool device, bool half_precision,
                             const std::string& kernel_name, bool wait_until_completed, const std::string& library_path)
    : Rgba2Texture(command_queue, nullptr, static_cast<std::uint64_t>(source.get_width()),
                   static_cast<std::uint64_t>(source.get_height()), device, half_precision, kernel_name,
                   wait_until_completed, library_path) {
    // The base texture was built without data; set fills it once the checks below have passed and
    // the row layout is known.
    void* pixels = source.get_pixels();
    if (!pixels) throw std::runtime_error("The source image has no pixels");
    if (source.get_width() <= 0 || source.get_height() <= 0) throw std::runtime_error("The source image is empty");
    check_rows(source, device, "source");
    const int width = source.get_width();
    const int height = source.get_height();
    const std::size_t packed = static_cast<std::size_t>(width) * pixel_bytes;
    // Packed rows, where the row bytes are exactly width × 16, go straight to set without a copy.
    // For example, width 1920 needs 30720 row bytes.
    if (source.get_row_bytes() == static_cast<int>(packed)) {
        set(static_cast<const float*>(pixels), width, height, device);
        return;
    }
    if (device) {
        // Padded device rows: gather them into a packed buffer on the device first. The enqueued copies
        // keep it alive as long as they need it.
        const std::shared_ptr<MemoryHolder> packed_rows =
            MemoryHolder::MakeWork(command_queue, packed * height, "Making the source rows buffer");
        // Copies a region of width × 16 bytes by height rows from the padded buffer's row pitch to
        // a packed pitch, so set sees tight rows.
        const std::size_t origin[3] = {0, 0, 0};
        const std::size_t region[3] = {packed, static_cast<std::size_t>(height), 1};
        opencl::check_status(
            clEnqueueCopyBufferRect(queue_of(command_queue), static_cast<cl_mem>(pixels), packed_rows->get_pointer(),
                                    origin, origin, region, static_cast<std::size_t>(source.get_row_bytes()), 0,
                                    packed, 0, 0, nullptr, nullptr),
            "Gathering the source rows");
        set(reinterpret_cast<const float*>(packed_rows->get_pointer()), width, height, true);
        return;
    }
    // Host images with padding or a negative stride are repacked into a temporary vector one row
    // at a time, taking row y from host_row.
    std::vector<float> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(&rows[static_cast<std::size_t>(y) * width * 4], host_row(pixels, source.get_row_bytes(), y), packed);
    set(rows.data(), width, height, false);
}

// True only when the output, its bounds, the render window and the texture all agree and the
// output rows are packed. In that case the output's own pixels serve as the read-back target and
// no copy step follows.
bool ImageFromTexture::direct(const ImageHolder& destination, const std::shared_ptr<TextureHolder>& texture,
                              const OfxRectI& texture_bounds, const OfxRectI& window) {
    return texture && same_rect(destination.get_bounds(), texture_bounds) &&
           same_rect(window, destination.get_bounds()) &&
           destination.get_row_bytes() == destination.get_width() * pixel_bytes &&
           texture->get_width() == static_cast<std::uint64_t>(destination.get_width()) &&
           texture->get_height() == static_cast<std::uint64_t>(destination.get_height());
}

namespace {
// Runs before the RgbaFromTexture base is built and picks the buffer it reads into. That is the
// output itself on the direct path; otherwise it is a scratch buffer for the whole texture, on the
// host or the device, kept in ReadbackTarget so it lives as long as this object.
float* readback_target(detail::ReadbackTarget& storage, const void* command_queue, const ImageHolder& destination,
                       const std::shared_ptr<TextureHolder>& texture, const OfxRectI& texture_bounds,
                       const OfxRectI& window, bool device) {
    if (!destination.get_pixels()) throw std::runtime_error("The output image has no pixels");
    if (!texture) throw std::runtime_error("No texture to read from");
    check_rows(destination, device, "output");
    if (ImageFromTexture::direct(destination, texture, texture_bounds, window))
        return static_cast<float*>(destination.get_pixels());
    // The buffer is sized to the whole texture, not the window: a 1920 × 1080 texture needs
    // 8294400 floats.
    const std::size_t floats = texture->get_width() * texture->get_height() * 4;
    if (!device) {
        storage.host.resize(floats);
        return storage.host.data();
    }
    storage.device = MemoryHolder::MakeWork(command_queue, floats * sizeof(float), "Making the read-back buffer");
    return reinterpret_cast<float*>(storage.device->get_pointer());
}
} // namespace

ImageFromTexture::ImageFromTexture(const void* command_queue, const ImageHolder& destination,
                                   const std::shared_ptr<TextureHolder>& texture, const OfxRectI& texture_bounds,
                                   const OfxRectI& window, bool device, bool half_precision,
                                   const std::string& kernel_name, bool wait_until_completed,
                                   const std::string& library_path)
    : detail::ReadbackTarget(),
      RgbaFromTexture(command_queue,
                      readback_target(*static_cast<detail::ReadbackTarget*>(this), command_queue, destination, texture,
                                      texture_bounds, window, device),
                      texture, device, half_precision, kernel_name, wait_until_completed, library_path) {
    // On the direct path the output pixels were passed as the read-back target, so nothing is left
    // to copy.
    if (direct(destination, texture, texture_bounds, window)) return;
    // Only the render window is written, within the output's bounds; what the texture does not cover is
    // transparent black.
    const OfxRectI& bounds = destination.get_bounds();
    // area is the part of the window inside the output, and covered is the part of area that the
    // texture holds. For example, on x a window [0,100) with texture [10,90) gives covered
    // [10,90), and columns 0..10 and 90..100 end up zero.
    const OfxRectI area = intersect(window, bounds);
    const OfxRectI covered = intersect(area, texture_bounds);
    const int texture_width = static_cast<int>(texture->get_width());
    const int rows = destination.get_row_bytes();
    void* pixels = destination.get_pixels();

    if (!device) {
        // Each row of area is zeroed first, then the covered span is copied over it from the
        // scratch buffer, which is indexed from texture_bounds.
        for (int y = area.y1; y < area.y2; ++y) {
            float* row = reinterpret_cast<float*>(host_row(pixels, rows, y - bounds.y1)) +
                         static_cast<std::ptrdiff_t>(area.x1 - bounds.x1) * 4;
            std::fill(row, row + static_cast<std::ptrdiff_t>(area.x2 - area.x1) * 4, 0.0f);
            if (y < covered.y1 || y >= covered.y2 || covered.x2 <= covered.x1) continue;
            const float* from = host.data() + (static_cast<std::size_t>(y - texture_bounds.y1) * texture_width +
                                               static_cast<std::size_t>(covered.x1 - texture_bounds.x1)) * 4;
            std::memcpy(row + static_cast<std::ptrdiff_t>(covered.x1 - area.x1) * 4, from,
                        static_cast<std::size_t>(covered.x2 - covered.x1) * pixel_bytes);
        }
        return;
    }

    cl_command_queue queue = queue_of(command_queue);
    cl_mem output = static_cast<cl_mem>(pixels);
    const float zero = 0.0f;
    // Fills x1..x2 of one output row with zero floats through the queue, using byte offsets from
    // the output's row bytes, which check_rows made positive on the device.
    auto clear = [&](int y, int x1, int x2) {
        if (x2 <= x1) return;
        const std::size_t offset = static_cast<std::size_t>(y - bounds.y1) * static_cast<std::size_t>(rows) +
                                   static_cast<std::size_t>(x1 - bounds.x1) * pixel_bytes;
        opencl::check_status(clEnqueueFillBuffer(queue, output, &zero, sizeof(zero), offset,
                                                 static_cast<std::size_t>(x2 - x1) * pixel_bytes, 0, nullptr, nullptr),
                             "Clearing the output");
    };
    for (int y = area.y1; y < area.y2; ++y) {
        // Rows outside the covered band are cleared whole. Rows inside it only get their left and
        // right margins cleared, because the rectangle copy below writes the middle.
        if (y < covered.y1 || y >= covered.y2 || covered.x2 <= covered.x1) {
            clear(y, area.x1, area.x2);
        } else {
            clear(y, area.x1, covered.x1);
            clear(y, covered.x2, area.x2);
        }
    }
    if (covered.x2 > covered.x1 && covered.y2 > covered.y1) {
        // As clEnqueueCopyBufferRect expects, x origins are in bytes and y origins in rows. The
        // source side uses the texture's packed pitch and the destination side uses the output's
        // row bytes.
        const std::size_t from[3] = {static_cast<std::size_t>(covered.x1 - texture_bounds.x1) * pixel_bytes,
                                     static_cast<std::size_t>(covered.y1 - texture_bounds.y1), 0};
        const std::size_t to[3] = {static_cast<std::size_t>(covered.x1 - bounds.x1) * pixel_bytes,
                                   static_cast<std::size_t>(covered.y1 - bounds.y1), 0};
        const std::size_t region[3] = {static_cast<std::size_t>(covered.x2 - covered.x1) * pixel_bytes,
                                       static_cast<std::size_t>(covered.y2 - covered.y1), 1};
        opencl::check_status(clEnqueueCopyBufferRect(queue, ReadbackTarget::device->get_pointer(), output, from, to,
                                                     region, static_cast<std::size_t>(texture_width) * pixel_bytes, 0,
                                                     static_cast<std::size_t>(rows), 0, 0, nullptr, nullptr),
                             "Writing the output rows");
    }
}

// ---- process-wide ---------------------------------------------------------------------------------

gpu_device_cache& get_gpu_device_cache() {
    // A function-local static, built on first use and shared by every processor.
    static gpu_device_cache cache;
    return cache;
}

namespace detail {

bool memory_warning_due() {
    // Returns true at most once for every 6 units of current_time, across all threads. Only one
    // caller's compare-exchange moves last_warning forward, and a failed exchange reloads last and
    // tests again. For example, with calls at 100, 104 and 106, the first and the last return
    // true.
    static std::atomic<std::int64_t> last_warning{0};
    const std::int64_t now = static_cast<std::int64_t>(current_time());
    std::int64_t last = last_warning.load();
    while (now - last >= 6) {
        if (last_warning.compare_exchange_weak(last, now)) return true;
    }
    return false;
}

std::size_t next_device_index(std::size_t count) {
    static std::atomic<std::uint32_t> counter{0};
    // Round-robin over the devices: with 3 devices, successive calls give 0, 1, 2, 0. A count of
    // zero gives 0.
    return count == 0 ? 0 : counter.fetch_add(1) % count;
}

} // namespace detail

namespace {
// The devices renders borrow queues from: the GPUs, else the CPU devices.
const std::vector<clHelper::Device*>& render_devices() {
    // Chosen once, on the first call: the GPU devices if there are any, else the CPU devices. The
    // list is const and does not change afterwards.
    static const std::vector<clHelper::Device*> devices = [] {
        gpu_device_cache& cache = get_gpu_device_cache();
        std::vector<clHelper::Device*> list = cache.get_device_list(gpu_device_type::gpu);
        if (list.empty()) list = cache.get_device_list(gpu_device_type::cpu);
        return list;
    }();
    return devices;
}
} // namespace

// ---- processor ------------------------------------------------------------------------------------

Processor::Processor(Interaction& effect, const State& state, bool pass_through)
    : OFX::ImageProcessor(effect), interaction_(effect), state_(state), pass_through_(pass_through) {}

// Order matters: the textures that use the command queue are dropped before the queue goes back to
// the cache, and the images are released last.
Processor::~Processor() {
    upload_.reset();
    destination_texture_.reset();
    release_queue();
    source_.reset();
    destination_.reset();
}

void Processor::release_queue() {
    // Only a queue borrowed from the cache is returned; the host's own queue is simply forgotten.
    if (queue_owned_ && command_queue_) get_gpu_device_cache().return_command_queue(command_queue_);
    queue_owned_ = false;
    command_queue_ = nullptr;
}

void Processor::setup(OFX::Clip* source_clip, OFX::Clip* output_clip, const OFX::RenderArguments& args) {
    try {
        // A holder is made even for a null image, so the checks below can say which image is
        // missing.
        source_ = std::make_shared<ImageHolder>(source_clip ? source_clip->fetchImage(args.time) : nullptr);
        destination_ = std::make_shared<ImageHolder>(output_clip ? output_clip->fetchImage(args.time) : nullptr);
        if (!destination_->get_image())
            throw std::runtime_error(format_error_message("No output image at time %g", args.time));
        if (!source_->get_image())
            throw std::runtime_error(format_error_message("No source image at time %g", args.time));
        setGPURenderArgs(args);
        setRenderWindow(args.renderWindow);
        OFX::Image* source = source_->get_image();
        OFX::Image* output = destination_->get_image();
        // Source and output must share depth and components, else the render fails with
        // kOfxStatErrValue.
        if (output->getPixelDepth() != source->getPixelDepth() ||
            output->getPixelComponents() != source->getPixelComponents()) {
            OFX::Log::error(true, " *** Processor::Processor depth failed...");
            throw OFX::Exception::Suite(kOfxStatErrValue);
        }
        setDstImg(output);

        // With host OpenCL rendering, the pixel data are cl_mem buffers on the host's queue and
        // queue_owned_ stays false; later code passes !queue_owned_ as the device flag.
        if (args.isEnabledOpenCLRender) {
            command_queue_ = static_cast<cl_command_queue>(args.pOpenCLCmdQ);
            if (!command_queue_) throw std::runtime_error("The host enabled OpenCL rendering without a command queue");
            if (!source->getPixelData() || !output->getPixelData())
                throw std::runtime_error("Only OpenCL buffers are supported, not OpenCL images");
            return;
        }
        // Otherwise the images are in host memory, and a queue is borrowed from a device picked
        // round-robin; queue_owned_ marks it so it is returned.
        const std::vector<clHelper::Device*>& devices = render_devices();
        if (!devices.empty()) {
            const clHelper::Device* device = devices[detail::next_device_index(devices.size())];
            command_queue_ = get_gpu_device_cache().get_command_queue(get_device_id(device));
            queue_owned_ = command_queue_ != nullptr;
        }
        if (!command_queue_)
            throw std::runtime_error(format_error_message("GPU processing mode should be enabled with %s", "OpenCL"));
    } catch (const std::exception& e) {
        OFX::Log::error(true, "Processing error: %s", e.what());
        // A borrowed queue is returned at once on failure. release_queue clears the pointer, so
        // the destructor will not return it a second time.
        release_queue();
        throw;
    }
}

void Processor::report_memory(const char* where, const std::exception& e) {
    OFX::Log::error(true, "Processing [%s] error: TEXTURE MEMORY ERROR %s", where, e.what());
    // The first failure within a warning window sends a warning and leaves as bad_alloc, which
    // render reports again. Later ones leave as ReportedFailure, which render turns into
    // kOfxStatErrMemory without a message.
    if (detail::memory_warning_due()) {
        effect_.sendMessage(OFX::Message::eMessageWarning, e.what(), e.what());
        throw std::bad_alloc();
    }
    // warned less than 6 seconds ago: fail without another message
    throw ReportedFailure(kOfxStatErrMemory, e.what());
}

void Processor::process() {
    try {
        // The order is required: processImagesOpenCL needs upload_ and destination_texture_ from
        // preProcess, and postProcess reads one of them.
        preProcess();
        processImagesOpenCL();
        postProcess();
    } catch (const texture::memory_exception& e) {
        report_memory("process", e);
    }
    // After a chain failure, postProcess has still written the unprocessed source to the output
    // before this throws kOfxStatFailed. The message was already sent, hence ReportedFailure.
    if (!chain_failure_.empty()) throw ReportedFailure(kOfxStatFailed, chain_failure_);
}

void Processor::preProcess() {
    // The device flag is !queue_owned_, which is true when the host's queue is used and the images
    // are OpenCL buffers.
    upload_ = std::make_shared<Image2Texture>(command_queue_, *source_, !queue_owned_, state_.input.precision_half,
                                              upload_kernel_, false, get_library_path());
    // The destination texture copies the upload texture's description, so both share size and
    // format.
    destination_texture_ = TextureHolder::Make(command_queue_, upload_->get_texture()->get_desc());
}

void Processor::processImagesOpenCL() {
    if (!command_queue_) {
        OFX::Log::error(true, "Processing error: %s", "command queue could not be created");
        throw std::runtime_error("command queue could not be created");
    }
    // Pass-through and disabled states skip the chain. processed_ stays false, so postProcess
    // reads the uploaded source back unchanged.
    if (pass_through_ || !state_.enabled) return;
    try {
        auto film = std::make_shared<processor::Film>(command_queue_, state_);
        film->set_source(upload_->get_texture());
        film->set_destination(destination_texture_);
        film->process();
        processed_ = true;
    } catch (const texture::memory_exception& e) {
        OFX::Log::error(true, "Processing [processImagesCUDA] error: TEXTURE MEMORY ERROR %s", e.what());
        // Unlike report_memory, this path throws bad_alloc whether or not a warning is due.
        if (detail::memory_warning_due()) effect_.sendMessage(OFX::Message::eMessageWarning, e.what(), e.what());
        throw std::bad_alloc();
    } catch (const std::exception& e) {
        OFX::Log::error(true, "Processing error: %s", e.what());
        effect_.sendMessage(OFX::Message::eMessageError, e.what(), e.what());
        chain_failure_ = e.what();
    }
}

void Processor::postProcess() {
    // The processed texture is used only after a successful chain; otherwise the uploaded source
    // is read back.
    const std::shared_ptr<TextureHolder> texture =
        processed_ && destination_texture_ ? destination_texture_ : upload_->get_texture();
    {
        // The read-back runs in the constructor. Closing the scope ends its life, releasing any
        // scratch buffer, before the textures are dropped.
        ImageFromTexture readback(command_queue_, *destination_, texture, source_->get_bounds(), renderWindow_,
                                  !queue_owned_, state_.input.precision_half, readback_kernel_, readback_wait_,
                                  get_library_path());
    }
    upload_.reset();
    destination_texture_.reset();
}

} // namespace quenatix::ofx

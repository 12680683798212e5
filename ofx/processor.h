#pragma once
// The render processor: moves the host's source image into an OpenCL image, runs the frame chain into
// a destination texture and writes the render window of the host's output image from it.
#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gpu/device_cache.h"
#include "gpu/transfer.h"
#include "ofx/support/ofxs_image_effect.h"
#include "ofx/support/ofxs_processing.h"
#include "state/state.h"

namespace quenatix::ofx {

class Interaction;

// A failure that has already been shown to the host; the render entry only returns its status.
class ReportedFailure : public std::runtime_error {
public:
    ReportedFailure(OfxStatus status, const std::string& text) : std::runtime_error(text), status_(status) {}
    OfxStatus status() const { return status_; }

private:
    OfxStatus status_;
};

// One host image, given back to the host when the last owner lets go.
class ImageHolder {
public:
    explicit ImageHolder(OFX::Image* image);
    void* get_pixels() const;
    const OfxRectI& get_bounds() const { return bounds_; }
    int get_width() const { return width_; }
    int get_height() const { return height_; }
    int get_row_bytes() const { return image_ ? image_->getRowBytes() : 0; }
    OFX::Image* get_image() const { return image_.get(); }

private:
    std::shared_ptr<OFX::Image> image_;
    OfxRectI bounds_{0, 0, 0, 0};
    int width_ = 0;
    int height_ = 0;
};

// Uploads a host image (host memory or an OpenCL buffer, rows padded or not, host rows in either
// direction) into a texture of the image's size.
class Image2Texture : public Rgba2Texture {
public:
    Image2Texture(const void* command_queue, const ImageHolder& source, bool pixels_are_device_buffer,
                  bool half_precision, const std::string& kernel_name, bool wait_until_completed,
                  const std::string& library_path);
};

namespace detail {
// Storage that must exist before the read-back base class runs.
struct ReadbackTarget {
    std::vector<float> host;
    std::shared_ptr<MemoryHolder> device;
};
} // namespace detail

// Writes a texture that covers `texture_bounds` into the render window of the destination image, row
// by row within its bounds and row bytes; window pixels outside the texture become transparent black.
class ImageFromTexture : private detail::ReadbackTarget, public RgbaFromTexture {
public:
    ImageFromTexture(const void* command_queue, const ImageHolder& destination,
                     const std::shared_ptr<TextureHolder>& texture, const OfxRectI& texture_bounds,
                     const OfxRectI& window, bool pixels_are_device_buffer, bool half_precision,
                     const std::string& kernel_name, bool wait_until_completed, const std::string& library_path);

    // Whether the texture can be written straight into the image (same layout, whole image).
    static bool direct(const ImageHolder& destination, const std::shared_ptr<TextureHolder>& texture,
                       const OfxRectI& texture_bounds, const OfxRectI& window);

private:
    float* target(const void* command_queue, const ImageHolder& destination,
                  const std::shared_ptr<TextureHolder>& texture, const OfxRectI& texture_bounds,
                  const OfxRectI& window, bool device);
};

// The process-wide device cache, made on first use.
gpu_device_cache& get_gpu_device_cache();

class Processor : public OFX::ImageProcessor {
public:
    // `pass_through`: copy the source to the output without running the frame chain.
    Processor(Interaction& effect, const State& state, bool pass_through = false);
    ~Processor() override;

    // Fetches the images and picks a command queue; throws for a missing or mismatched image and when
    // no queue can be had.
    void setup(OFX::Clip* source_clip, OFX::Clip* output_clip, const OFX::RenderArguments& args);

    void preProcess() override;
    void processImagesOpenCL() override;
    void postProcess() override;
    void process() override;

    bool is_queue_owned() const { return queue_owned_; }
    const void* get_command_queue() const { return command_queue_; }

private:
    void report_memory(const char* where, const std::exception& e);
    void release_queue();

    Interaction& interaction_;
    bool readback_wait_ = false;
    State state_;
    bool pass_through_;
    std::shared_ptr<ImageHolder> source_;
    std::shared_ptr<ImageHolder> destination_;
    std::shared_ptr<Image2Texture> upload_;
    std::shared_ptr<TextureHolder> destination_texture_;
    cl_command_queue command_queue_ = nullptr;
    bool queue_owned_ = false;
    bool processed_ = false;
    // set when the frame chain failed: the source is still copied through, then the failure returned
    std::string chain_failure_;
    std::string upload_kernel_ = "kernel_buffer_to_texture";
    std::string readback_kernel_ = "kernel_texture_to_buffer";
};

namespace detail {
// Seconds since the last texture-memory warning; the warning is shown at most every 6 seconds.
bool memory_warning_due();
// The next device of the list, in turn; safe from any number of render threads.
std::size_t next_device_index(std::size_t count);
} // namespace detail

} // namespace quenatix::ofx

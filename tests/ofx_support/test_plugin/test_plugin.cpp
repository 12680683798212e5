// A tiny plug-in written with the support library, for the host and library tests: a gain with an
// offset, rendered on the CPU or with OpenCL buffers or images, plus a second plug-in whose describe
// sets a property no host knows.
#include <CL/cl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "ofx/support/ofxs_image_effect.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/support/ofxs_processing.h"

namespace {

// OpenCL C source for two kernels that compute the same gain as the CPU path, one on float buffers
// and one on images. Each work item handles one pixel, at origin plus its global id. A pixel
// outside src_bounds reads as zero, so its RGB becomes offset and its alpha 0. In the buffer
// kernel the stride counts floats and each pixel is four floats. For example, with src_bounds
// starting at (10, 20) and stride 400, pixel (12, 21) starts at float 1 * 400 + 2 * 4 = 408.
// Writes are not bounds-checked, so every launched pixel must lie inside dst_bounds.
const char* const kKernels = R"CLC(
__constant sampler_t nearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP | CLK_FILTER_NEAREST;

bool inside(int x, int y, int4 b) { return x >= b.x && x < b.z && y >= b.y && y < b.w; }

__kernel void gain_buffer(__global const float* src, int src_stride, int4 src_bounds,
                          __global float* dst, int dst_stride, int4 dst_bounds,
                          int2 origin, float gain, float offset) {
    const int x = origin.x + get_global_id(0);
    const int y = origin.y + get_global_id(1);
    float4 in = (float4)(0.0f);
    if (inside(x, y, src_bounds))
        in = vload4(0, src + (y - src_bounds.y) * src_stride + (x - src_bounds.x) * 4);
    const float4 out = (float4)(in.xyz * gain + offset, in.w);
    vstore4(out, 0, dst + (y - dst_bounds.y) * dst_stride + (x - dst_bounds.x) * 4);
}

__kernel void gain_image(__read_only image2d_t src, int4 src_bounds,
                         __write_only image2d_t dst, int4 dst_bounds,
                         int2 origin, float gain, float offset) {
    const int x = origin.x + get_global_id(0);
    const int y = origin.y + get_global_id(1);
    float4 in = (float4)(0.0f);
    if (inside(x, y, src_bounds))
        in = read_imagef(src, nearest, (int2)(x - src_bounds.x, y - src_bounds.y));
    write_imagef(dst, (int2)(x - dst_bounds.x, y - dst_bounds.y), (float4)(in.xyz * gain + offset, in.w));
}
)CLC";

// One program per OpenCL context; kernels are made per render, so that instances never share one.
cl_program program_for(cl_command_queue queue) {
    // Guards the cache for renders on several threads. The lock is held across the build, so two
    // renders on one context never both build a program.
    static std::mutex mutex;
    // Keyed by context, filled on first use and never emptied, so a cached program lives for the
    // rest of the process.
    static std::map<cl_context, cl_program> programs;
    cl_context context = nullptr;
    cl_device_id device = nullptr;
    // The context is the cache key; the device is needed only for the build.
    clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr);
    clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof(device), &device, nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = programs.find(context);
    if (found != programs.end()) return found->second;
    cl_int error = CL_SUCCESS;
    const char* source = kKernels;
    cl_program program = clCreateProgramWithSource(context, 1, &source, nullptr, &error);
    if (error != CL_SUCCESS) throw std::runtime_error("cannot create the program");
    // Built with no options, for this queue's device only. On failure the program is released, so
    // nothing half-built reaches the cache.
    if (clBuildProgram(program, 1, &device, "", nullptr, nullptr) != CL_SUCCESS) {
        clReleaseProgram(program);
        throw std::runtime_error("cannot build the program");
    }
    clRetainContext(context);  // held while cached, so that its address is never reused under us
    programs[context] = program;
    return program;
}

// Packs a rectangle in the order the kernels' inside() expects: x and y hold the inclusive lower
// corner, z and w the exclusive upper one.
cl_int4 bounds_of(const OfxRectI& r) { return cl_int4{{r.x1, r.y1, r.x2, r.y2}}; }

// Sets RGB to in * gain + offset and copies alpha. It works either on the CPU, through
// multiThreadProcessImages for the window that call is given, or on OpenCL, through
// processImagesOpenCL over the whole render window. The destination image and the window come from
// setters on the base class; the source is passed in here.
class GainProcessor : public OFX::ImageProcessor {
public:
    // source may be null when the Source clip is not connected. The processor does not own it: the
    // effect's render keeps it alive for the call.
    GainProcessor(OFX::ImageEffect& effect, OFX::Image* source, float gain, float offset)
        : OFX::ImageProcessor(effect), source_(source), gain_(gain), offset_(offset) {}

    void multiThreadProcessImages(OfxRectI window) override {
        // Unsigned shorts are normalised by 65535, so gain and offset work on 0..1 values. Any
        // other depth is read as float, and render has already limited the depth to float or
        // unsigned short.
        if (dstImg_->getPixelDepth() == OFX::eBitDepthUShort)
            processRows<unsigned short>(window, 65535.0f);
        else
            processRows<float>(window, 1.0f);
    }

    void processImagesOpenCL() override {
        // Without a source the CPU path still writes offset-only pixels, but the OpenCL path
        // refuses to run.
        if (!source_) throw std::runtime_error("no source image");
        auto queue = static_cast<cl_command_queue>(pOpenCLCmdQ_);
        // The destination decides between the image and buffer kernels; the source is taken to be
        // of the same kind.
        const bool images = dstImg_->getOpenCLImage() != nullptr;
        cl_int error = CL_SUCCESS;
        // A fresh kernel on each call, because kernel arguments are state that two concurrent
        // renders would overwrite in one shared kernel.
        cl_kernel kernel = clCreateKernel(program_for(queue), images ? "gain_image" : "gain_buffer", &error);
        if (error != CL_SUCCESS) throw std::runtime_error("cannot create the kernel");
        // Global id (0, 0) maps to the render window's lower corner, not to the image's.
        const cl_int2 origin{{renderWindow_.x1, renderWindow_.y1}};
        const cl_int4 src_bounds = bounds_of(source_->getBounds());
        const cl_int4 dst_bounds = bounds_of(dstImg_->getBounds());
        // Argument indices must follow the kernel's parameter order. The image branch sets 0 to 3
        // and the buffer branch 0 to 5, so origin, gain and offset land at 4 to 6 or at 6 to 8.
        cl_uint arg = 0;
        if (images) {
            cl_mem src = static_cast<cl_mem>(source_->getOpenCLImage());
            cl_mem dst = static_cast<cl_mem>(dstImg_->getOpenCLImage());
            clSetKernelArg(kernel, arg++, sizeof(cl_mem), &src);
            clSetKernelArg(kernel, arg++, sizeof(cl_int4), &src_bounds);
            clSetKernelArg(kernel, arg++, sizeof(cl_mem), &dst);
            clSetKernelArg(kernel, arg++, sizeof(cl_int4), &dst_bounds);
        } else {
            // In buffer mode the pixel data pointer is the buffer's cl_mem handle.
            cl_mem src = static_cast<cl_mem>(source_->getPixelData());
            cl_mem dst = static_cast<cl_mem>(dstImg_->getPixelData());
            // Row bytes divided by 4 is the row length in floats, which is what the kernel
            // indexes: a 1920-pixel RGBA float row of 30720 bytes gives 7680.
            const cl_int src_stride = source_->getRowBytes() / 4;
            const cl_int dst_stride = dstImg_->getRowBytes() / 4;
            clSetKernelArg(kernel, arg++, sizeof(cl_mem), &src);
            clSetKernelArg(kernel, arg++, sizeof(cl_int), &src_stride);
            clSetKernelArg(kernel, arg++, sizeof(cl_int4), &src_bounds);
            clSetKernelArg(kernel, arg++, sizeof(cl_mem), &dst);
            clSetKernelArg(kernel, arg++, sizeof(cl_int), &dst_stride);
            clSetKernelArg(kernel, arg++, sizeof(cl_int4), &dst_bounds);
        }
        clSetKernelArg(kernel, arg++, sizeof(cl_int2), &origin);
        clSetKernelArg(kernel, arg++, sizeof(float), &gain_);
        clSetKernelArg(kernel, arg++, sizeof(float), &offset_);
        // One work item per pixel of the render window; the local size is left to the
        // implementation.
        const size_t size[2] = {static_cast<size_t>(renderWindow_.x2 - renderWindow_.x1),
                                static_cast<size_t>(renderWindow_.y2 - renderWindow_.y1)};
        // Enqueued only: the host waits for its own queue.
        error = clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, size, nullptr, 0, nullptr, nullptr);
        // Released before the error check, so a failed enqueue leaks nothing; OpenCL keeps the
        // kernel alive for a command already queued.
        clReleaseKernel(kernel);
        if (error != CL_SUCCESS) throw std::runtime_error("cannot enqueue the kernel");
    }

private:
    // Pixels of T with top as white; both images share the depth.
    template <class T>
    void processRows(const OfxRectI& window, float top) {
        for (int y = window.y1; y < window.y2; ++y) {
            for (int x = window.x1; x < window.x2; ++x) {
                // A null destination address is skipped. A null source address, with no source or
                // no pixel there, gives offset-only RGB and zero alpha.
                auto* out = static_cast<T*>(dstImg_->getPixelAddress(x, y));
                const auto* in = source_ ? static_cast<const T*>(source_->getPixelAddress(x, y)) : nullptr;
                if (!out) continue;
                // For example, an unsigned short of 32768 with gain 2 and offset 0 gives 32768 /
                // 65535 * 2 ≈ 1.00002, which is clamped to 1 and written as 65535.
                for (int c = 0; c < 3; ++c) out[c] = convert<T>((in ? in[c] / top * gain_ : 0.0f) + offset_, top);
                // Alpha is copied raw, with no gain, offset or conversion.
                out[3] = in ? in[3] : T(0);
            }
        }
    }

    template <class T>
    static T convert(float value, float top) {
        // Float output is neither clamped nor rounded, so values below 0 or above 1 survive.
        if (top == 1.0f) return static_cast<T>(value);
        // Clamps to 0..1, scales to top and rounds half up: 0.5 becomes 32767.5 + 0.5, so 32768.
        return static_cast<T>(std::min(std::max(value, 0.0f), 1.0f) * top + 0.5f);
    }

    OFX::Image* source_;
    float gain_;
    float offset_;
};

// The values are the indices of the Mode choice, so they must keep the order in which
// describeInContext appends its options.
enum Mode { kGain = 0, kWarn, kRefuse, kFail };

// One instance of the gain plug-in. Its clips and parameters are fetched by the names
// describeInContext defines, so renaming one there needs the same change here.
class GainEffect : public OFX::ImageEffect {
public:
    explicit GainEffect(OfxImageEffectHandle handle)
        : OFX::ImageEffect(handle), source_(fetchClip("Source")), output_(fetchClip("Output")),
          gain_(fetchDoubleParam("gain")), offset_(fetchDoubleParam("offset")), echo_(fetchDoubleParam("gainEcho")),
          bypass_(fetchBooleanParam("bypass")), mode_(fetchChoiceParam("mode")),
          preset_(fetchStrChoiceParam("preset")), sync_(fetchIntParam("syncCount")) {}

    void render(const OFX::RenderArguments& args) override {
        const OFX::BitDepthEnum depth = output_->getPixelDepth();
        // Refuses any output that is not RGBA float or unsigned short. It also refuses a connected
        // source of another depth, since processRows reads both images with one pixel type.
        if ((depth != OFX::eBitDepthFloat && depth != OFX::eBitDepthUShort) ||
            output_->getPixelComponents() != OFX::ePixelComponentRGBA ||
            (source_->isConnected() && source_->getPixelDepth() != depth))
            throw OFX::Exception::Suite(kOfxStatErrUnsupported);
        const int mode = mode_->getValueAtTime(args.time);
        // Refuse reports an unsupported status, while Fail throws a plain std::runtime_error
        // instead of a suite status.
        if (mode == kRefuse) throw OFX::Exception::Suite(kOfxStatErrUnsupported);
        if (mode == kFail) throw std::runtime_error("the test plug-in fails on purpose");
        const double gain = gain_->getValueAtTime(args.time);
        // Warn sends its warning and still renders; the text reads, for a gain of 2, "gain is
        // 2.000000".
        if (mode == kWarn) sendMessage(OFX::Message::eMessageWarning, "gain.warn", "gain is " + std::to_string(gain));

        // The unique_ptrs release both fetched images when render returns or throws.
        std::unique_ptr<OFX::Image> destination(output_->fetchImage(args.time));
        // With no source connected, the CPU path writes offset-only RGB and zero alpha, while the
        // OpenCL path throws.
        std::unique_ptr<OFX::Image> source(source_->isConnected() ? source_->fetchImage(args.time) : nullptr);
        if (!destination) throw OFX::Exception::Suite(kOfxStatFailed);
        GainProcessor processor(*this, source.get(), static_cast<float>(gain),
                                static_cast<float>(offset_->getValueAtTime(args.time)));
        processor.setDstImg(destination.get());
        processor.setRenderWindow(args.renderWindow);
        processor.setGPURenderArgs(args);
        // The base class's process() runs one of the two processor paths over the render window
        // set above.
        processor.process();
    }

    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) override {
        // With bypass on at this time, the host is told to pass Source through at the same time
        // instead of rendering.
        if (!bypass_->getValueAtTime(args.time)) return false;
        clip = source_;
        time = args.time;
        return true;
    }

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        // Copying gain into gainEcho sets off another instance-changed, named gainEcho. That name
        // matches no branch, so the chain stops there.
        if (name == "gain") {
            echo_->setValue(gain_->getValueAtTime(args.time));  // re-enters instance-changed
        } else if (name == "resetButton" && args.reason == OFX::eChangeUserEdit) {
            gain_->setValue(1.0);
            offset_->setValue(0.0);
        } else if (name == "preset" && args.reason == OFX::eChangeUserEdit) {
            // "soft" gives 0.5 and every other value gives 2.0. The gain change then reaches the
            // gain branch, which updates the echo.
            gain_->setValue(preset_->getValue() == "soft" ? 0.5 : 2.0);
        }
    }

    // A change made outside any instance-changed action.
    void syncPrivateData() override { sync_->setValue(sync_->getValue() + 1); }

private:
    // Handles fetched once in the constructor; the instance does not own them.
    OFX::Clip* source_;
    OFX::Clip* output_;
    OFX::DoubleParam* gain_;
    OFX::DoubleParam* offset_;
    OFX::DoubleParam* echo_;
    OFX::BooleanParam* bypass_;
    OFX::ChoiceParam* mode_;
    OFX::StrChoiceParam* preset_;
    OFX::IntParam* sync_;
};

// Describes the gain plug-in and makes its instances; it registers under this identifier with
// plug-in version 1.2.
class GainFactory : public OFX::PluginFactoryHelper<GainFactory> {
public:
    GainFactory() : OFX::PluginFactoryHelper<GainFactory>("org.quenatix.test.gain", 1, 2) {}

    // Logs through the support library, so a test can see that load ran.
    void load() override { OFX::Log::print("GainFactory::load"); }

    // Sets only descriptor properties; clips and parameters are defined per context in
    // describeInContext.
    void describe(OFX::ImageEffectDescriptor& desc) override {
        desc.setLabels("Test Gain", "Gain", "Quenatix Test Gain");
        desc.setVersion(1, 2, 3, 45, "one-two");
        desc.setPluginGrouping("Test");
        desc.setPluginDescription("Multiplies the colour and adds an offset.");
        desc.addSupportedContext(OFX::eContextFilter);
        desc.addSupportedContext(OFX::eContextGeneral);
        desc.addSupportedContext(OFX::eContextGenerator);  // the test host does not offer it
        desc.addSupportedBitDepth(OFX::eBitDepthFloat);
        desc.addSupportedBitDepth(OFX::eBitDepthUShort);
        desc.setSingleInstance(false);
        desc.setHostFrameThreading(true);
        desc.setSupportsTiles(false);
        desc.setSupportsMultiResolution(false);
        desc.setTemporalClipAccess(false);
        desc.setRenderTwiceAlways(false);
        desc.setSupportsMultipleClipPARs(false);
        // Instance-safe: the host may render several instances at once, but each instance one
        // render at a time.
        desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
        // Both OpenCL modes are offered, to match the buffer and image kernels the processor
        // chooses between.
        desc.setSupportsOpenCLRender(true);
        desc.setSupportsOpenCLImagesRender(true);
        desc.setNoSpatialAwareness(false);
    }

    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override {
        // Generator is advertised in describe but refused here, so only filter and general get
        // clips and parameters.
        if (context == OFX::eContextGenerator) throw OFX::Exception::Suite(kOfxStatErrUnsupported);
        // Source and Output get the same RGBA-only settings; their names match the constructor's
        // fetchClip calls.
        for (const char* name : {"Source", "Output"}) {
            OFX::ClipDescriptor* clip = desc.defineClip(name);
            clip->addSupportedComponent(OFX::ePixelComponentRGBA);
            clip->setTemporalClipAccess(false);
            clip->setSupportsTiles(false);
            clip->setIsMask(false);
        }
        OFX::PageParamDescriptor* main = desc.definePageParam("mainPage");
        main->setLabels("Main", "Main", "Main Controls");
        OFX::PageParamDescriptor* extra = desc.definePageParam("extraPage");
        extra->setLabels("Extra", "Extra", "Extra Controls");
        // The order of these calls fixes the page order: main before extra.
        desc.addPageToOrder(*main);
        desc.addPageToOrder(*extra);

        OFX::DoubleParamDescriptor* gain = desc.defineDoubleParam("gain");
        gain->setLabels("Gain", "Gain", "Colour Gain");
        gain->setHint("Multiply the colour");
        gain->setDefault(1.0);
        // Hard range 0 to 10; the slider shows only 0 to 4.
        gain->setRange(0.0, 10.0);
        gain->setDisplayRange(0.0, 4.0);
        gain->setIncrement(0.1);
        gain->setDoubleType(OFX::eDoubleTypeScale);
        main->addChild(*gain);

        OFX::IntParamDescriptor* steps = desc.defineIntParam("steps");
        steps->setLabel("Steps");
        steps->setDefault(3);
        steps->setRange(1, 10);
        steps->setDisplayRange(1, 5);
        main->addChild(*steps);

        OFX::ChoiceParamDescriptor* mode = desc.defineChoiceParam("mode");
        mode->setLabel("Mode");
        // Appended in the order of the Mode enum, so index 0 is Gain and index 3 is Fail.
        for (const char* option : {"Gain", "Warn", "Refuse", "Fail"}) mode->appendOption(option);
        mode->setDefault(kGain);
        mode->setAnimates(false);
        main->addChild(*mode);

        OFX::StrChoiceParamDescriptor* preset = desc.defineStrChoiceParam("preset");
        preset->setLabel("Preset");
        preset->appendOption("soft", "Soft");
        preset->appendOption("hard", "Hard");
        // a default that is none of the entries, for the host's check of choice defaults
        const char* preset_default = std::getenv("QUENATIX_TEST_PRESET_DEFAULT");
        // When the environment variable is set, its string replaces the default "hard", even if it
        // matches neither option.
        preset->setDefault(preset_default ? preset_default : "hard");
        main->addChild(*preset);

        OFX::BooleanParamDescriptor* bypass = desc.defineBooleanParam("bypass");
        bypass->setLabel("Bypass");
        bypass->setDefault(false);
        main->addChild(*bypass);

        // Has no value; a press reaches changedParam under the name resetButton.
        OFX::PushButtonParamDescriptor* reset = desc.definePushButtonParam("resetButton");
        reset->setLabels("Reset", "Reset", "Reset Gain and Offset");
        main->addChild(*reset);

        OFX::GroupParamDescriptor* advanced = desc.defineGroupParam("advanced");
        advanced->setLabel("Advanced");
        advanced->setOpen(false);
        main->addChild(*advanced);

        OFX::DoubleParamDescriptor* offset = desc.defineDoubleParam("offset");
        offset->setLabel("Offset");
        offset->setDefault(0.0);
        offset->setRange(-1.0, 1.0);
        offset->setDisplayRange(-1.0, 1.0);
        // The offset sits inside the advanced group and is also a child of the main page.
        offset->setParent(*advanced);
        main->addChild(*offset);

        OFX::Double2DParamDescriptor* center = desc.defineDouble2DParam("center");
        center->setLabel("Center");
        center->setDefault(0.5, 0.5);
        center->setRange(-1, -1, 1, 1);
        center->setDisplayRange(-1, -1, 1, 1);
        // The host's own overlay is used only when the host reports that it has one.
        if (center->getHostHasNativeOverlayHandle()) center->setUseHostNativeOverlayHandle(true);
        extra->addChild(*center);
        extra->addSkipRow();

        OFX::StringParamDescriptor* note = desc.defineStringParam("note");
        note->setDefault("hidden");
        note->setIsSecret(true);
        extra->addChild(*note);

        // Neither gainEcho nor syncCount is added to a page. Both are secret and written only by
        // the instance: gainEcho from changedParam, syncCount from syncPrivateData.
        OFX::DoubleParamDescriptor* echo = desc.defineDoubleParam("gainEcho");
        echo->setIsSecret(true);
        echo->setDefault(1.0);
        OFX::IntParamDescriptor* sync = desc.defineIntParam("syncCount");
        sync->setIsSecret(true);
        // Disabled, so the user cannot edit the counter.
        sync->setEnabled(false);
    }

    // Both supported contexts get the same instance class.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new GainEffect(handle);
    }
};

// A second plug-in whose describe adds a property no host defines. It defines no clips or
// parameters and returns no instance.
class BrokenFactory : public OFX::PluginFactoryHelper<BrokenFactory> {
public:
    BrokenFactory() : OFX::PluginFactoryHelper<BrokenFactory>("org.quenatix.test.broken", 1, 0) {}
    void describe(OFX::ImageEffectDescriptor& desc) override {
        desc.setLabel("Broken");
        desc.getPropertySet().propSetInt("OfxImageEffectPropNoSuchThing", 1);  // no host knows it
    }
    void describeInContext(OFX::ImageEffectDescriptor&, OFX::ContextEnum) override {}
    // Returns null rather than an instance.
    OFX::ImageEffect* createInstance(OfxImageEffectHandle, OFX::ContextEnum) override { return nullptr; }
};

} // namespace

// Function-local statics: each factory is built once, on the first call, and stays valid while the
// host holds the pointers. They are pushed gain first, broken second.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    static GainFactory gain;
    static BrokenFactory broken;
    ids.push_back(&gain);
    ids.push_back(&broken);
}

/*
 * Pushes a host frame through the film chain on OpenCL and times it, either whole on the shared
 * default queue or pass by pass on a second queue with profiling enabled. run_chain uploads,
 * processes and reads back one frame, and median_chain_ms repeats it after a warm-up and takes the
 * median. profile_frame does the same work on the profiling queue, but it puts Timeline markers
 * between steps and wraps each enabled kernel so that a marker follows its work. Timeline::spans
 * turns the markers' end times into durations, median_passes pools them over many frames, and
 * print_passes reports them. The profiling queue is built from the default queue's device and
 * context.
 */
#include "chain_profile.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "gpu/device_cache.h"
#include "gpu/transfer.h"

namespace quenatix::bench {

// Read once during static initialisation. Only a positive integer from the environment is taken;
// atoi gives 0 for text it cannot parse, so "abc" and "-5" both fall back to 21.
const int frames = [] {
    const char* set = std::getenv("QUENATIX_BENCH_FRAMES");
    const int n = set ? std::atoi(set) : 0;
    return n > 0 ? n : 21;
}();

// The argument is taken by value, so sorting leaves the caller's vector untouched. For an even
// count it returns the upper of the two middle values: samples 1, 2, 3, 4 give 3. An empty vector
// gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The cache and the queue are function statics, built on the first call and kept for the process.
// A null queue is checked again on every call and throws each time.
cl_command_queue default_queue() {
    static gpu_device_cache cache;
    static cl_command_queue q = cache.get_default_command_queue();
    if (!q) throw std::runtime_error("no OpenCL queue");
    return q;
}

cl_command_queue profiling_queue() {
    // Profiling must be enabled on the queue so that marker events carry timestamps. No
    // out-of-order flag is passed, so the queue is in-order, which Timeline depends on. If
    // creation throws, the static is left uninitialised and the next call tries again.
    static cl_command_queue q = [] {
        cl_device_id device = nullptr;
        cl_context context = nullptr;
        clGetCommandQueueInfo(default_queue(), CL_QUEUE_DEVICE, sizeof(device), &device, nullptr);
        clGetCommandQueueInfo(default_queue(), CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr);
        cl_int status = CL_SUCCESS;
        cl_command_queue made = clCreateCommandQueue(context, device, CL_QUEUE_PROFILING_ENABLE, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("no profiling queue");
        return made;
    }();
    return q;
}

cv::Mat make_frame(int width, int height) {
    cv::Mat f(height, width, CV_32FC4);
    // The fixed seed makes each call with the same size produce the same pixels, noise and lights
    // included.
    cv::RNG rng(1234);
    cv::Mat noise(height, width, CV_32FC4);
    rng.fill(noise, cv::RNG::UNIFORM, cv::Scalar::all(-0.03), cv::Scalar::all(0.03));
    for (int y = 0; y < height; ++y) {
        auto* row = f.ptr<cv::Vec4f>(y);
        const float v = static_cast<float>(y) / height;
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width;
            // A gradient over the frame; at the top-left corner u = v = 0 it gives (0.15, 0.53,
            // 0.55, 1).
            row[x] = cv::Vec4f(0.15f + 0.5f * (1 - v) * u, 0.18f + 0.35f * (1 - v), 0.25f + 0.3f * (1 - u), 1.0f);
        }
    }
    // The noise is added to all four channels, alpha included; the forEach at the end sets alpha
    // back to 1.
    f += noise;
    // Light radii scale with height. At 2160 rows the scale is 2, so radii of 4 to 40 become 8 to
    // 80.
    const float scale = height / 1080.0f;
    for (int i = 0; i < 24; ++i) {
        const cv::Point c(rng.uniform(0, width), rng.uniform(0, height));
        const int r = static_cast<int>(rng.uniform(4.0f, 40.0f) * scale);
        const float hot = rng.uniform(0.9f, 1.4f);
        cv::circle(f, c, r, cv::Scalar(hot, hot * 0.95, hot * 0.85, 1.0), cv::FILLED, cv::LINE_AA);
    }
    cv::rectangle(f, cv::Rect(width / 3, height / 2, width / 40, height / 4), cv::Scalar(1.2, 1.1, 1.0, 1.0),
                  cv::FILLED);
    f.forEach<cv::Vec4f>([](cv::Vec4f& p, const int*) { p[3] = 1.0f; });
    return f;
}

// Every call builds a fresh upload texture, destination and Film, so the timing includes set-up.
// The readback writes through out's data pointer, so the caller allocates out at in's size as
// CV_32FC4. clFinish makes the host clock cover the GPU work.
void run_chain(cl_command_queue q, const State& state, const cv::Mat& in, cv::Mat& out, bool half) {
    Rgba2Texture upload(q, in.ptr<float>(), static_cast<std::uint64_t>(in.cols), static_cast<std::uint64_t>(in.rows),
                        false, half);
    const auto source = upload.get_texture();
    const auto destination = TextureHolder::Make(q, source->get_desc());
    processor::Film film(q, state);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    RgbaFromTexture(q, out.ptr<float>(), destination, false, half);
    clFinish(q);
}

double median_chain_ms(const State& state, const cv::Mat& in, cv::Mat& out, bool half) {
    const cl_command_queue q = default_queue();
    // An untimed first run takes one-off costs out of the samples.
    run_chain(q, state, in, out, half);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        run_chain(q, state, in, out, half);
        times.push_back(ms_since(start));
    }
    return median(times);
}

Timeline::~Timeline() {
    // Each event is released exactly once because Timeline cannot be copied.
    for (auto& m : marks_) clReleaseEvent(m.second);
}

void Timeline::mark(const std::string& name) {
    cl_event e = nullptr;
    // A marker with an empty wait list completes only after every earlier command on this in-order
    // queue, so its end time bounds all the work enqueued before it.
    if (clEnqueueMarkerWithWaitList(queue_, 0, nullptr, &e) != CL_SUCCESS) throw std::runtime_error("marker refused");
    marks_.emplace_back(name, e);
}

std::vector<std::pair<std::string, double>> Timeline::spans() const {
    // Waits until every marker has completed before its profiling data is read.
    clFinish(queue_);
    std::vector<std::pair<std::string, double>> out;
    cl_ulong previous = 0;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        cl_ulong end = 0;
        if (clGetEventProfilingInfo(marks_[i].second, CL_PROFILING_COMMAND_END, sizeof(end), &end, nullptr) !=
            CL_SUCCESS)
            throw std::runtime_error("no profiling information");
        // The first mark only sets the baseline. End times are in nanoseconds: marks ending at
        // 1,000,000 and 3,500,000 give a span of 2.5 ms named after the second mark. Fewer than
        // two marks give an empty result.
        if (i) out.emplace_back(marks_[i].first, static_cast<double>(end - previous) * 1e-6);
        previous = end;
    }
    return out;
}

namespace {

// Stands in for a kernel item of a stage and marks the queue after the kernel's work.
class MarkedKernel : public Kernel {
public:
    // inner_ keeps the wrapped kernel alive after the stage item's pointer is replaced with this
    // wrapper.
    MarkedKernel(cl_command_queue q, std::shared_ptr<Kernel> inner, std::string name, Timeline& timeline)
        : Kernel(q, "kernel_quenatix_pass"), inner_(std::move(inner)), name_(std::move(name)), timeline_(timeline) {}
    void process_textures(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) override {
        inner_->process_textures(source, destination);
        // The span that ends here covers everything enqueued since the previous mark, and the
        // inner kernel's work is the last part of it.
        timeline_.mark(name_);
    }

private:
    std::shared_ptr<Kernel> inner_;
    std::string name_;
    // A reference, so the Timeline must outlive the wrapper. In profile_frame the Film that holds
    // the items is destroyed inside the inner scope, before the Timeline.
    Timeline& timeline_;
};

// The stages' names for their kernels; the film print's pass also rebuilds its LUT.
std::string pass_name(const processor::Film& film, const Kernel* k) {
    // An empty name from the base stage means the kernel is not one of its kernels, so the post
    // stage is asked next. A post kernel named "x" is reported as "post: x".
    std::string name = film.get_base()->kernel_name(k);
    if (name == "halation") return "halation: layer";
    if (name == "bloom") return "bloom: glow blend";
    if (name == "halation-bloom mixer") return "mixer: join";
    if (name == "film print") return "film print (LUT rebuilt, pass)";
    if (!name.empty()) return name;
    name = film.get_post()->kernel_name(k);
    return name.empty() ? "kernel" : "post: " + name;
}

} // namespace

std::vector<std::pair<std::string, double>> profile_frame(
    const State& state, const cv::Mat& in, cv::Mat& out, bool half,
    const std::function<void(processor::Film&, Timeline&)>& instrument) {
    const cl_command_queue q = profiling_queue();
    Timeline timeline(q);
    // The baseline mark, so the upload span starts here.
    timeline.mark("start");
    Rgba2Texture upload(q, in.ptr<float>(), static_cast<std::uint64_t>(in.cols), static_cast<std::uint64_t>(in.rows),
                        false, half);
    const auto source = upload.get_texture();
    const auto destination = TextureHolder::Make(q, source->get_desc());
    timeline.mark("upload");
    {
        processor::Film film(q, state);
        // What the stages enqueue while they are built and updated (the print LUT).
        timeline.mark("chain set-up");
        // Runs before the wrapping, so any enabled kernel it installs in an item is wrapped as
        // well.
        if (instrument) instrument(film, timeline);
        // The items are shared with the stages; each enabled kernel is wrapped in place.
        for (const auto& stage : {std::static_pointer_cast<Filter>(film.get_base()),
                                  std::static_pointer_cast<Filter>(film.get_post())})
            for (const auto& item : stage->get_items())
                if (item->kernel && item->enabled)
                    item->kernel =
                        std::make_shared<MarkedKernel>(q, item->kernel, pass_name(film, item->kernel.get()), timeline);
        film.set_source(source);
        film.set_destination(destination);
        film.process();
        // Covers the work of the post stage enqueued after its last wrapped kernel.
        timeline.mark("post stage (copy into the destination)");
    }
    RgbaFromTexture(q, out.ptr<float>(), destination, false, half);
    timeline.mark("readback");
    // spans blocks until the queue has finished.
    return timeline.spans();
}

std::vector<std::pair<std::string, double>> median_passes(
    const State& state, const cv::Mat& frame, bool half,
    const std::function<void(processor::Film&, Timeline&)>& instrument) {
    cv::Mat profiled(frame.size(), CV_32FC4);
    // An unrecorded warm-up; profiled only receives output.
    profile_frame(state, frame, profiled, half, instrument);
    std::map<std::string, std::vector<double>> passes;
    std::vector<std::string> order;
    for (int i = 0; i < frames; ++i)
        for (const auto& [name, ms] : profile_frame(state, frame, profiled, half, instrument)) {
            // The map pools samples by name, and order keeps the sequence in which names first
            // appeared. A name that occurs twice per frame gives 42 samples over 21 frames.
            if (!passes.count(name)) order.push_back(name);
            passes[name].push_back(ms);
        }
    std::vector<std::pair<std::string, double>> out;
    for (const auto& name : order) out.emplace_back(name, median(passes[name]));
    return out;
}

void print_passes(const std::vector<std::pair<std::string, double>>& passes) {
    double total = 0;
    // The value starts at -1, so the first eligible pass wins even at 0 ms. Upload and readback
    // are excluded, so the top entry is always chain work; if only those two passes exist, it
    // stays ("", -1).
    std::pair<std::string, double> top{"", -1.0};
    for (const auto& [name, ms] : passes) {
        total += ms;
        if (name != "upload" && name != "readback" && ms > top.second) top = {name, ms};
    }
    // Each share is of the sum of all passes, upload and readback included.
    for (const auto& [name, ms] : passes) std::printf("   %-40s %8.2f ms  %5.1f%%\n", name.c_str(), ms, 100.0 * ms / total);
    std::printf("   %-40s %8.2f ms\n", "sum of the passes (profiled)", total);
    std::printf("   %-40s %s (%.2f ms)\n", "most expensive stage", top.first.c_str(), top.second);
    std::fflush(stdout);
}

} // namespace quenatix::bench

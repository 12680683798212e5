#pragma once
// Shared by the frame benchmarks: the queues, a generated frame, one frame through the chain as the
// render processor runs it, and one profiled frame timed per pass from OpenCL profiling markers.
#include <opencv2/core.hpp>

#include <CL/cl.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "processor/film.h"

namespace quenatix::bench {

using Clock = std::chrono::steady_clock;

// Frames timed per figure (medians), after a warm-up: 21, or QUENATIX_BENCH_FRAMES when set (a
// quick look while trying a change).
extern const int frames;

double median(std::vector<double> v);
double ms_since(Clock::time_point start);

// The plug-in's default queue, and a second one on its device and context with profiling on. Never
// released: the kernel cache is keyed by queue.
cl_command_queue default_queue();
cl_command_queue profiling_queue();

// A graded frame with a sky, a few hot lights and fine noise.
cv::Mat make_frame(int width, int height);

// Host frame in, host frame out, as the render processor runs one frame.
void run_chain(cl_command_queue q, const State& state, const cv::Mat& in, cv::Mat& out, bool half);
// The median time of whole frames on the default queue after a warm-up frame (programs, LUTs); `out`
// holds the last frame's result.
double median_chain_ms(const State& state, const cv::Mat& in, cv::Mat& out, bool half);

// Profiling markers: each one completes after everything enqueued before it on the in-order queue.
class Timeline {
public:
    explicit Timeline(cl_command_queue q) : queue_(q) {}
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    void mark(const std::string& name);
    // The duration of each marked span (from the previous mark), in ms.
    std::vector<std::pair<std::string, double>> spans() const;

private:
    cl_command_queue queue_;
    std::vector<std::pair<std::string, cl_event>> marks_;
};

// One profiled frame: marks after the upload, the chain's set-up, every enabled kernel of both stages
// (`instrument` may add marks of its own inside kernels), the post stage's closing work and the
// readback.
std::vector<std::pair<std::string, double>> profile_frame(
    const State& state, const cv::Mat& in, cv::Mat& out, bool half,
    const std::function<void(processor::Film&, Timeline&)>& instrument = {});

// Medians of the passes of profiled frames, in the order they first ran.
std::vector<std::pair<std::string, double>> median_passes(
    const State& state, const cv::Mat& frame, bool half,
    const std::function<void(processor::Film&, Timeline&)>& instrument = {});
// The passes with their share of the sum, the sum, and the most expensive pass.
void print_passes(const std::vector<std::pair<std::string, double>>& passes);

} // namespace quenatix::bench

// The plug-in's render beside the frame chain alone, at full HD and UHD, on the night scene of the
// main job with the registered effect's default halation preset. In alternation, so that a busy
// machine slows both alike: the chain with its transfers (upload from host memory, the chain, read
// back into host memory) and the bundle's render in the test host (host memory in and out).
// Counters: chain_ms and plugin_ms (medians) and their ratio, the plug-in's own cost (target <= 1.25).
#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "gpu/device_cache.h"
#include "gpu/transfer.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "ofx/tool_presets.h"
#include "processor/film.h"
#include "scene.h"
#include "testhost/test_host.h"

namespace {

using namespace quenatix;

cl_command_queue queue() {
    static gpu_device_cache cache;
    static cl_command_queue q = cache.get_default_command_queue();
    if (!q) throw std::runtime_error("no OpenCL queue");
    return q;
}

const testhost::FloatImage& scene(int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<testhost::FloatImage>> scenes;
    auto& slot = scenes[{width, height}];
    if (!slot) {
        slot = std::make_unique<testhost::FloatImage>(OfxRectI{0, 0, width, height});
        app::paint_night_scene(*slot);
    }
    return *slot;
}

// The state a new instance of the registered effect renders with.
State registered_state() {
    State state;
    ofx::apply_present_flags(state, ofx::plugin_tool_flags);
    std::ifstream file(std::string(QUENATIX_BUNDLE) + "/Contents/Resources/profiles/halation/index_film.json",
                       std::ios::binary);
    states::detail::HalationProfileList list;
    if (ofx::load_profile_list(list, file)) throw std::runtime_error("cannot read the shipped presets");
    state.halation_options = list.find_item(list.default_id).value().profile;
    state.halation_options.enabled = true;
    return state;
}

// The chain with its transfers, as a caller holding host frames runs it.
void run_chain(const State& state, const testhost::FloatImage& picture, std::vector<float>& out) {
    const int width = picture.width(), height = picture.height();
    Rgba2Texture upload(queue(), picture.pixel(0, 0), width, height, false, state.input.precision_half);
    auto destination = TextureHolder::Make(queue(), upload.get_texture()->get_desc());
    processor::Film film(queue(), state);
    film.set_source(upload.get_texture());
    film.set_destination(destination);
    film.process();
    RgbaFromTexture readback(queue(), out.data(), destination, false, state.input.precision_half);
}

struct Loaded {
    testhost::Host host;
    std::unique_ptr<testhost::Instance> instance;
};

Loaded& plugin() {
    static Loaded* loaded = [] {
        auto* l = new Loaded();
        if (l->host.load_bundle(QUENATIX_BUNDLE)) throw std::runtime_error("cannot load the bundle");
        auto made = l->host.create_instance(ofx::plugin_identifier, kOfxImageEffectContextFilter);
        if (!made) throw std::runtime_error(made.error().message());
        l->instance = std::move(made).value();
        return l;
    }();
    return *loaded;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_of(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The chain with transfers and the plug-in's render, one after the other in every round, so that a
// busy machine slows both alike; counters are the medians and their ratio (the target is <= 1.25).
void BM_PluginRender(benchmark::State& bench) {
    const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
    testhost::FloatImage& picture = const_cast<testhost::FloatImage&>(scene(width, height));
    const State state = registered_state();
    std::vector<float> out(static_cast<std::size_t>(width) * height * 4);
    testhost::FloatImage output(picture.bounds());
    testhost::RenderRequest request;
    request.source = picture.view();
    request.output = output.view();
    Loaded& loaded = plugin();
    bool failed = false;
    auto render = [&] {
        const auto result = loaded.instance->render(request);
        failed = failed || !result || result->status != kOfxStatOK;
    };
    run_chain(state, picture, out);  // programs and LUTs on both sides
    render();
    std::vector<double> chain_ms, plugin_ms;
    for (auto _ : bench) {
        const double c = ms_of([&] { run_chain(state, picture, out); });
        const double p = ms_of(render);
        chain_ms.push_back(c);
        plugin_ms.push_back(p);
        bench.SetIterationTime(p / 1000.0);
    }
    if (failed) bench.SkipWithError("the render failed");
    bench.counters["chain_ms"] = median(chain_ms);
    bench.counters["plugin_ms"] = median(plugin_ms);
    bench.counters["ratio"] = median(plugin_ms) / median(chain_ms);
    bench.SetItemsProcessed(bench.iterations() * width * height);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->ArgNames({"w", "h"})->Unit(benchmark::kMillisecond)->Iterations(7);
}

BENCHMARK(BM_PluginRender)->Apply(sizes)->UseManualTime();

} // namespace

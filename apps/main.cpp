// The main job: renders a picture through the built OpenFX bundle, loaded in the test host as an
// editing application would load it, and writes the result with a before/after comparison.
//
//   quenatix_main [--input FILE] [--output-dir DIR] [--bundle PATH] [--size WxH] [--opencl-buffers]
//                 [--time T] [--list] [NAME=VALUE ...]
//
// Without --input a high-dynamic-range night scene with bright practical lights is generated.
// NAME=VALUE sets a parameter of the effect by its name, e.g. halationProfileSelector=custom
// halationPower=70 halationEnabled=true.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "gpu/base/utils.h"
#include "scene.h"
#include "testhost/test_host.h"

namespace {

using namespace quenatix;

// Used both to look the plug-in up in the loaded bundle and to create the instance, so a bundle
// without this identifier fails at the lookup, before any instance exists.
const char* const kPluginId = "com.quenatix.tolvenmark_halation.v7";

// Filled by parse; a field keeps its default when its flag is absent. The width and height are
// only used for the generated scene: with --input the file decides the size.
struct Options {
    std::string input;
    std::string output_dir;
    std::string bundle = QUENATIX_DEFAULT_BUNDLE;
    int width = 1920;
    int height = 1080;
    bool buffers = false;
    bool list = false;
    double time = 0;
    // NAME=VALUE pairs in command-line order; run applies them in that order, so when a name is
    // given twice the later value is the one that stays.
    std::vector<std::pair<std::string, std::string>> params;
};

void usage() {
    std::fprintf(stderr,
                 "usage: quenatix_main [--input FILE] [--output-dir DIR] [--bundle PATH] [--size WxH]\n"
                 "                     [--opencl-buffers] [--time T] [--list] [NAME=VALUE ...]\n");
}

// Any unknown flag, a flag with no following value, or a bad --size makes this return false, and
// main then prints the usage and exits with 2.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument by advancing i, so the outer loop does not see it again;
        // false when the flag is the last argument.
        auto next = [&](std::string& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--input") {
            if (!next(options.input)) return false;
        } else if (arg == "--output-dir") {
            if (!next(options.output_dir)) return false;
        } else if (arg == "--bundle") {
            if (!next(options.bundle)) return false;
        } else if (arg == "--size") {
            // The value must give two integers with sscanf's "%dx%d", both positive: "1280x720"
            // gives 1280 and 720, while "1280" matches only one field and is rejected.
            if (!next(value) || std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
                options.width <= 0 || options.height <= 0)
                return false;
        } else if (arg == "--time") {
            if (!next(value)) return false;
            // atof returns 0 for text it cannot read, so an unreadable --time renders at time 0
            // rather than failing.
            options.time = std::atof(value.c_str());
        } else if (arg == "--opencl-buffers") {
            options.buffers = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg.find('=') != std::string::npos && arg[0] != '-') {
            options.params.emplace_back(arg.substr(0, arg.find('=')), arg.substr(arg.find('=') + 1));
        } else {
            return false;
        }
    }
    return true;
}

// Looks up the parameter's type, parses the text to suit that type and calls the matching typed
// setter. Returns an empty Error on success. A failed lookup, an unparsable text, a failed host
// call or a non-OK answer from the effect each becomes an Error with a message.
Error set_param(testhost::Instance& instance, const std::string& name, const std::string& text) {
    const Result<testhost::ParamInfo> info = instance.param(name);
    if (!info) return Error(error_codes::not_found, "the effect has no parameter \"" + name + "\" (see --list)");
    // Starts as an error, so a parameter type that none of the branches below handles is reported
    // as not supported.
    Result<OfxStatus> status = make_unexpected(Error(error_codes::not_supported_format, "cannot set " + info->type));
    char* end = nullptr;
    if (info->type == kOfxParamTypeDouble) {
        const double value = std::strtod(text.c_str(), &end);
        // strtod must consume the whole text: end at the start means no number at all (as in ""),
        // and a non-zero *end means trailing characters (as in "1.5x").
        if (end == text.c_str() || *end) return Error(error_codes::not_parsed, name + ": not a number: " + text);
        status = instance.set_double(name, value);
    } else if (info->type == kOfxParamTypeInteger || info->type == kOfxParamTypeChoice) {
        const long value = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end) return Error(error_codes::not_parsed, name + ": not an integer: " + text);
        status = instance.set_int(name, static_cast<int>(value));
    } else if (info->type == kOfxParamTypeBoolean) {
        // Only these four words count as on and the four below as off; any other text, including
        // "True", is rejected.
        const bool on = text == "1" || text == "true" || text == "on" || text == "yes";
        if (!on && text != "0" && text != "false" && text != "off" && text != "no")
            return Error(error_codes::not_parsed, name + ": not a switch value: " + text);
        status = instance.set_bool(name, on);
    } else if (info->type == kOfxParamTypeStrChoice || info->type == kOfxParamTypeString) {
        status = instance.set_string(name, text);
    } else if (info->type == kOfxParamTypePushButton) {
        // The text is ignored for a push button; naming it presses it once.
        status = instance.press_button(name);
    }
    if (!status) return status.error();
    // The host call can succeed while the effect itself answers with a status other than OK; that
    // answer is reported by its name.
    if (*status != kOfxStatOK)
        return Error(error_codes::operation_failed, name + ": the effect answered " + testhost::status_name(*status));
    return {};
}

// Prints every page and, under it, each non-secret parameter with its type, label and, for double,
// boolean and string-choice types, its current value. The values are read after run has applied
// the command-line assignments.
void list_params(const testhost::Instance& instance) {
    for (const testhost::PageInfo& page : instance.pages()) {
        std::printf("[%s]\n", page.name.c_str());
        for (const std::string& name : page.children) {
            const testhost::ParamInfo info = instance.param(name).value();
            if (info.secret) continue;
            // Adding 12 skips the "OfxParamType" prefix of the type string, so kOfxParamTypeDouble
            // prints as "Double".
            std::printf("  %-32s %-22s \"%s\"", name.c_str(), info.type.c_str() + 12, info.label.c_str());
            if (info.type == kOfxParamTypeDouble)
                std::printf(" = %g (%g..%g)", instance.get_double(name).value(), info.min.at(0), info.max.at(0));
            else if (info.type == kOfxParamTypeBoolean)
                std::printf(" = %s", instance.get_bool(name).value() ? "true" : "false");
            else if (info.type == kOfxParamTypeStrChoice) {
                std::printf(" = %s {", instance.get_string(name).value().c_str());
                for (std::size_t i = 0; i < info.option_enums.size(); ++i)
                    std::printf("%s%s", i ? ", " : "", info.option_enums[i].c_str());
                std::printf("}");
            }
            std::printf("%s\n", info.enabled ? "" : " (disabled)");
        }
    }
}

// A new folder under the temporary folder, named from the local time as YYYYMMDD-HHMMSS; two runs
// started within the same second get the same folder.
std::string default_output_dir() {
    char stamp[32];
    const std::time_t now = current_time();
    std::tm parts{};
    localtime_r(&now, &parts);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &parts);
    return get_temp_folder() + "/quenatix-render-" + std::string(stamp);
}

// Gets the source picture, loads the bundle, creates a filter instance, applies the parameters,
// renders on a worker thread while reporting progress, and saves three files. Returns 1 for load,
// render or write failures and 2 for a parameter that cannot be set.
int run(const Options& options) {
    std::unique_ptr<testhost::FloatImage> source;
    std::string name;
    if (options.input.empty()) {
        source = std::make_unique<testhost::FloatImage>(OfxRectI{0, 0, options.width, options.height});
        app::paint_night_scene(*source);
        name = "night_scene";
    } else {
        auto loaded = app::load_picture(options.input);
        if (!loaded) {
            std::fprintf(stderr, "error: %s\n", loaded.error().message().c_str());
            return 1;
        }
        source = std::move(loaded).value();
        // The input's file name, without its directory and extension, becomes the prefix of every
        // output file.
        name = remove_extension(file_name_after(options.input, '/'));
    }

    testhost::Host host;
    if (const Error error = host.load_bundle(options.bundle)) {
        std::fprintf(stderr, "error: cannot load the bundle %s: %s\n", options.bundle.c_str(), error.message().c_str());
        return 1;
    }
    testhost::Plugin* plugin = host.find_plugin(kPluginId);
    if (!plugin) {
        std::fprintf(stderr, "error: the bundle has no plug-in %s\n", kPluginId);
        return 1;
    }
    // The filter context: one source clip and one output clip.
    auto created = host.create_instance(kPluginId, kOfxImageEffectContextFilter);
    if (!created) {
        std::fprintf(stderr, "error: cannot create the effect: %s\n", created.error().message().c_str());
        return 1;
    }
    testhost::Instance& instance = *created.value();
    for (const auto& [param, value] : options.params) {
        if (const Error error = set_param(instance, param, value)) {
            std::fprintf(stderr, "error: %s\n", error.message().c_str());
            return 2;
        }
    }
    std::printf("Effect: %s (%s)\n", plugin->descriptor().get_string(kOfxPropLabel).c_str(), kPluginId);
    if (options.list) list_params(instance);

    // The output gets the source's bounds, so the effect renders a picture of the same size.
    testhost::FloatImage output(source->bounds());
    testhost::RenderRequest request;
    request.time = options.time;
    request.source = source->view();
    request.output = output.view();
    // Chooses whether images are handed to the effect as OpenCL buffers or in host memory.
    request.mode = options.buffers ? testhost::ImageMode::opencl_buffer : testhost::ImageMode::host_memory;
    const auto start = std::chrono::steady_clock::now();
    // The first render on a machine compiles the OpenCL kernels (PoCL compiles each at its first use),
    // which takes a while and says nothing: show that the job is alive meanwhile.
    auto rendering = std::async(std::launch::async, [&] { return instance.render(request); });
    // Waits 5 s at a time while the render runs. The explanation is printed once, after the first
    // 5 s, and every wait then adds 5 to the count: "still rendering, 5 s", then "10 s", and so
    // on.
    for (int seconds = 0; rendering.wait_for(std::chrono::seconds(5)) != std::future_status::ready;) {
        seconds += 5;
        if (seconds == 5)
            std::printf("Rendering... the first render on a machine compiles the OpenCL kernels once "
                        "(up to a minute); later renders reuse them\n");
        std::printf("  still rendering, %d s\n", seconds);
        // Flushed so that the progress also appears when stdout is a pipe or a file.
        std::fflush(stdout);
    }
    const auto result = rendering.get();
    // The time covers the whole render, including the kernel compilation on a first run.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Host messages are printed whether the render succeeded or not, so that they can explain a
    // failure.
    for (const testhost::Message& message : host.messages())
        std::printf("Host message [%s]: %s\n", message.type.c_str(), message.text.c_str());
    // A render fails in two ways: the host call itself fails (no result) or the effect returns a
    // status other than OK.
    if (!result || result->status != kOfxStatOK) {
        std::fprintf(stderr, "error: the render failed: %s\n",
                     result ? testhost::status_name(result->status).c_str() : result.error().message().c_str());
        return 1;
    }
    std::printf("Rendered %dx%d (%s) in %.1f ms%s\n", source->width(), source->height(), name.c_str(), ms,
                options.buffers ? " with OpenCL buffers" : "");

    const std::string folder = options.output_dir.empty() ? default_output_dir() : options.output_dir;
    if (const Error error = create_directories(folder)) {
        std::fprintf(stderr, "error: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    const std::string base = folder + "/" + name;
    // The braced list builds all three Errors before the loop starts, so all three files are
    // attempted; the first error in list order is the one reported.
    for (const Error& error : {app::save_png(output, base + "_halation.png"), app::save_exr(output, base + "_halation.exr"),
                               app::save_side_by_side(*source, output, base + "_before_after.png")}) {
        if (error) {
            std::fprintf(stderr, "error: %s\n", error.message().c_str());
            return 1;
        }
    }
    std::printf("Wrote %s_halation.png, %s_halation.exr and %s_before_after.png\n", name.c_str(), name.c_str(),
                name.c_str());
    std::printf("Output folder: %s\n", folder.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // OpenCV reads EXR only when asked to
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 0);
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    // An exception escaping run is reported and gives exit code 1.
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}

#pragma once
// Shared by the OpenFX tests: the test bundle loaded in a fresh host, and a CPU reference of the test
// plug-in's gain (rgb * gain + offset, alpha kept; black with the offset outside the source).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "gpu/base/utils.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace quenatix::test {

inline const char* const kGainPlugin = "org.quenatix.test.gain";
inline const char* const kBrokenPlugin = "org.quenatix.test.broken";

// The support library's log of every bundle loaded by this process: one file, fixed before the first
// load, removed at exit.
inline const std::string& plugin_log_path() {
    // never destroyed: the handler at exit still reads it
    static const std::string& path = *[] {
        auto* file = new std::string(get_temp_folder() + "/quenatix-ofx-test-" + std::to_string(getpid()) + ".log");
        setenv("OFX_PLUGIN_LOGFILE", file->c_str(), 1);
        std::atexit([] { std::remove(plugin_log_path().c_str()); });
        return file;
    }();
    return path;
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_log_path();
        host = std::make_unique<testhost::Host>(host_options());
        const Error error = host->load_bundle(QUENATIX_TEST_BUNDLE);
        ASSERT_FALSE(error) << error.message();
    }

    virtual testhost::HostOptions host_options() { return {}; }

    std::unique_ptr<testhost::Instance> create(const std::string& context = kOfxImageEffectContextFilter) {
        Result<std::unique_ptr<testhost::Instance>> instance = host->create_instance(kGainPlugin, context);
        EXPECT_TRUE(instance) << instance.error().message();
        return instance ? std::move(instance).value() : nullptr;
    }

    std::unique_ptr<testhost::Host> host;
};

// A deterministic picture with values in 0..1 and varying alpha.
inline void paint(testhost::FloatImage& image) {
    for (int y = image.bounds().y1; y < image.bounds().y2; ++y) {
        for (int x = image.bounds().x1; x < image.bounds().x2; ++x) {
            float* p = image.pixel(x, y);
            p[0] = static_cast<float>(((x * 7 + y * 3) % 17 + 17) % 17) / 16.0f;
            p[1] = static_cast<float>(((x * 5 - y * 11) % 23 + 23) % 23) / 22.0f;
            p[2] = static_cast<float>(((x + y) % 5 + 5) % 5) / 4.0f;
            p[3] = 0.5f + static_cast<float>((x & 1) ^ (y & 1)) * 0.5f;
        }
    }
}

inline bool contains(const OfxRectI& r, int x, int y) { return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2; }

// Checks every output pixel: the gain inside the window, the sentinel value outside it.
inline void expect_gain(const testhost::FloatImage& source, bool has_source, const testhost::FloatImage& output,
                        const OfxRectI& window, float gain, float offset, float sentinel, float tolerance = 1e-5f) {
    int failures = 0;
    for (int y = output.bounds().y1; y < output.bounds().y2; ++y) {
        for (int x = output.bounds().x1; x < output.bounds().x2; ++x) {
            float expected[4] = {sentinel, sentinel, sentinel, sentinel};
            if (contains(window, x, y)) {
                const bool in = has_source && contains(source.bounds(), x, y);
                const float* s = in ? source.pixel(x, y) : nullptr;
                for (int c = 0; c < 3; ++c) expected[c] = (in ? s[c] * gain : 0.0f) + offset;
                expected[3] = in ? s[3] : 0.0f;
            }
            const float* o = output.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                if (std::fabs(o[c] - expected[c]) > tolerance && ++failures <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << o[c]
                                  << " instead of " << expected[c];
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace quenatix::test

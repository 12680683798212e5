#pragma once
// Shared by the plug-in tests: the shipped bundle or the probe bundle loaded in a fresh test host with
// a private user folder, and the probe's view of an instance's states.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "gpu/base/utils.h"
#include "ofx/params/halation_params.h"
#include "ofx/params/input_params.h"
#include "ofx/params/options_params.h"
#include "state/state.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace quenatix::test {

// The pages' parameter names, as the plug-in declares and fetches them.
namespace halation_params = ofx::halation_params;
namespace input_params = ofx::input_params;
namespace options_params = ofx::options_params;

inline const char* const kPluginId = "com.quenatix.tolvenmark_halation.v7";

inline std::string bundle_binary(const std::string& bundle) {
    const std::string name = bundle.substr(bundle.rfind('/') + 1);
    return bundle + "/Contents/Linux-x86-64/" + name.substr(0, name.find(".ofx.bundle")) + ".ofx";
}

// The support library's log of every bundle this process loads, removed at exit.
inline const std::string& plugin_log_path() {
    // never destroyed: the handler at exit still reads it
    static const std::string& path = *[] {
        auto* file = new std::string(get_temp_folder() + "/quenatix-plugin-test-" + std::to_string(getpid()) + ".log");
        setenv("OFX_PLUGIN_LOGFILE", file->c_str(), 1);
        std::atexit([] { std::remove(plugin_log_path().c_str()); });
        return file;
    }();
    return path;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_log_path();
        user_env = std::make_unique<ScopedEnv>("QUENATIX_USER_LOCAL", user_dir.path().c_str());
        host = std::make_unique<testhost::Host>();
        const Error error = host->load_bundle(bundle_path());
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override { host.reset(); }

    virtual std::string bundle_path() const { return QUENATIX_PROBE_BUNDLE; }
    virtual std::string plugin_id() const { return kPluginId; }

    std::unique_ptr<testhost::Instance> create(const std::string& context = kOfxImageEffectContextFilter) {
        Result<std::unique_ptr<testhost::Instance>> instance = host->create_instance(plugin_id(), context);
        EXPECT_TRUE(instance) << instance.error().message();
        return instance ? std::move(instance).value() : nullptr;
    }

    // The instance's effective (or working) state, through the probe entry of the loaded bundle.
    State state_of(const testhost::Instance& instance, bool working = false) {
        using Probe = int (*)(OfxImageEffectHandle, int, State*);
        void* library = dlopen(bundle_binary(bundle_path()).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr) << "the probe bundle is not loaded";
        State state;
        if (!library) return state;
        auto probe = reinterpret_cast<Probe>(dlsym(library, "quenatix_probe_state"));
        EXPECT_NE(probe, nullptr);
        if (probe) EXPECT_EQ(probe(instance.handle(), working ? 1 : 0, &state), 0);
        dlclose(library);
        return state;
    }

    TempDir user_dir;
    std::unique_ptr<ScopedEnv> user_env;
    std::unique_ptr<testhost::Host> host;
};

class ShippedBundleTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_BUNDLE; }
};

} // namespace quenatix::test

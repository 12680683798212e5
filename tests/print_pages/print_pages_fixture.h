#pragma once
// The profile pages' test bundle in the test host, with the effects' user folders and a writable
// container over each, through which the tests fill the catalogues the effects read.
#include <memory>
#include <string>
#include <vector>

#include "catalogues.h"
#include "ofx/params/film_print_params.h"
#include "ofx/params/film_profile_params.h"
#include "plugin_fixture.h"
#include "profiles/user.h"

namespace quenatix::test {

namespace print_params = ofx::film_print_params;
namespace film_params = ofx::film_profile_params;

inline const char* const film_stock_id = "com.quenatix.test.tolvenmark_film_stock";
inline const char* const print_correction_id = "com.quenatix.test.tolvenmark_print_correction";

class PrintPagesTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_PRINT_PAGES_BUNDLE; }
    std::string plugin_id() const override { return film_stock_id; }

    std::unique_ptr<testhost::Instance> create_of(const std::string& id) {
        Result<std::unique_ptr<testhost::Instance>> instance =
            host->create_instance(id, kOfxImageEffectContextFilter);
        EXPECT_TRUE(instance) << instance.error().message();
        return instance ? std::move(instance).value() : nullptr;
    }

    // A writable container of the effect's name over the test's user folder.
    std::shared_ptr<platform::User> container(const std::string& id = film_stock_id) const {
        return std::make_shared<platform::User>(id, 0);
    }

    // A render without a source runs the update pass at `time`, then fails before any GPU work.
    State refreshed(testhost::Instance& instance, double time = 0) {
        testhost::FloatImage output(OfxRectI{0, 0, 4, 4});
        testhost::RenderRequest request;
        request.output = output.view();
        request.time = time;
        EXPECT_TRUE(instance.render(request));
        return state_of(instance);
    }

    testhost::ParamInfo param(const testhost::Instance& instance, const std::string& name) {
        Result<testhost::ParamInfo> info = instance.param(name);
        EXPECT_TRUE(info) << name;
        return info ? info.value() : testhost::ParamInfo{};
    }

    // "value" pairs of a choice, in order.
    std::vector<std::pair<std::string, std::string>> options(const testhost::Instance& instance,
                                                             const std::string& name) {
        const testhost::ParamInfo info = param(instance, name);
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t i = 0; i < info.option_enums.size() && i < info.options.size(); ++i)
            out.emplace_back(info.option_enums[i], info.options[i]);
        return out;
    }

    // Lines of the support library's log that hold the text.
    static int log_lines(const std::string& text) {
        const std::string log = read_file(plugin_log_path());
        int count = 0;
        for (std::string::size_type at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size())
            ++count;
        return count;
    }
};

} // namespace quenatix::test

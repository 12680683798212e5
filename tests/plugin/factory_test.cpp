// The factory without a host: which tool pages a flags word makes, the identity it registers, the
// title, the tool orders, and the base context's pass-through operations.
#include <gtest/gtest.h>

#include <thread>
#include <typeinfo>

#include "ofx/halation_context.h"
#include "ofx/input_context.h"
#include "ofx/paths.h"
#include "ofx/plugin.h"
#include "ofx/processor.h"
#include "support/temp_dir.h"
#include "tools/bloom_page.h"
#include "tools/color_checker_page.h"
#include "tools/export_page.h"
#include "tools/film_breath_page.h"
#include "tools/film_print_page.h"
#include "tools/tool_pages.h"

namespace quenatix::test {
namespace {

using namespace quenatix::ofx;
using Factory = QuenatixTolvenmarkHalationOpenCL_x86_64::v7::Factory;

// Installs the tool page makers before each test, the same way the bundle's registration does.
// Each test also gets its own per-user folder through QUENATIX_USER_LOCAL.
class FactoryTest : public ::testing::Test {
protected:
    // as the bundle's registration does
    void SetUp() override { install_tool_pages(); }

    // Builds a factory with the bundle's own identity constants and the given flags word.
    std::unique_ptr<Factory> make(std::int32_t flags) {
        return std::make_unique<Factory>(plugin_identifier, plugin_label, plugin_description, flags, plugin_main_flag);
    }
    TempDir user_dir;
    // Members are initialised in declaration order, so user_dir exists before user_env reads its
    // path.
    ScopedEnv user_env{"QUENATIX_USER_LOCAL", user_dir.path().c_str()};
};

// Returns false for a null context instead of dereferencing it.
template <class T>
bool is(const std::shared_ptr<EffectContext>& context) {
    return context && dynamic_cast<T*>(context.get()) != nullptr;
}

// Lists the tools that have a non-null context, in ascending index order. Expected tool lists must
// therefore follow the Tool index order, not the order the bits are written in.
std::vector<Tool> made_tools(const Factory& factory) {
    std::vector<Tool> tools;
    for (std::size_t i = 0; i < tool_count; ++i)
        if (factory.get_contexts()[i]) tools.push_back(static_cast<Tool>(i));
    return tools;
}

TEST_F(FactoryTest, RegisteredFlagsMakeInputAndHalationOnly) {
    const auto factory = make(plugin_tool_flags);
    EXPECT_EQ(made_tools(*factory), (std::vector<Tool>{Tool::input, Tool::halation}));
    EXPECT_TRUE(is<InputContext>(factory->get_contexts()[static_cast<std::size_t>(Tool::input)]));
    EXPECT_TRUE(is<HalationContext>(factory->get_contexts()[static_cast<std::size_t>(Tool::halation)]));
    // the factory's pages are not bound to an instance
    EXPECT_EQ(factory->get_contexts()[0]->get_interaction(), nullptr);
    EXPECT_EQ(factory->getID(), "com.quenatix.tolvenmark_halation.v7");
    EXPECT_EQ(factory->getUID(), "com.quenatix.tolvenmark_halation.v774");
    EXPECT_EQ(factory->getMajorVersion(), 7u);
    EXPECT_EQ(factory->getMinorVersion(), 4u);
    EXPECT_NE(factory->getMainEntry(), nullptr);
    // the user container, read-only for every catalogue
    ASSERT_NE(factory->get_user(), nullptr);
    EXPECT_EQ(factory->get_user()->get_flags(), 12);
    EXPECT_EQ(factory->get_user()->get_container_name(), plugin_identifier);
    // Both catalogues of the user container must report read-only storage.
    EXPECT_TRUE(factory->get_user()->get_film_storage()->is_read_only());
    EXPECT_TRUE(factory->get_user()->get_camera_storage()->is_read_only());
}

TEST_F(FactoryTest, FlagBitsSelectTheirPages) {
    struct Case {
        std::uint32_t flags;
        std::vector<Tool> tools;
    };
    // Flag words map to the pages they make. Some bits, such as 0x40 or 0x2 | 0x4 | 0x400 |
    // 0x80000, make no page on their own.
    const std::vector<Case> cases = {
        {0x20, {Tool::film_print}},
        {0x80, {Tool::film_print}},
        // 0x4000 selects both the film print and the film breath page
        {0x4000, {Tool::film_print, Tool::film_breath}},
        {0x40, {}},
        {0x2 | 0x4 | 0x400 | 0x80000, {}},
        {0x80000000u, {Tool::color_checker}},
        {0x40000000, {Tool::blur}},
        {0x8 | 0x10 | 0x100 | 0x800 | 0x1000,
         {Tool::film_profile, Tool::film_expand, Tool::grain, Tool::bloom, Tool::vignette}},
        {0x8000 | 0x100000 | 0x200000 | 0x10000 | 0x20000 | 0x2000 | 0x40000,
         {Tool::film_compression, Tool::monitor_colors, Tool::gate_weave, Tool::film_damage, Tool::overscan,
          Tool::output, Tool::export_tool}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The constructor takes a signed word, so 0x80000000 arrives as a negative value with the
        // same bit pattern.
        const auto factory = make(static_cast<std::int32_t>(c.flags));
        EXPECT_EQ(made_tools(*factory), c.tools);
    }
    // With every bit set, the test checks the dynamic class of four optional pages.
    const auto all = make(static_cast<std::int32_t>(0xffffffffu));
    const ToolContexts& contexts = all->get_contexts();
    EXPECT_TRUE(is<FilmPrintContext>(contexts[static_cast<std::size_t>(Tool::film_print)]));
    EXPECT_TRUE(is<ColorCheckerContext>(contexts[static_cast<std::size_t>(Tool::color_checker)]));
    EXPECT_TRUE(is<FilmBreathContext>(contexts[static_cast<std::size_t>(Tool::film_breath)]));
    EXPECT_TRUE(is<ExportContext>(contexts[static_cast<std::size_t>(Tool::export_tool)]));
}

TEST_F(FactoryTest, OptionalPagesComeFromTheInstalledMakers) {
    // Removing the bloom maker leaves that slot null even though its bit is set, so 0x800 | 0x1000
    // makes only the vignette page.
    set_tool_page_maker(Tool::bloom, nullptr);
    EXPECT_EQ(made_tools(*make(0x800 | 0x1000)), (std::vector<Tool>{Tool::vignette}));
    // The makers are shared state, so bloom is restored here. SetUp also reinstalls them before
    // each test.
    install_tool_pages();
    EXPECT_TRUE(is<BloomContext>(make(0x800)->get_contexts()[static_cast<std::size_t>(Tool::bloom)]));
}

TEST(PresentFlags, FlagsWordDecidesWhichRecordsArePresent) {
    struct Case {
        std::uint32_t flags;
        // print, colour head, print media, film breath, vignette, overscan, false colours, output, blur, chart
        std::vector<bool> present;
    };
    const std::vector<Case> cases = {
        {0x605, {false, false, false, false, false, false, false, false, false, false}},
        // film breath brings the print and its colour head, not the print media
        {0x4000, {true, true, false, true, false, false, false, false, false, false}},
        {0x80, {false, true, false, false, false, false, false, false, false, false}},
        {0x20 | 0x40, {true, false, true, false, false, false, false, false, false, false}},
        {0x1000 | 0x200000, {false, false, false, false, true, true, false, false, false, false}},
        {0x2000 | 0x10000, {false, false, false, false, false, false, true, true, false, false}},
        {0xc0000000u, {false, false, false, false, false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        State s;
        // A fresh State for each case means no record marked present by an earlier case can carry
        // over.
        apply_present_flags(s, static_cast<std::int32_t>(c.flags));
        const std::vector<bool> present = {s.print_options.present,     s.print_options.color_head.present,
                                           s.print_options.print_media.present, s.film_breath.present,
                                           s.vignette_options.present,  s.overscan.present,
                                           s.output.false_colors.present, s.output.present,
                                           s.blur.present,              s.color_checker.present};
        EXPECT_EQ(present, c.present);
    }
}

TEST(ToolOrders, DescribeAndInstanceOrdersCoverEveryToolOnce) {
    EXPECT_EQ(describe_order.front(), Tool::input);
    EXPECT_EQ(describe_order[6], Tool::halation);
    EXPECT_EQ(describe_order.back(), Tool::color_checker);
    EXPECT_EQ(instance_order[5], Tool::halation);
    EXPECT_EQ(instance_order.back(), Tool::export_tool);
    // Each order gets its own seen vector, and a tool met twice in the same order fails the
    // expectation.
    for (const auto* order : {&describe_order, &instance_order}) {
        std::vector<bool> seen(tool_count, false);
        for (Tool tool : *order) {
            EXPECT_FALSE(seen[static_cast<std::size_t>(tool)]);
            seen[static_cast<std::size_t>(tool)] = true;
        }
    }
}

TEST(DisplayTitle, CarriesVersionTagAndBuild) {
    EXPECT_EQ(display_title("Quenatix Tolvenmark Halation"), "Quenatix Tolvenmark Halation 7.4.1-beta3.build1");
}

TEST(ContextBase, SharesOneDefaultStateAndPassesStatesThrough) {
    const EffectContext a(0, 0, nullptr, nullptr);
    const InputContext b(0x605, 0x200, nullptr, nullptr);
    // Contexts of different classes return the same default state object, which the address
    // comparison shows.
    EXPECT_EQ(&a.default_state(), &b.default_state());
    EXPECT_EQ(a.get_interaction(), nullptr);

    EffectContext base(0, 0, nullptr, nullptr);
    State state;
    state.halation_options.power.value = 12.5f;
    state.input.ca_reduction.enabled = true;
    const OFX::InstanceChangedArgs args{};
    // Each base operation must hand back the state with the two set fields unchanged.
    for (const State& result : {base.disable(state, args, "x"), base.changed_param(state, args, "x"),
                                base.on_download(state, args, "x"), base.update_state(state, OFX::RenderArguments{})}) {
        EXPECT_EQ(result.halation_options.power.value, 12.5f);
        EXPECT_TRUE(result.input.ca_reduction.enabled);
    }
}

// Each thread counts into its own row, so the counts themselves are never shared. The 8 × 999 =
// 7992 picks must split into exactly 2664 per device.
TEST(RenderQueues, DevicesAreTakenInTurnFromAnyNumberOfThreads) {
    // 8 threads x 999 picks over 3 devices: a lost update would unbalance the counts
    std::vector<std::vector<int>> counts(8, std::vector<int>(3, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 999; ++i) ++counts[t][ofx::detail::next_device_index(3)];
        });
    for (auto& thread : threads) thread.join();
    for (int device = 0; device < 3; ++device) {
        int total = 0;
        for (const auto& c : counts) total += c[device];
        EXPECT_EQ(total, 8 * 999 / 3) << device;
    }
    // With zero devices, the returned index is 0.
    EXPECT_EQ(ofx::detail::next_device_index(0), 0u);
}

TEST(Paths, InstallationFolderIsTheOneHoldingContents) {
    // A path inside ".ofx.bundle/Contents" yields the bundle folder. Any other path yields the
    // folder holding the file, as the "/opt/tool/bin/app" case shows.
    EXPECT_EQ(ofx::detail::installation_path_of("/usr/OFX/Plugins/X.ofx.bundle/Contents/Linux-x86-64/X.ofx"),
              "/usr/OFX/Plugins/X.ofx.bundle");
    EXPECT_EQ(ofx::detail::installation_path_of("/opt/tool/bin/app"), "/opt/tool/bin");
    {
        // QUENATIX_INSTALLATION_PATH is returned as given while it is set.
        ScopedEnv forced("QUENATIX_INSTALLATION_PATH", "/somewhere/Y.ofx.bundle");
        EXPECT_EQ(get_installation_path(), "/somewhere/Y.ofx.bundle");
    }
    EXPECT_FALSE(get_installation_path().empty());
    // The temporary folder ends in a slash, so a file name can be appended to it directly.
    EXPECT_EQ(get_temp_dir().back(), '/');
}

} // namespace
} // namespace quenatix::test

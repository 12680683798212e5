/*
 * Checks how a Filter runs its chain of items: which texture each pass reads and writes, and what
 * pixels land in the destination. AddKernel runs the test_add kernel, which adds a constant, and
 * logs each pass into a shared Trace before it runs. That lets each test compare the order of
 * ping, pong and destination writes against the expected sum of constants. Every test builds a
 * fresh context, a noise source and a destination prefilled with -1. Noise lies in [0, 1), so any
 * texel a pass failed to write is still negative.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "cl_env.h"
#include "gpu/filter.h"

namespace quenatix {
namespace {

using test::ClEnv;
using test::make_cl_env;

// Adds a constant to every channel and records which textures it read and wrote.
struct Trace {
    // Filled by AddKernel::process_textures in call order, one entry per pass that actually ran,
    // so disabled items leave no entry.
    std::vector<std::string> writes;  // "destination" or the work texture's label
    std::vector<std::shared_ptr<TextureHolder>> inputs;
};

// Has no source or destination of its own: the Filter hands them to process_textures on each pass.
// The base class then binds the textures and calls setup for the extra argument.
class AddKernel : public Kernel {
public:
    AddKernel(const void* queue, float amount, Trace& trace, std::shared_ptr<TextureHolder> destination)
        : Kernel(queue, "test_add", nullptr, nullptr, true, test::test_kernels_path),
          amount_(amount),
          trace_(trace),
          final_(std::move(destination)) {}
    void process_textures(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) override {
        trace_.inputs.push_back(source);
        // Compared by shared_ptr identity with the texture given at construction, so a work
        // texture of the same size still shows up under its label.
        trace_.writes.push_back(destination == final_ ? "destination" : destination->get_desc().label);
        Kernel::process_textures(source, destination);
    }
    // Argument 2 holds the amount; the lower indices are left to the textures the Kernel base
    // binds.
    void setup(CommandEncoder& encoder) override { encoder.set_float(amount_, 2); }

private:
    float amount_;
    Trace& trace_;
    std::shared_ptr<TextureHolder> final_;
};

// Sets the inherited name, which the work texture labels carry as "Filter[<name>] ping texture"
// and "... pong texture".
class NamedFilter : public Filter {
public:
    NamedFilter(const void* queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const std::string& filter_name)
        : Filter(queue, source, destination, true) {
        name = filter_name;
    }
};

struct Pictures {
    std::vector<float> pixels;
    std::shared_ptr<TextureHolder> source, destination;
};

// Seed 5 makes the source identical across runs. The -1 fill lets a test tell an untouched
// destination from a written one.
Pictures make_pictures(const ClEnv& env, int sw, int sh, int dw, int dh) {
    Pictures p;
    p.pixels = test::noise_pixels(sw, sh, 5);
    p.source = test::make_picture(env, sw, sh, p.pixels);
    p.destination = test::make_picture(env, dw, dh, std::vector<float>(static_cast<std::size_t>(dw) * dh * 4, -1.0f));
    return p;
}

void expect_source_plus(const Pictures& p, float amount) {
    const auto out = test::read_picture(p.destination);
    ASSERT_EQ(out.size(), p.pixels.size());
    // ASSERT stops at the first wrong float and streams its index, so one bad pass does not flood
    // the log.
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], p.pixels[i] + amount, 1e-5f) << i;
}

// With three enabled kernels the first writes ping, the second pong and only the last the
// destination, adding 1 + 2 + 4 = 7. Both work textures are released once process returns.
TEST(Filter, ThreeKernelsWritePingPongThenTheDestination) {
    const ClEnv env = make_cl_env();
    const Pictures p = make_pictures(env, 97, 61, 97, 61);
    Trace trace;
    NamedFilter filter(env.queue, p.source, p.destination, "Chain");
    for (float amount : {1.0f, 2.0f, 4.0f}) filter.add(std::make_shared<AddKernel>(env.queue, amount, trace, p.destination));
    filter.process();
    EXPECT_EQ(trace.writes, (std::vector<std::string>{"Filter[Chain] ping texture", "Filter[Chain] pong texture",
                                                     "destination"}));
    EXPECT_EQ(trace.inputs[0], p.source);
    expect_source_plus(p, 7.0f);
    EXPECT_EQ(filter.get_work_textures()[0], nullptr);
    EXPECT_EQ(filter.get_work_textures()[1], nullptr);
}

// Disabling item 1 drops the +2 (1 + 4 = 5); disabling item 2 drops the +4 (1 + 2 = 3). Either way
// the two kernels that run write ping then pong. No kernel writes the destination, so the result
// must arrive there by a closing copy.
TEST(Filter, DisabledLastKernelLeavesTheResultToAClosingCopy) {
    const ClEnv env = make_cl_env();
    struct Case {
        int disabled;
        std::vector<std::string> writes;
        float amount;
    };
    const Case cases[] = {
        {1, {"Filter[Chain] ping texture", "Filter[Chain] pong texture"}, 5.0f},
        {2, {"Filter[Chain] ping texture", "Filter[Chain] pong texture"}, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disabled);
        const Pictures p = make_pictures(env, 31, 17, 31, 17);
        Trace trace;
        NamedFilter filter(env.queue, p.source, p.destination, "Chain");
        std::vector<std::shared_ptr<AddKernel>> kernels;
        for (float amount : {1.0f, 2.0f, 4.0f}) {
            kernels.push_back(std::make_shared<AddKernel>(env.queue, amount, trace, p.destination));
            filter.add(kernels.back());
        }
        EXPECT_TRUE(filter.set_enabled(kernels[c.disabled], false));
        filter.process();
        EXPECT_EQ(trace.writes, c.writes);
        expect_source_plus(p, c.amount);
    }
}

// In emplace mode every pass writes the destination directly. The first reads the source and the
// second reads the destination it just wrote, giving 1 + 2 = 3.
TEST(Filter, EmplaceWorksInTheDestination) {
    const ClEnv env = make_cl_env();
    const Pictures p = make_pictures(env, 23, 19, 23, 19);
    Trace trace;
    NamedFilter filter(env.queue, p.source, p.destination, "Stage");
    for (float amount : {1.0f, 2.0f}) filter.add(std::make_shared<AddKernel>(env.queue, amount, trace, p.destination));
    filter.process(true);
    EXPECT_EQ(trace.writes, (std::vector<std::string>{"destination", "destination"}));
    EXPECT_EQ(trace.inputs[0], p.source);
    EXPECT_EQ(trace.inputs[1], p.destination);
    expect_source_plus(p, 3.0f);
}

// The sub-filters have no source or destination of their own and run inside the outer filter's
// textures. Both base kernels log the outer ping texture, and the post kernel writes the
// destination, for 1 + 2 + 8 = 11.
TEST(Filter, StagesAsSubFiltersHandThePictureOn) {
    const ClEnv env = make_cl_env();
    const Pictures p = make_pictures(env, 29, 13, 29, 13);
    Trace base_trace, post_trace;
    auto base = std::make_shared<NamedFilter>(env.queue, nullptr, nullptr, "Base Filter");
    auto post = std::make_shared<NamedFilter>(env.queue, nullptr, nullptr, "Post Filter");
    base->add(std::make_shared<AddKernel>(env.queue, 1.0f, base_trace, p.destination))
        .add(std::make_shared<AddKernel>(env.queue, 2.0f, base_trace, p.destination));
    post->add(std::make_shared<AddKernel>(env.queue, 8.0f, post_trace, p.destination));
    NamedFilter film(env.queue, p.source, p.destination, "Film Filter");
    film.add(base, true, true).add(post, true, true);
    film.process();
    EXPECT_EQ(base_trace.writes, (std::vector<std::string>{"Filter[Film Filter] ping texture",
                                                          "Filter[Film Filter] ping texture"}));
    EXPECT_EQ(post_trace.writes, (std::vector<std::string>{"destination"}));
    expect_source_plus(p, 11.0f);
}

// Both shrinking (65 to 33) and growing (33 to 65) give work textures 33 wide, the smaller of the
// two widths. Because the sizes differ, the last kernel writes pong rather than the destination.
TEST(Filter, WorkTexturesTakeTheSmallerPicture) {
    const ClEnv env = make_cl_env();
    struct Case {
        int sw, sh, dw, dh;
    };
    for (const Case c : {Case{65, 37, 33, 19}, Case{33, 19, 65, 37}}) {
        const Pictures p = make_pictures(env, c.sw, c.sh, c.dw, c.dh);
        std::vector<std::uint64_t> widths;
        Trace trace;
        // Records the destination width of every pass before delegating. The widths pointer is set
        // after construction, since the inherited constructor has no slot for it.
        struct SizeProbe : AddKernel {
            using AddKernel::AddKernel;
            std::vector<std::uint64_t>* widths = nullptr;
            void process_textures(const std::shared_ptr<TextureHolder>& s, const std::shared_ptr<TextureHolder>& d) override {
                widths->push_back(d->get_width());
                AddKernel::process_textures(s, d);
            }
        };
        NamedFilter filter(env.queue, p.source, p.destination, "Resize");
        for (float amount : {0.5f, 0.25f}) {
            auto k = std::make_shared<SizeProbe>(env.queue, amount, trace, p.destination);
            k->widths = &widths;
            filter.add(k);
        }
        filter.process();
        EXPECT_EQ(widths, (std::vector<std::uint64_t>{33, 33}));
        EXPECT_EQ(trace.writes.back(), "Filter[Resize] pong texture");
        // The closing pass resizes into the destination: every texel was written.
        for (float v : test::read_picture(p.destination)) ASSERT_GE(v, 0.0f);
    }
}

TEST(Filter, EdgeCasesOfAnEmptyOrIdleChain) {
    const ClEnv env = make_cl_env();
    {
        // No items: a copy; the same texture in and out: nothing.
        const Pictures p = make_pictures(env, 11, 9, 11, 9);
        // An empty chain copies source to destination unchanged. With the same texture in and out,
        // the test only requires that process returns without throwing.
        Filter(env.queue, p.source, p.destination, true).process();
        expect_source_plus(p, 0.0f);
        Filter(env.queue, p.source, p.source, true).process();
    }
    {
        // Every item disabled, with and without emplace: the source is copied.
        for (bool emplace : {false, true}) {
            const Pictures p = make_pictures(env, 11, 9, 11, 9);
            Trace trace;
            Filter filter(env.queue, p.source, p.destination, true);
            // The false second argument adds the item disabled, so the chain has items but nothing
            // to run.
            filter.add(std::make_shared<AddKernel>(env.queue, 1.0f, trace, p.destination), false);
            filter.process(emplace);
            EXPECT_TRUE(trace.writes.empty());
            expect_source_plus(p, 0.0f);
            // When nothing runs, no work texture is allocated at all.
            EXPECT_EQ(filter.get_work_textures()[0], nullptr);
        }
    }
    {
        // No source: nothing runs, even with items.
        const Pictures p = make_pictures(env, 11, 9, 11, 9);
        Trace trace;
        Filter filter(env.queue, nullptr, p.destination, true);
        filter.add(std::make_shared<AddKernel>(env.queue, 1.0f, trace, p.destination));
        filter.process();
        EXPECT_TRUE(trace.writes.empty());
        // Every texel keeps the -1 fill, proving nothing wrote the destination, not even a copy.
        for (float v : test::read_picture(p.destination)) ASSERT_EQ(v, -1.0f);
        // A source without a destination is refused rather than read through a null texture.
        filter.set_source(p.source);
        filter.set_destination(nullptr);
        EXPECT_THROW(filter.process(), std::runtime_error);
    }
}

// set_enabled by pointer succeeds only for an item added to this filter, so outside gives false.
// Index 1 is the nested Filter, while 2 and -1 fall outside the two items. With no name set,
// get_name reports the typeid name.
TEST(Filter, EnablingByKernelOrIndex) {
    const ClEnv env = make_cl_env();
    Trace trace;
    Filter filter(env.queue);
    auto inside = std::make_shared<AddKernel>(env.queue, 1.0f, trace, nullptr);
    auto outside = std::make_shared<AddKernel>(env.queue, 1.0f, trace, nullptr);
    filter.add(inside).add(std::make_shared<Filter>(env.queue));
    EXPECT_TRUE(filter.set_enabled(inside, false));
    EXPECT_FALSE(filter.set_enabled(outside, false));
    EXPECT_TRUE(filter.set_enabled(1, false));
    EXPECT_FALSE(filter.set_enabled(2, true));
    EXPECT_FALSE(filter.set_enabled(-1, true));
    EXPECT_EQ(filter.get_name(), typeid(Filter).name());
    EXPECT_EQ(filter.get_command_queue(), static_cast<const void*>(env.queue));
}

} // namespace
} // namespace quenatix

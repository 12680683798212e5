// The overscan mask mixin: the stored mask and the ordered listeners.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "overscan/overscan_mask.h"

namespace quenatix {
namespace {

// A texture that exists only as an identity: the mixin never looks inside.
class FakeTexture : public TextureHolder {
public:
    // Each override returns a fixed value and touches no device, so the tests can tell two
    // textures apart only by pointer.
    const void* get_command_queue() const override { return nullptr; }
    cl_mem get_memory() const override { return nullptr; }
    cl_mem get_memory() override { return nullptr; }
    Error get_contents(void*, std::uint64_t) const override { return Error(); }
    Error get_contents(std::vector<float>&) const override { return Error(); }
    Error copy_to_device(void*) const override { return Error(); }
    std::uint64_t get_width() const override { return 1; }
    std::uint64_t get_height() const override { return 1; }
    std::uint64_t get_depth() const override { return 1; }
    std::uint64_t get_channels() const override { return 4; }
    std::uint64_t get_length() const override { return 0; }
    TextureDesc::PixelFormat get_pixel_format() const override { return TextureDesc::rgba32float; }
    TextureDesc::Type get_type() const override { return TextureDesc::i2d; }
    TextureDesc get_desc() const override { return TextureDesc(); }
};

// A fresh mixin holds an empty mask pointer and an empty listener list.
TEST(OverscanMask, StartsWithoutMaskOrListeners) {
    OverscanMask mask;
    EXPECT_FALSE(mask.get_mask());
    EXPECT_TRUE(mask.get_mask_listeners().empty());
}

TEST(OverscanMask, SetMaskReplacesAndAnEmptyPointerClears) {
    OverscanMask mask;
    // Two distinct objects are used so that the equality checks prove replacement, not merely a
    // non-empty pointer.
    auto first = std::make_shared<FakeTexture>();
    auto second = std::make_shared<FakeTexture>();
    mask.set_mask(first);
    EXPECT_EQ(mask.get_mask(), first);
    mask.set_mask(second);
    EXPECT_EQ(mask.get_mask(), second);
    mask.set_mask(nullptr);
    EXPECT_FALSE(mask.get_mask());
}

TEST(OverscanMask, HoldsOneReferenceToTheMaskAndDropsItWhenDestroyed) {
    auto texture = std::make_shared<FakeTexture>();
    {
        OverscanMask mask;
        mask.set_mask(texture);
        // A count of 2 means the mixin keeps exactly one shared reference beside the test's own.
        // Once the mixin leaves scope, only the test's reference is left.
        EXPECT_EQ(texture.use_count(), 2);
    }
    EXPECT_EQ(texture.use_count(), 1);
}

// Listeners are kept in insertion order and duplicates are not removed. get_mask_listeners only
// hands them out, so the test runs them itself.
TEST(OverscanMask, ListenersRunInOrderAndATwiceAddedOneRunsTwice) {
    OverscanMask mask;
    std::vector<std::string> calls;
    auto damage = [&] { calls.push_back("damage"); };
    mask.add_mask_listener(damage);
    mask.add_mask_listener([&] { calls.push_back("halation"); });
    mask.add_mask_listener(damage);
    for (auto& listener : mask.get_mask_listeners()) listener();
    EXPECT_EQ(calls, (std::vector<std::string>{"damage", "halation", "damage"}));
}

TEST(OverscanMask, AListenerSeesTheMaskSetJustBeforeTheRun) {
    // The overscan kernel's order: set the new mask, then run the listeners, each handing the mask on.
    OverscanMask producer;
    std::shared_ptr<TextureHolder> consumer;
    // The lambda captures both objects by reference and reads the mask when run, not when added,
    // so each run hands on whatever mask was set last.
    producer.add_mask_listener([&] { consumer = producer.get_mask(); });

    auto first = std::make_shared<FakeTexture>();
    producer.set_mask(first);
    for (auto& listener : producer.get_mask_listeners()) listener();
    EXPECT_EQ(consumer, first);

    auto second = std::make_shared<FakeTexture>();
    producer.set_mask(second);
    for (auto& listener : producer.get_mask_listeners()) listener();
    EXPECT_EQ(consumer, second);
}

} // namespace
} // namespace quenatix

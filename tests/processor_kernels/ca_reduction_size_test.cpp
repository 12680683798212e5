// The working size of the chromatic-aberration reduction.
#include <gtest/gtest.h>

#include <limits>

#include "processor/kernels/ca_reduction.h"

namespace quenatix {
namespace {

TEST(CAReductionWorkingSize, ScalesToTheBasicHeightAndNeverUp) {
    struct Case {
        std::uint64_t width, height;
        float basic_size;
        std::uint64_t expected_width, expected_height;
    };
    const Case cases[] = {
        {3840, 2160, 720, 1280, 720},  // UHD
        {1920, 1080, 720, 1280, 720},
        {97, 61, 720, 97, 61},    // no taller than basic_size: full size
        {720, 720, 720, 720, 720},
        {97, 61, 40, 63, 40},     // 97 * 40/61 = 63.6 truncated
        // Products are taken in single precision and truncated: 5000 * (720 / 5000) lies just below
        // 720. A width that truncates to 0 is kept at one column.
        {2, 5000, 720, 1, 719},
        {3, 301, 40, 1, 39},
        {5000, 3, 720, 5000, 3},
        {640, 480, 0, 1, 1},      // no working height left: the smallest picture
        {640, 480, -5, 1, 1},
    };
    for (const auto& c : cases) {
        TextureDesc source;
        source.width = c.width;
        source.height = c.height;
        source.pixel_format = TextureDesc::rgba16float;
        source.mem_flags = MemFlags::host_no_access;
        const TextureDesc work = CAReductionKernel::working_desc(source, c.basic_size);
        EXPECT_EQ(work.width, c.expected_width) << c.width << "x" << c.height << " at " << c.basic_size;
        EXPECT_EQ(work.height, c.expected_height) << c.width << "x" << c.height << " at " << c.basic_size;
        // Everything else is the source's.
        EXPECT_EQ(work.pixel_format, TextureDesc::rgba16float);
        EXPECT_EQ(work.mem_flags, MemFlags::host_no_access);
        EXPECT_EQ(work.type, TextureDesc::i2d);
    }
}

TEST(CAReductionWorkingSize, UndefinedBasicHeightKeepsTheFullSize) {
    TextureDesc source;
    source.width = 300;
    source.height = 200;
    const TextureDesc work = CAReductionKernel::working_desc(source, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(work.width, 300u);
    EXPECT_EQ(work.height, 200u);
}

} // namespace
} // namespace quenatix

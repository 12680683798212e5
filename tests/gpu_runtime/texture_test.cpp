/*
 * Tests TextureHolder and TextureDesc: byte-exact full HD round trips for each pixel format, 1D
 * and 3D images, refusal of short or null host buffers, copies to and from device objects, logged
 * memory exceptions when Make fails, the OpenCL image flags each MemFlags value yields, and
 * TextureDesc equality. random_texels supplies seeded bytes valid for a format, and desc_of builds
 * a descriptor from the few fields the tests vary. Each fixture test uses a fresh test::ClQueue;
 * textures come from desc.make or TextureHolder::Make and are read back through get_contents,
 * whose Error converts to false on success.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "cl_queue.h"
#include "gpu/base/log.h"
#include "gpu/texture.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

// Random texel bytes valid for the format (finite floats and halves, so no NaN payload is at stake).
std::vector<std::uint8_t> random_texels(TextureDesc::PixelFormat format, std::size_t bytes, unsigned seed) {
    // A fixed seed per call makes each test's data the same on every run.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(bytes);
    if (format == TextureDesc::rgba32float) {
        std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
        // Only whole floats are written; trailing bytes short of 4 stay zero.
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            const float v = dist(rng);
            std::memcpy(&out[i], &v, 4);
        }
    } else if (format == TextureDesc::rgba16float) {
        // Only whole halves are written; a trailing odd byte stays zero.
        for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
            std::uint16_t h = static_cast<std::uint16_t>(rng());
            // Clearing bit 14 lowers an all-ones exponent to a finite one: 0x7C00 becomes 0x3C00,
            // which is 1.0.
            if ((h & 0x7C00) == 0x7C00) h &= 0xBFFF;  // no inf/NaN
            std::memcpy(&out[i], &h, 2);
        }
    } else {
        // Integer formats accept any byte pattern.
        for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

// Fields not set here, such as label and mem_flags, keep TextureDesc's defaults.
TextureDesc desc_of(std::uint64_t w, std::uint64_t h, TextureDesc::PixelFormat format,
                    TextureDesc::Type type = TextureDesc::i2d, std::uint64_t d = 1) {
    TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.depth = d;
    desc.pixel_format = format;
    desc.type = type;
    return desc;
}

class TextureTest : public ::testing::Test {
protected:
    test::ClQueue cl;
};

TEST_F(TextureTest, EveryPixelFormatRoundTripsFullHdByteExact) {
    struct Case {
        TextureDesc::PixelFormat format;
        std::uint64_t length;
    };
    // Each length is 2,073,600 texels times 4 channels times the bytes per channel: 8, 16, 4, 8
    // and 16 bytes per texel.
    const Case cases[] = {
        {TextureDesc::rgba16float, 16588800}, {TextureDesc::rgba32float, 33177600}, {TextureDesc::rgba8uint, 8294400},
        {TextureDesc::rgba16uint, 16588800},  {TextureDesc::rgba32uint, 33177600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const TextureDesc desc = desc_of(1920, 1080, c.format);
        // The seed depends on the format, so each format gets different data.
        const auto pixels = random_texels(c.format, c.length, 7 + c.format);
        // make takes a float pointer for every format, so raw bytes of integer and half formats
        // are passed through a cast.
        auto texture = desc.make(cl.queue(), reinterpret_cast<const float*>(pixels.data()));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->get_length(), c.length);
        EXPECT_EQ(texture->get_desc(), desc);
        EXPECT_EQ(texture->get_pixel_format(), c.format);
        EXPECT_EQ(texture->get_command_queue(), static_cast<const void*>(cl.queue()));

        // The 0xAB prefill makes any byte that get_contents failed to write show as a mismatch.
        std::vector<std::uint8_t> back(c.length, 0xAB);
        const Error error = texture->get_contents(back.data(), back.size());
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(std::memcmp(back.data(), pixels.data(), c.length), 0);
    }
}

TEST_F(TextureTest, OneAndThreeDimensionalTextures) {
    const TextureDesc line = desc_of(97, 1, TextureDesc::rgba32float, TextureDesc::i1d);
    const TextureDesc volume = desc_of(9, 7, TextureDesc::rgba16float, TextureDesc::i3d, 5);
    for (const TextureDesc& desc : {line, volume}) {
        SCOPED_TRACE(desc.type);
        // Made without data first, to check that the OpenCL image type follows desc.type.
        auto texture = TextureHolder::Make(cl.queue(), desc);  // empty first
        EXPECT_EQ(texture->get_type(), desc.type);
        cl_mem_object_type type = 0;
        clGetMemObjectInfo(texture->get_memory(), CL_MEM_TYPE, sizeof(type), &type, nullptr);
        EXPECT_EQ(type, desc.type == TextureDesc::i1d ? CL_MEM_OBJECT_IMAGE1D : CL_MEM_OBJECT_IMAGE3D);

        // 97 x 1 x 1 x 4 x 4 = 1552 bytes for the line, and 9 x 7 x 5 x 4 x 2 = 2520 bytes for the
        // half-float volume.
        const std::uint64_t length = desc.width * desc.height * desc.depth * 4 * bytes_per_channel(desc.pixel_format);
        const auto pixels = random_texels(desc.pixel_format, length, 3);
        auto filled = desc.make(cl.queue(), reinterpret_cast<const float*>(pixels.data()));
        std::vector<float> back;
        // The vector overload sizes the float vector to the texture's byte length, 630 floats for
        // the volume, whatever the format.
        ASSERT_FALSE(filled->get_contents(back));
        ASSERT_EQ(back.size() * sizeof(float), length);
        EXPECT_EQ(std::memcmp(back.data(), pixels.data(), length), 0);
    }
}

TEST_F(TextureTest, ShortHostBufferIsRefusedAndNothingIsWritten) {
    const TextureDesc desc = desc_of(97, 61, TextureDesc::rgba32float);
    // 97 x 61 texels at 16 bytes each: 94,672 bytes.
    const auto pixels = random_texels(desc.pixel_format, 97 * 61 * 16, 11);
    auto texture = desc.make(cl.queue(), reinterpret_cast<const float*>(pixels.data()));
    const std::uint64_t length = texture->get_length();

    // Guard bytes after the buffer: a read past the end would show there (and under ASan).
    std::vector<std::uint8_t> buffer(length + 64, 0x5C);
    // One byte short is refused with 603 and its message, and no byte of the buffer is touched.
    const Error short_error = texture->get_contents(buffer.data(), length - 1);
    EXPECT_EQ(short_error.value(), 603);
    EXPECT_EQ(short_error.message(), "Texture length greater then buffer length");
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0x5C; }));

    // A null destination is refused even with the exact length.
    EXPECT_EQ(texture->get_contents(nullptr, length).value(), 603);

    // The texture is unchanged, and exactly get_length() bytes read in full without touching more.
    const Error ok = texture->get_contents(buffer.data(), length);
    ASSERT_FALSE(ok) << ok.message();
    // Success carries value 0.
    EXPECT_EQ(ok.value(), 0);
    EXPECT_EQ(std::memcmp(buffer.data(), pixels.data(), length), 0);
    EXPECT_TRUE(std::all_of(buffer.begin() + length, buffer.end(), [](std::uint8_t b) { return b == 0x5C; }));
}

TEST_F(TextureTest, DeviceCopiesInAndOut) {
    // 33 x 17 texels at 16 bytes: 8976 bytes.
    const std::size_t w = 33, h = 17, bytes = w * h * 16;
    const auto pixels = random_texels(TextureDesc::rgba32float, bytes, 5);
    const auto* floats = reinterpret_cast<const float*>(pixels.data());
    const TextureDesc desc = desc_of(w, h, TextureDesc::rgba32float);

    cl_mem buffer = cl.make_buffer(bytes, pixels.data());
    // The same pixels as an image, so both kinds of device object serve as a source.
    cl_mem image = cl.make_image(CL_MEM_OBJECT_IMAGE2D, w, h, 1, floats);
    for (cl_mem source : {buffer, image}) {
        // With the last argument true, the pointer is a cl_mem handle cast to float*, and the
        // texture is filled from that device object.
        auto texture = TextureHolder::Make(cl.queue(), desc, reinterpret_cast<const float*>(source), true);
        std::vector<std::uint8_t> back(bytes);
        ASSERT_FALSE(texture->get_contents(back.data(), bytes));
        EXPECT_EQ(back, pixels);

        cl_mem target = cl.make_buffer(bytes);
        // copy_to_device writes the whole texture into a buffer of equal size.
        ASSERT_FALSE(texture->copy_to_device(target));
        std::vector<std::uint8_t> copied(bytes);
        clEnqueueReadBuffer(cl.queue(), target, CL_TRUE, 0, bytes, copied.data(), 0, nullptr, nullptr);
        EXPECT_EQ(copied, pixels);
        clReleaseMemObject(target);

        // A null target is refused with 603 rather than enqueued.
        const Error null_target = texture->copy_to_device(nullptr);
        EXPECT_EQ(null_target.value(), 603);
        EXPECT_EQ(null_target.message(), "Target buffer is undefined");
    }
    clReleaseMemObject(buffer);
    clReleaseMemObject(image);
}

TEST_F(TextureTest, MakeFailuresAreLoggedMemoryExceptions) {
    // The log is sent to a temporary file for this test and sent back to the default path at the
    // end, so later tests log as usual.
    test::TempDir dir;
    const std::string log = dir.file("log.txt");
    testing::reset_log_path(log);

    // Each failure must be a texture::memory_exception whose text starts with prefix, and the log
    // must hold that same text after "ERROR : TextureHolder::Make: ".
    auto expect_failure = [&](const TextureDesc& desc, const float* pixels, bool device, const std::string& prefix) {
        try {
            TextureHolder::Make(cl.queue(), desc, pixels, device);
            ADD_FAILURE() << "expected texture::memory_exception";
        } catch (const texture::memory_exception& e) {
            // rfind with position 0 finds the prefix only at the start, giving 0 when the text
            // begins with it.
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_NE(test::read_file(log).find(std::string("ERROR : TextureHolder::Make: ") + e.what()),
                      std::string::npos);
        }
    };

    // A 3D image cannot fill a 2D texture; the message names the OpenCL object type of the source.
    cl_mem volume = cl.make_image(CL_MEM_OBJECT_IMAGE3D, 4, 4, 4);
    expect_failure(desc_of(4, 4, TextureDesc::rgba32float), reinterpret_cast<const float*>(volume), true,
                   "Unable to copy image from object buffer type 4338");
    clReleaseMemObject(volume);

    // A null handle with the device flag set fails when the texture is created.
    expect_failure(desc_of(4, 4, TextureDesc::rgba32float), nullptr, true, "Unable to create texture: ");
    // A cast pixel format value of 5 and a zero width both fail at creation too.
    expect_failure(desc_of(4, 4, static_cast<TextureDesc::PixelFormat>(5)), nullptr, false,
                   "Unable to create texture: ");
    expect_failure(desc_of(0, 4, TextureDesc::rgba32float), nullptr, false, "Unable to create texture: ");

    // Restores the usual log path.
    testing::reset_log_path(log_path());
}

TEST_F(TextureTest, OnlyTheAccessBitsReachOpenCl) {
    struct Case {
        MemFlags flags;
        cl_mem_flags expected;
    };
    // Only the kernel access bits reach OpenCL: host_no_access is dropped, so on its own it leaves
    // OpenCL's default CL_MEM_READ_WRITE, and combined with read_only it yields CL_MEM_READ_ONLY
    // alone.
    const Case cases[] = {
        {MemFlags::read_write, CL_MEM_READ_WRITE},
        {MemFlags::read_only, CL_MEM_READ_ONLY},
        {MemFlags::write_only, CL_MEM_WRITE_ONLY},
        {MemFlags::host_no_access, CL_MEM_READ_WRITE},  // OpenCL's default
        {MemFlags::read_only | MemFlags::host_no_access, CL_MEM_READ_ONLY},
    };
    for (const Case& c : cases) {
        TextureDesc desc = desc_of(5, 3, TextureDesc::rgba32float);
        desc.mem_flags = c.flags;
        // make without data gives an empty texture whose flags can still be queried.
        auto texture = desc.make(cl.queue());
        cl_mem_flags flags = 0;
        clGetMemObjectInfo(texture->get_memory(), CL_MEM_FLAGS, sizeof(flags), &flags, nullptr);
        EXPECT_EQ(flags, c.expected) << static_cast<int>(c.flags);
    }
}

// Changing the label keeps two descriptors equal, while mem_flags and depth take part in the
// comparison.
TEST(TextureDesc, EqualityIgnoresOnlyTheLabel) {
    TextureDesc a = desc_of(640, 480, TextureDesc::rgba32float);
    TextureDesc b = a;
    b.label = "ping";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.mem_flags = MemFlags::host_no_access;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    TextureDesc c = a;
    c.depth = 2;
    EXPECT_NE(a, c);
}

} // namespace
} // namespace quenatix

/*
 * Tests device buffers made through MemoryHolder: zero lengths are refused, work buffers name
 * their failures, OpenCL statuses map to memory exceptions, host bytes round-trip, each MemFlags
 * value yields known OpenCL creation flags, and existing cl_mem objects are wrapped without being
 * owned. Each fixture test takes its queue from a fresh test::ClQueue. what_of and flags_of read
 * back what the code under test did, either from the text of a thrown runtime_error or from OpenCL
 * itself. Success of a copy is shown by an Error that converts to false, and refusal by value 603
 * with a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "cl_queue.h"
#include "gpu/memory.h"
#include "gpu/opencl/memory_holder.h"
#include "gpu/opencl/status.h"

namespace quenatix {
namespace {

class MemoryTest : public ::testing::Test {
protected:
    test::ClQueue cl;
};

// Returns the message of a std::runtime_error thrown by the call, or "no exception" when it
// returns normally; any other exception type passes on to the test.
std::string what_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no exception";
}

// Asks OpenCL directly for the creation flags, so the check does not depend on what the holder
// reports; the status is ignored, so a failed query gives 0.
cl_mem_flags flags_of(const std::shared_ptr<MemoryHolder>& memory) {
    cl_mem_flags flags = 0;
    clGetMemObjectInfo(memory->get_pointer(), CL_MEM_FLAGS, sizeof(flags), &flags, nullptr);
    return flags;
}

// A length of zero is refused both with and without host data, and the message names the size.
TEST_F(MemoryTest, ZeroLengthIsRefused) {
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(what_of([&] { MemoryHolder::Make(cl.queue(), nullptr, 0); }),
              "Device memory could not be allocated with size: 0");
    EXPECT_EQ(what_of([&] { MemoryHolder::Make(cl.queue(), data, 0); }),
              "Device memory could not be allocated with size: 0");
}

// A work buffer reports its failure under the caller's name; a device out of memory is a memory
// exception, as for textures, so that a render shows it as one.
TEST_F(MemoryTest, WorkBuffersNameTheirFailure) {
    // Size 0 reaches OpenCL, and its status, CL_INVALID_BUFFER_SIZE, appears as a number after the
    // caller's label.
    EXPECT_EQ(what_of([&] { MemoryHolder::MakeWork(cl.queue(), 0, "Making the rows"); }),
              "Making the rows failed: " + std::to_string(CL_INVALID_BUFFER_SIZE));
    const auto work = MemoryHolder::MakeWork(cl.queue(), 64, "Making the rows");
    EXPECT_EQ(work->get_length(), 64u);
    // A work buffer must be usable for both reading and writing by kernels.
    EXPECT_NE(flags_of(work) & CL_MEM_READ_WRITE, 0u);
}

TEST(DeviceStatus, OutOfMemoryStatusesBecomeMemoryExceptions) {
    EXPECT_NO_THROW(opencl::check_status(CL_SUCCESS, "Copying"));
    // All three statuses count as out of memory and throw the memory exception, whose text is the
    // label plus ": out of device memory".
    for (cl_int status : {CL_MEM_OBJECT_ALLOCATION_FAILURE, CL_OUT_OF_RESOURCES, CL_OUT_OF_HOST_MEMORY}) {
        EXPECT_TRUE(opencl::is_out_of_memory(status));
        try {
            opencl::check_status(status, "Copying");
            // Reached only if check_status did not throw.
            ADD_FAILURE() << status;
        } catch (const texture::memory_exception& e) {
            EXPECT_STREQ(e.what(), "Copying: out of device memory");
        }
    }
    EXPECT_FALSE(opencl::is_out_of_memory(CL_INVALID_VALUE));
    // Any other status throws a plain failure carrying its number; CL_INVALID_VALUE is -30.
    EXPECT_EQ(what_of([] { opencl::check_status(CL_INVALID_VALUE, "Copying"); }), "Copying failed: -30");
}

TEST_F(MemoryTest, RecordRoundTripsAndShortBufferIsRefused) {
    // Bytes 1 to 68, so every position differs and a shifted or partial copy would show.
    std::vector<std::uint8_t> record(68);
    std::iota(record.begin(), record.end(), std::uint8_t{1});
    auto memory = MemoryHolder::Make(cl.queue(), record.data(), record.size(), MemFlags::read_write);
    EXPECT_EQ(memory->get_length(), 68u);
    // get_memory points at the same cl_mem that get_pointer returns.
    EXPECT_EQ(*memory->get_memory(), memory->get_pointer());

    // 16 guard bytes of 0xEE after the 68 record bytes reveal any write past the requested length.
    std::vector<std::uint8_t> back(68 + 16, 0xEE);
    // A destination one byte short is refused with 603 before any copy, so every byte, guards
    // included, stays 0xEE.
    const Error short_error = memory->get_contents(back.data(), 67);
    EXPECT_EQ(short_error.value(), 603);
    EXPECT_EQ(short_error.message(), "Buffer length not enough to copy memory object");
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](std::uint8_t b) { return b == 0xEE; }));
    // A null destination is refused even when the stated length is enough.
    EXPECT_EQ(memory->get_contents(nullptr, 68).value(), 603);

    // A false Error means the copy succeeded.
    ASSERT_FALSE(memory->get_contents(back.data(), 68));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + 68, back.end(), [](std::uint8_t b) { return b == 0xEE; }));

    // The vector overload resizes its destination: a 3-byte vector comes back holding all 68
    // bytes.
    std::vector<std::uint8_t> vec(3);
    ASSERT_FALSE(memory->get_contents(vec));
    EXPECT_EQ(vec, record);
}

TEST_F(MemoryTest, FullHdFrameRoundTrips) {
    // 1920 x 1080 RGBA float texels at 16 bytes each: 33,177,600 bytes, or 8,294,400 floats.
    const std::size_t bytes = 1920 * 1080 * 16;
    std::vector<float> frame(bytes / 4);
    // i % 9973 x 0.25 - 7 gives values from -7 to 2486 in quarter steps, all exact in float, so
    // the comparison can be exact.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<float>(i % 9973) * 0.25f - 7.0f;
    auto memory = MemoryHolder::Make(cl.queue(), frame.data(), bytes);
    std::vector<float> back(frame.size(), -1.0f);
    // One byte short of the full frame is refused, and nothing is written to the host vector.
    EXPECT_EQ(memory->get_contents(back.data(), bytes - 1).value(), 603);
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](float v) { return v == -1.0f; }));
    ASSERT_FALSE(memory->get_contents(back.data(), bytes));
    EXPECT_EQ(back, frame);
}

TEST_F(MemoryTest, CreationFlags) {
    const std::uint8_t data[16] = {};
    // With host data the buffer is created with CL_MEM_COPY_HOST_PTR and host_no_access is
    // dropped; without data, host_no_access becomes CL_MEM_HOST_NO_ACCESS.
    EXPECT_EQ(flags_of(MemoryHolder::Make(cl.queue(), data, 16, MemFlags::host_no_access)),
              static_cast<cl_mem_flags>(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR));
    EXPECT_EQ(flags_of(MemoryHolder::Make(cl.queue(), nullptr, 16, MemFlags::host_no_access)),
              static_cast<cl_mem_flags>(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS));
    // write_only and read_only are not used for buffers.
    EXPECT_EQ(flags_of(MemoryHolder::Make(cl.queue(), nullptr, 16, MemFlags::read_only)),
              static_cast<cl_mem_flags>(CL_MEM_READ_WRITE));
    EXPECT_EQ(flags_of(MemoryHolder::Make(cl.queue(), nullptr, 16, MemFlags::write_only)),
              static_cast<cl_mem_flags>(CL_MEM_READ_WRITE));
}

TEST_F(MemoryTest, WrappingBorrowsWithoutOwning) {
    // A buffer made by the test itself, so the reference counts below are the test's own.
    cl_mem buffer = cl.make_buffer(4096);
    {
        auto wrapped = MemoryHolder::Make(cl.queue(), buffer);
        EXPECT_EQ(wrapped->get_length(), 4096u);
        EXPECT_EQ(wrapped->get_pointer(), buffer);
        // Make on a cl_mem yields an opencl::MemoryHolder that reports it does not own the object.
        EXPECT_FALSE(std::static_pointer_cast<opencl::MemoryHolder>(wrapped)->is_owned());
        // The same handle passed as const void* also reads the 4096-byte length from the object.
        auto forwarded = MemoryHolder::Make(cl.queue(), static_cast<const void*>(buffer));
        EXPECT_EQ(forwarded->get_length(), 4096u);
    }
    // Once both holders are gone the count is back to 1: wrapping left the caller's reference as
    // it found it.
    cl_uint references = 0;
    ASSERT_EQ(clGetMemObjectInfo(buffer, CL_MEM_REFERENCE_COUNT, sizeof(references), &references, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(references, 1u);
    clReleaseMemObject(buffer);

    cl_mem image = cl.make_image(CL_MEM_OBJECT_IMAGE2D, 8, 8, 1);
    // An image handle is refused, because only buffer objects can be wrapped.
    EXPECT_EQ(what_of([&] { MemoryHolder::Make(cl.queue(), image); }), "Device memory is not a memory object");
    clReleaseMemObject(image);
    // A null handle is refused with its own message.
    EXPECT_EQ(what_of([&] { MemoryHolder::Make(cl.queue(), static_cast<cl_mem>(nullptr)); }),
              "Device memory could not bind with device handler object");
}

} // namespace
} // namespace quenatix

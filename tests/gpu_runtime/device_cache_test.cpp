/*
 * Exercises device discovery through clHelper, the device listing and queue lending of
 * gpu_device_cache, and opencl::Context. The cache lends queues by device id from pools of sixteen
 * per context and opens a new context when a pool is full. It hands out the first free queue,
 * takes back only queues it lent, and counts the ones still out in queues_in_use. queue_context
 * reads a queue's context to tell pools apart, and Barrier lines up borrowing threads so that all
 * their queues are held at the same time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "cl_queue.h"
#include "gpu/device_cache.h"
#include "gpu/opencl/context.h"

namespace quenatix {
namespace {

// EXPECT rather than ASSERT: a failed query marks the test failed but still returns, yielding a
// null context.
cl_context queue_context(cl_command_queue queue) {
    cl_context context = nullptr;
    EXPECT_EQ(clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof(context), &context, nullptr), CL_SUCCESS);
    return context;
}

TEST(ClHelper, EnumeratesDevicesWithTheirFigures) {
    const auto devices = clHelper::getAllDevices();
    ASSERT_FALSE(devices.empty());
    for (const auto& device : devices) {
        EXPECT_NE(device->clDeviceID, nullptr);
        EXPECT_FALSE(device->name.empty());
        EXPECT_GT(device->globalMemSize, 0);
        EXPECT_GT(device->maxMemAllocSize, 0);
        EXPECT_GT(device->maxComputeUnits, 0);
        EXPECT_GT(device->maxWorkGroupSize, 0);
        EXPECT_GE(device->vectorWidthInt, 0);
        EXPECT_GE(device->localMemSize, 0);
        EXPECT_GE(device->maxClockFrequency, 0.0);
    }
    const std::uint64_t platforms = clHelper::getNumPlatforms();
    try {
        // An index equal to the platform count is one past the last valid one, so it must throw.
        clHelper::getPlatform(platforms);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid platform ID");
    }
}

TEST(DeviceCache, ListsThePoclDeviceAndSelectsByType) {
    gpu_device_cache cache;
    // ORing all three type bits asks for every device the cache knows.
    const auto all = cache.get_device_list(gpu_device_type::gpu | gpu_device_type::cpu | gpu_device_type::other);
    ASSERT_FALSE(all.empty());

    bool has_gpu = false;
    std::size_t cpus = 0;
    for (auto* device : all) {
        has_gpu |= get_device_type(device) == gpu_device_type::gpu;
        cpus += get_device_type(device) == gpu_device_type::cpu;
    }
    const auto cpu_list = cache.get_device_list(gpu_device_type::cpu);
    const auto gpu_list = cache.get_device_list(gpu_device_type::gpu);
    EXPECT_EQ(cpu_list.size(), cpus);
    if (has_gpu) {
        for (auto* device : gpu_list) EXPECT_EQ(get_device_type(device), gpu_device_type::gpu);
    } else {
        // No GPU here: asking for GPUs yields the CPU devices.
        EXPECT_EQ(gpu_list, cpu_list);
    }
    // With no argument the list holds the GPUs plus the CPUs when a GPU exists, and otherwise the
    // CPUs alone.
    EXPECT_EQ(cache.get_device_list().size(), has_gpu ? gpu_list.size() + cpus : cpus);

    // Rendering always finds a device: the GPUs, or else the CPU devices (PoCL here).
    EXPECT_FALSE(gpu_list.empty());
    for (auto* device : cache.get_device_list()) {
        const std::uint32_t type = get_device_type(device);
        EXPECT_TRUE(type == gpu_device_type::gpu || type == gpu_device_type::cpu) << device->name;
    }

    // A null device maps to the all-ones id and to type other rather than failing.
    EXPECT_EQ(get_device_id(nullptr), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(get_device_type(nullptr), gpu_device_type::other);
    EXPECT_EQ(cache.get_device(get_device_id(all.front())), all.front());
    EXPECT_EQ(cache.get_device(12345), nullptr);
    // The default device is the last one of the full list.
    EXPECT_EQ(cache.get_default_device(), all.back());
}

TEST(DeviceCache, SeventeenthQueueComesFromANewContext) {
    gpu_device_cache cache;
    clHelper::Device* device = cache.get_device_list().front();
    const std::uint64_t id = get_device_id(device);
    // Other pools may already exist, so pool counts are compared against this snapshot.
    const std::size_t pools = cache.pool_count();

    std::set<cl_command_queue> queues;
    cl_context first_context = nullptr;
    // Sixteen queues fit in one pool: each is distinct, and all share the first context without a
    // new pool.
    for (int i = 0; i < 16; ++i) {
        cl_command_queue queue = cache.get_command_queue(id);
        ASSERT_NE(queue, nullptr);
        queues.insert(queue);
        if (i == 0) first_context = queue_context(queue);
        EXPECT_EQ(queue_context(queue), first_context);
    }
    EXPECT_EQ(queues.size(), 16u);
    EXPECT_EQ(cache.pool_count(), pools);

    // The seventeenth overflows the pool, so it comes from a new context and the pool count rises
    // by one.
    cl_command_queue seventeenth = cache.get_command_queue(id);
    ASSERT_NE(seventeenth, nullptr);
    EXPECT_EQ(queues.count(seventeenth), 0u);
    EXPECT_NE(queue_context(seventeenth), first_context);
    EXPECT_EQ(cache.pool_count(), pools + 1);
    EXPECT_EQ(cache.get_default_device(), device);
    EXPECT_EQ(cache.queues_in_use(), 17u);

    // First free, not round robin: a returned queue of the first pool comes back before the new pool's.
    cl_command_queue returned = *std::next(queues.begin(), 5);
    EXPECT_TRUE(cache.return_command_queue(returned));
    EXPECT_EQ(cache.get_command_queue(id), returned);

    // Every lent queue goes back, including the one borrowed again above, which leaves none in
    // use.
    for (cl_command_queue queue : queues) EXPECT_TRUE(cache.return_command_queue(queue));
    EXPECT_TRUE(cache.return_command_queue(seventeenth));
    EXPECT_EQ(cache.queues_in_use(), 0u);
}

TEST(DeviceCache, RefusesUnknownDevicesAndForeignQueues) {
    gpu_device_cache cache;
    const std::size_t pools = cache.pool_count();
    // Both an id the cache never listed and the null device's id yield null, and neither creates a
    // pool.
    EXPECT_EQ(cache.get_command_queue(0xDEADBEEFull), nullptr);
    EXPECT_EQ(cache.get_command_queue(get_device_id(nullptr)), nullptr);
    EXPECT_EQ(cache.pool_count(), pools);

    test::ClQueue host;  // a queue the host made itself
    // A queue the cache did not lend is refused, and so is null.
    EXPECT_FALSE(cache.return_command_queue(host.queue()));
    EXPECT_FALSE(cache.return_command_queue(nullptr));

    cl_command_queue queue = cache.get_default_command_queue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(cache.queues_in_use(), 1u);
    EXPECT_TRUE(cache.return_command_queue(queue));
    // The host's queue is still refused after the cache has taken one of its own back.
    EXPECT_FALSE(cache.return_command_queue(host.queue()));
    EXPECT_EQ(cache.queues_in_use(), 0u);
}

// Lets every thread of a round reach a point before any goes on.
class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}
    // waiting_ counts the arrivals of the current round. The last of count_ arrivals resets it and
    // bumps generation_, which wakes the rest. Each waiter compares against the generation it saw
    // on arrival, so spurious wakeups keep it waiting and the barrier can be reused. With count 8,
    // the eighth caller releases the seven before it.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int generation = generation_;
        if (++waiting_ == count_) {
            waiting_ = 0;
            ++generation_;
            cv_.notify_all();
        } else {
            cv_.wait(lock, [&] { return generation != generation_; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_, waiting_ = 0, generation_ = 0;
};

TEST(DeviceCache, ConcurrentBorrowersNeverShareAQueueAndLoseNone) {
    gpu_device_cache cache;
    const std::uint64_t id = get_device_id(cache.get_device_list().front());
    constexpr int threads = 8;
    constexpr int held_per_thread = 3;  // 24 at once: the pool has to grow while others read it
    // Every thread runs the same number of rounds, so each barrier round gets all 8 arrivals;
    // rounds 0, 3, ... 39 make 14 barrier rounds.
    constexpr int rounds = 40;

    std::mutex held_mutex;
    std::set<cl_command_queue> held;
    std::atomic<int> shared{0}, lost{0}, nulls{0};
    Barrier barrier(threads);

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                std::vector<cl_command_queue> mine;
                for (int i = 0; i < held_per_thread; ++i) {
                    cl_command_queue queue = cache.get_command_queue(id);
                    // A failed borrow is counted and skipped rather than stored.
                    if (!queue) {
                        ++nulls;
                        continue;
                    }
                    std::lock_guard<std::mutex> lock(held_mutex);
                    // The insert fails only while another thread holds the same queue.
                    if (!held.insert(queue).second) ++shared;
                    mine.push_back(queue);
                }
                // Every third round all 24 queues are held at once.
                if (round % 3 == 0) barrier.wait();
                for (cl_command_queue queue : mine) {
                    {
                        // The queue leaves the held set before it goes back. In the other order,
                        // another thread could borrow it and still find it in the set, counting a
                        // false share.
                        std::lock_guard<std::mutex> lock(held_mutex);
                        held.erase(queue);
                    }
                    // return_command_queue refuses queues it did not lend, so false here means the
                    // cache lost track of one.
                    if (!cache.return_command_queue(queue)) ++lost;
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(shared.load(), 0);
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(nulls.load(), 0);
    EXPECT_EQ(cache.queues_in_use(), 0u);
    // At least two pools, since 24 queues were held at once and one pool holds 16.
    EXPECT_GE(cache.pool_count(), 2u);
}

TEST(OpenclContext, ReadsDeviceAndContextOfTheQueue) {
    test::ClQueue host;
    // Context reads the device and the context from the queue it is given.
    opencl::Context context(host.queue());
    EXPECT_EQ(context.get_command_queue(), host.queue());
    EXPECT_EQ(context.get_device(), host.device());
    EXPECT_EQ(context.get_context(), host.context());
    EXPECT_EQ(context.get_last_error(), CL_SUCCESS);

    // The queue is not retained: its count is what the maker left.
    cl_uint references = 0;
    clGetCommandQueueInfo(host.queue(), CL_QUEUE_REFERENCE_COUNT, sizeof(references), &references, nullptr);
    // A count of 1 shows that Context did not retain the queue.
    EXPECT_EQ(references, 1u);

    try {
        // A null queue cannot be queried, so construction throws.
        opencl::Context bad(nullptr);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get OpenCL the device");
    }
}

} // namespace
} // namespace quenatix

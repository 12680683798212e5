/*
 * Wraps the OpenCL query calls into value structs. Platform ids are counted and then fetched, and
 * each platform's string properties are read. Each of a platform's devices is queried into a
 * shared Device record. getAllDevices enumerates platforms by index and concatenates their device
 * lists. Every call goes through one check that turns a non-success status into std::runtime_error
 * carrying the status and a label for the call.
 */
#include "gpu/opencl/cl_helper.h"

#include <stdexcept>

namespace quenatix::clHelper {

namespace {

// This is the fixed capacity for every string query; a longer property makes the driver report an
// invalid value, which check turns into an exception.
constexpr size_t info_buffer_size = 10000;

void check(cl_int status, const char* call) {
    if (status != CL_SUCCESS)
        throw std::runtime_error("opencl call returned error " + std::to_string(status) + " in " + call);
}

std::string platform_info(cl_platform_id platform, cl_platform_info what, const char* call) {
    std::vector<char> buffer(info_buffer_size, '\0');
    check(clGetPlatformInfo(platform, what, info_buffer_size, buffer.data(), nullptr), call);
    // Forcing the last byte to zero makes the conversion to std::string stop inside the buffer.
    buffer.back() = '\0';
    return buffer.data();
}

std::string device_info(cl_device_id device, cl_device_info what, const char* call) {
    std::vector<char> buffer(info_buffer_size, '\0');
    check(clGetDeviceInfo(device, what, info_buffer_size, buffer.data(), nullptr), call);
    buffer.back() = '\0';
    return buffer.data();
}

std::vector<cl_platform_id> platform_ids() {
    cl_uint numPlatforms = 0;
    check(clGetPlatformIDs(0, nullptr, &numPlatforms), "GetPlatformIDs(0,0,&numPlatforms)");
    std::vector<cl_platform_id> ids(numPlatforms);
    // The count is asked for first with a null list; the second call is skipped when there are no
    // platforms, so it never gets an empty list.
    if (numPlatforms > 0)
        check(clGetPlatformIDs(numPlatforms, ids.data(), nullptr), "GetPlatformIDs(numPlatforms,clPlatformIDs,0)");
    return ids;
}

} // namespace

std::uint64_t getNumPlatforms() {
    cl_uint numPlatforms = 0;
    check(clGetPlatformIDs(0, nullptr, &numPlatforms), "GetPlatformIDs(0,0,&numPlatforms)");
    return numPlatforms;
}

Platform getPlatform(std::uint64_t index) {
    const std::vector<cl_platform_id> ids = platform_ids();
    // The index is checked against a fresh enumeration, so an out-of-range index throws before any
    // property is queried.
    if (index >= ids.size()) throw std::runtime_error("invalid platform ID");
    Platform platform;
    platform.clPlatformID = ids[index];
    platform.profile = platform_info(ids[index], CL_PLATFORM_PROFILE, "GetPlatformInfo(clPlatformID,0x0900,10000,buffer,0)");
    platform.version = platform_info(ids[index], CL_PLATFORM_VERSION, "GetPlatformInfo(clPlatformID,0x0901,10000,buffer,0)");
    platform.vendor = platform_info(ids[index], CL_PLATFORM_VENDOR, "GetPlatformInfo(clPlatformID,0x0903,10000,buffer,0)");
    platform.name = platform_info(ids[index], CL_PLATFORM_NAME, "GetPlatformInfo(clPlatformID,0x0902,10000,buffer,0)");
    platform.extensions =
        platform_info(ids[index], CL_PLATFORM_EXTENSIONS, "GetPlatformInfo(clPlatformID,0x0904,10000,buffer,0)");
    // The platform's index is stored in each of its Device records as platformIndex.
    platform.devices = getPlatformDevices(ids[index], index);
    return platform;
}

std::vector<std::shared_ptr<Device>> getPlatformDevices(cl_platform_id platform, std::uint64_t platformIndex) {
    cl_uint numDevices = 0;
    check(clGetDeviceIDs(platform, 0xFFFFFFFF, 0, nullptr, &numDevices),
          "GetDeviceIDs(clPlatformID,0xFFFFFFFF,0,0,&numDevices)");
    std::vector<cl_device_id> ids(numDevices);
    check(clGetDeviceIDs(platform, 0xFFFFFFFF, numDevices, ids.data(), nullptr),
          "GetDeviceIDs(clPlatformID,0xFFFFFFFF,numDevices,clDeviceIDs,0)");
    std::vector<std::shared_ptr<Device>> devices;
    devices.reserve(ids.size());
    for (cl_device_id id : ids) devices.push_back(queryDevice(id, platformIndex));
    return devices;
}

std::shared_ptr<Device> queryDevice(cl_device_id clDeviceID, std::uint64_t platformIndex) {
    auto device = std::make_shared<Device>();
    device->platformIndex = platformIndex;
    device->clDeviceID = clDeviceID;

    // One cl_ulong is reused for the four memory sizes and one cl_uint for the counts, matching
    // each query's return type; the sizes are stored as signed 64-bit values.
    cl_ulong value = 0;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_GLOBAL_MEM_SIZE, sizeof(value), &value, nullptr),
          "GetDeviceInfo(clDeviceID,0x101F, sizeof(device->globalMemSize),&device->globalMemSize,0)");
    device->globalMemSize = static_cast<std::int64_t>(value);
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_GLOBAL_MEM_CACHE_SIZE, sizeof(value), &value, nullptr),
          "GetDeviceInfo(clDeviceID,0x101E, sizeof(device->globalCacheSize),&device->globalCacheSize,0)");
    device->globalCacheSize = static_cast<std::int64_t>(value);
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_LOCAL_MEM_SIZE, sizeof(value), &value, nullptr),
          "GetDeviceInfo(clDeviceID,0x1023, sizeof(device->localMemSize),&device->localMemSize,0)");
    device->localMemSize = static_cast<std::int64_t>(value);
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(value), &value, nullptr),
          "GetDeviceInfo(clDeviceID,0x1010, sizeof(device->maxMemAllocSize),&device->maxMemAllocSize,0)");
    device->maxMemAllocSize = static_cast<std::int64_t>(value);

    cl_uint small = 0;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(small), &small, nullptr),
          "GetDeviceInfo(clDeviceID,0x1002, sizeof(maxComputeUnits),&maxComputeUnits,0)");
    device->maxComputeUnits = small;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_MAX_CLOCK_FREQUENCY, sizeof(small), &small, nullptr),
          "GetDeviceInfo(clDeviceID,0x100C, sizeof(maxClockFrequency),&maxClockFrequency,0)");
    // The driver reports the clock in MHz, so 1500 MHz is stored as 1500 x 1048576 =
    // 1,572,864,000.
    device->maxClockFrequency = static_cast<double>(small) * 1048576.0;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT, sizeof(small), &small, nullptr),
          "GetDeviceInfo(clDeviceID,0x1008, sizeof(vectorWidthInt),&vectorWidthInt,0)");
    device->vectorWidthInt = small;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE, sizeof(small), &small, nullptr),
          "GetDeviceInfo(clDeviceID,0x101D, sizeof(cacheLineSize),&cacheLineSize,0)");
    device->cacheLineSize = small;

    // The work-group limit is a size_t in OpenCL, so it needs its own variable of that width.
    size_t work_group = 0;
    check(clGetDeviceInfo(clDeviceID, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(work_group), &work_group, nullptr),
          "GetDeviceInfo(clDeviceID,0x1004, sizeof(maxWorkGroupSize),&maxWorkGroupSize,0)");
    device->maxWorkGroupSize = static_cast<std::int64_t>(work_group);

    device->name = device_info(clDeviceID, CL_DEVICE_NAME, "GetDeviceInfo(clDeviceID,0x102B, 10000,buffer,0)");
    device->vendor = device_info(clDeviceID, CL_DEVICE_VENDOR, "GetDeviceInfo(clDeviceID,0x102C, 10000,buffer,0)");
    return device;
}

std::vector<std::shared_ptr<Device>> getAllDevices() {
    std::vector<std::shared_ptr<Device>> all;
    const std::uint64_t n = getNumPlatforms();
    for (std::uint64_t index = 0; index < n; ++index) {
        // Each platform is fetched whole, strings included, only to collect its devices; the
        // result is ordered by platform index, then by driver order.
        Platform platform = getPlatform(index);
        all.insert(all.end(), platform.devices.begin(), platform.devices.end());
    }
    return all;
}

} // namespace quenatix::clHelper

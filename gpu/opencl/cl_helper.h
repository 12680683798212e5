#pragma once
// Enumeration of OpenCL platforms and devices; every failing call throws std::runtime_error naming it.
#include <CL/cl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenatix::clHelper {

struct Device {
    std::uint64_t platformIndex = 0;
    cl_device_id clDeviceID = nullptr;
    std::string name;
    std::string vendor;
    std::int64_t globalMemSize = -1;
    std::int64_t globalCacheSize = -1;
    std::int64_t cacheLineSize = -1;
    std::int64_t localMemSize = -1;
    std::int64_t maxMemAllocSize = -1;
    std::int64_t maxComputeUnits = -1;
    std::int64_t maxWorkGroupSize = -1;
    std::int64_t vectorWidthInt = -1;
    double maxClockFrequency = -1.0;  // MHz x 1,048,576
};

struct Platform {
    std::vector<std::shared_ptr<Device>> devices;
    cl_platform_id clPlatformID = nullptr;
    std::string profile;
    std::string version;
    std::string vendor;
    std::string name;
    std::string extensions;
};

std::uint64_t getNumPlatforms();
Platform getPlatform(std::uint64_t index);
std::vector<std::shared_ptr<Device>> getPlatformDevices(cl_platform_id platform, std::uint64_t platformIndex);
std::shared_ptr<Device> queryDevice(cl_device_id device, std::uint64_t platformIndex);
// All devices of all platforms: platform order first, then each platform's own order.
std::vector<std::shared_ptr<Device>> getAllDevices();

} // namespace quenatix::clHelper

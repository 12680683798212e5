/*
 * The shared random source: two 64-bit Mersenne engines behind one mutex, helpers for uniform
 * draws, and a reseed that makes draw sequences repeat.
 */
#include "overscan/kernels/patch_random.h"

namespace quenatix::impl {

float PatchRandom::uniform(std::mt19937_64& engine, float a, float b) {
    // A float holds 24 bits exactly, so u is at most 16777215/16777216 and never rounds up to 1.
    const float u = static_cast<float>(engine() >> 40) * (1.0f / 16777216.0f);
    return a + u * (b - a);
}

std::uint64_t PatchRandom::uniform_int(std::mt19937_64& engine, std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(engine);
}

PatchRandom::PatchRandom() {
    std::random_device device;
    engine.seed((std::uint64_t(device()) << 32) | device());
    count_engine.seed((std::uint64_t(device()) << 32) | device());
}

PatchRandom& patch_random() {
    static PatchRandom random;
    return random;
}

void seed_patch_random(std::uint64_t seed) {
    PatchRandom& r = patch_random();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.engine.seed(seed);
    r.count_engine.seed(seed ^ 0x9e3779b97f4a7c15ull);
    // reset drops any value a normal distribution keeps between calls.
    r.warp.reset();
    r.angle.reset();
}

} // namespace quenatix::impl

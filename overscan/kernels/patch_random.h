#pragma once
// The random draws of the damage patches. Render threads of every instance share the two engines, so
// each draw (or group of draws) takes one lock.
#include <cstdint>
#include <mutex>
#include <random>

namespace quenatix::impl {

struct PatchRandom {
    // Both engines seeded from the random device.
    PatchRandom();

    std::mt19937_64 engine;        // image picks and patch records
    std::mt19937_64 count_engine;  // the jittered patch count only
    std::normal_distribution<float> warp{-0.2f, 0.2f};
    std::normal_distribution<float> angle{0.0f, 1.0f};
    std::mutex mutex;

    // A fraction from the top 24 bits of one output, mapped onto [a, b).
    static float uniform(std::mt19937_64& engine, float a, float b);
    // Uniform over low ... high, both included.
    static std::uint64_t uniform_int(std::mt19937_64& engine, std::uint64_t low, std::uint64_t high);
};

// Seeded from the random device when first used.
PatchRandom& patch_random();

// Tests: reseeds both engines and resets the normal draws, so that a sequence of draws repeats.
void seed_patch_random(std::uint64_t seed);

} // namespace quenatix::impl

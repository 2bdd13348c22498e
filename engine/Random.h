#pragma once
// Uniform random numbers for the game, one generator per engine run with a
// fixed seed, so headless runs and tests repeat exactly.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    // Uniform in [0, 1].
    static float Value();
    // Uniform in [min, max] for floats.
    static float Range(float min, float max);
    // Uniform in [min, max) for integers; min when the range is empty.
    static int Range(int min, int max);
    static void InitState(uint32_t seed);
    static std::mt19937& Generator();
};

} // namespace engine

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

    // Uniform draws from a generator, written out as GCC's standard library
    // makes them (the standard leaves the method to each library), so the
    // browser build's libc++ draws the same numbers from the same seed.
    // A float in [min, max); an integer in [min, max], both ends included.
    static float UniformFloat(std::mt19937& generator, float min, float max);
    static int UniformInt(std::mt19937& generator, int min, int max);
};

} // namespace engine

// The engine's uniform draws are the numbers GCC's standard library draws
// from the same generator, so a seed gives the desktop's run in every build.
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#if defined(__GLIBCXX__)
// Each pair of generators shares a seed and is never reseeded, so the draws must agree in value
// and also in how many generator outputs they consume. One output too many would shift the draws
// after it.
TEST(RandomDraws, FloatsAndIntegersAreTheStandardLibrarysOwn) {
    const std::vector<std::pair<float, float>> floats{{0, 1}, {-1, 1}, {0.5f, 7.25f}, {-1000, 1e6f}, {3, 3}};
    // The lowest int is written as a subtraction because 2147483648 doesn't fit an int.
    const std::vector<std::pair<int, int>> ints{
        {0, 0}, {0, 1}, {0, 9}, {-5, 5}, {1, 100}, {0, 1000000}, {-2147483647 - 1, 2147483647}, {-3, 2000000000}};
    for (uint32_t seed : {1u, 7u, 20261223u, 4294967295u}) {
        std::mt19937 mine(seed), standard(seed);
        for (int i = 0; i < 20000; ++i) {
            // With 5 float and 8 int ranges, each pairing comes round once in 40 steps.
            const auto& [fmin, fmax] = floats[static_cast<size_t>(i) % floats.size()];
            ASSERT_EQ(engine::Random::UniformFloat(mine, fmin, fmax),
                      std::uniform_real_distribution<float>(fmin, fmax)(standard))
                << "seed " << seed << " draw " << i;
            const auto& [imin, imax] = ints[static_cast<size_t>(i) % ints.size()];
            ASSERT_EQ(engine::Random::UniformInt(mine, imin, imax),
                      std::uniform_int_distribution<int>(imin, imax)(standard))
                << "seed " << seed << " draw " << i;
        }
    }
}
#endif

// The float range leaves out its upper end, while the integer range includes both.
TEST(RandomDraws, StayInTheirRanges) {
    std::mt19937 g(3);
    for (int i = 0; i < 100000; ++i) {
        const float f = engine::Random::UniformFloat(g, -2.0f, 5.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LT(f, 5.0f);
        const int n = engine::Random::UniformInt(g, -3, 3);
        ASSERT_GE(n, -3);
        ASSERT_LE(n, 3);
    }
}

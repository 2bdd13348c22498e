#include "engine/Random.h"

#include "engine/Engine.h"

namespace engine {

namespace {
struct State {
    std::mt19937 rng{20261223u};
};
} // namespace

std::mt19937& Random::Generator() {
    static PerEngine<State> state;
    return state.Get().rng;
}

void Random::InitState(uint32_t seed) { Generator().seed(seed); }

float Random::Value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator()); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    return std::uniform_real_distribution<float>(min, max)(Generator());
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(Generator());
}

} // namespace engine

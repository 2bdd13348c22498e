/*
 * Each engine's generator starts from the same fixed seed, so the same calls give the same numbers
 * unless InitState reseeds it; Value and Range draw from it through UniformFloat and UniformInt.
 */
#include "engine/Random.h"

#include "engine/Engine.h"

#include <cmath>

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

float Random::UniformFloat(std::mt19937& generator, float min, float max) {
    // A float in [0, 1): one 32-bit draw over 2^32, kept below 1.
    float canonical = static_cast<float>(generator()) / 4294967296.0f;
    // The largest draws round up to 2^32 as floats and would give exactly 1.
    if (canonical >= 1.0f) canonical = std::nextafter(1.0f, 0.0f);
    return canonical * (max - min) + min;
}

int Random::UniformInt(std::mt19937& generator, int min, int max) {
    const auto range = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    uint64_t drawn = 0;
    // The range covers all 32 bits, so the raw draw serves; span would wrap to 0.
    if (range >= 0xFFFFFFFFu) {
        drawn = generator();
    } else {
        // Lemire's multiply and shift, drawing again only in the biased sliver.
        const auto span = static_cast<uint32_t>(range + 1);
        // For 1 to 6, span is 6: a draw of 3000000000 gives 18000000000, whose upper half is 4, so
        // the result is 5.
        uint64_t product = static_cast<uint64_t>(generator()) * span;
        auto low = static_cast<uint32_t>(product);
        if (low < span) {
            const uint32_t threshold = (0u - span) % span;
            while (low < threshold) {
                product = static_cast<uint64_t>(generator()) * span;
                low = static_cast<uint32_t>(product);
            }
        }
        drawn = product >> 32;
    }
    return static_cast<int>(static_cast<int64_t>(drawn) + min);
}

float Random::Value() { return UniformFloat(Generator(), 0.0f, 1.0f); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    return UniformFloat(Generator(), min, max);
}

int Random::Range(int min, int max) {
    // An empty range gives min without advancing the generator; Range(0, 6) gives 0 to 5.
    if (max <= min) return min;
    return UniformInt(Generator(), min, max - 1);
}

} // namespace engine

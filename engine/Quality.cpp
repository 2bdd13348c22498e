/*
 * Holds one quality level per engine and turns it into the factors drawing code reads, mostly from
 * tables indexed by that level.
 */
#include "engine/Quality.h"

#include "engine/Engine.h"

#include <algorithm>

namespace engine {

namespace {

struct Setting {
    int level = Quality::kDefault;
};
Setting& Current() {
    static PerEngine<Setting> setting;
    return setting.Get();
}

constexpr float kParticleShare[] = {0.25f, 0.5f, 1.0f, 1.25f, 1.5f, 2.0f};
constexpr float kCurveDetail[] = {0.5f, 0.75f, 1.0f, 1.0f, 1.25f, 1.5f};

} // namespace

int Quality::Level() { return Current().level; }

// The clamp keeps the table lookups in range: 9 becomes 5 and -1 becomes 0.
void Quality::SetLevel(int level) { Current().level = std::clamp(level, kLowest, kHighest); }

float Quality::ParticleShare() { return kParticleShare[Level()]; }

bool Quality::SoftGlows() { return Level() > kLowest; }

float Quality::CurveDetail() { return kCurveDetail[Level()]; }

} // namespace engine

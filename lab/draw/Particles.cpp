/*
 * Computes a particle's position, size and opacity from its index and the clock alone, keeping no
 * state between calls. ParticlesToDraw turns a live count into a drawing budget; SampleParticle
 * places one index at one moment, drawing its fixed random traits from Hash01. Those traits ignore
 * the cycle number, so a particle keeps them from one life to the next.
 */
#include "lab/draw/Particles.h"

#include "engine/Accessibility.h"
#include "engine/Quality.h"
#include "engine/View.h"

#include <algorithm>
#include <cmath>

namespace lab::draw {

using engine::kPi;

namespace {
// Subtracts in double before narrowing, so a large clock value keeps its fraction. Negative input
// wraps upward: -0.25 gives 0.75.
float Fract(double v) { return static_cast<float>(v - std::floor(v)); }
} // namespace

// Distinct inputs stay distinct until the float conversion, where the largest words round up, so
// the result can be exactly 1.
float Hash01(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    return static_cast<float>(n) / 4294967296.0f;
}

ParticleSample SampleParticle(ParticleStyle style, int index, double time, float lifetime, float reach) {
    const auto i = static_cast<uint32_t>(index);
    // The negated test also catches NaN, which `lifetime <= 0` would let through to the division
    // below.
    if (!(lifetime > 0)) lifetime = 1;
    const float phase = Hash01(i * 7919u + 1u);
    const float r1 = Hash01(i * 3u + 11u), r2 = Hash01(i * 5u + 23u), r3 = Hash01(i * 13u + 37u);
    const float t = static_cast<float>(time);
    ParticleSample p;
    // The phase staggers births: at time 3 with lifetime 2 and phase 0.75, 2.25 wraps to a life of
    // 0.25.
    p.life = Fract(time / lifetime + phase);
    const float life = p.life;
    switch (style) {
    case ParticleStyle::Gas:
        p.offset = {(r1 - 0.5f) * 0.45f * (0.4f + life) + std::sin(t * 1.3f + r2 * 6.28f) * 0.06f * life, reach * life};
        p.size = 0.05f + 0.16f * life;
        p.alpha = 0.6f * std::sin(kPi * life);
        break;
    case ParticleStyle::Bubbles:
        p.offset = {(r1 - 0.5f) * 0.7f + std::sin(t * 6 + r2 * 6.28f) * 0.015f, reach * life};
        p.size = 0.012f + 0.02f * r3;
        p.alpha = 0.85f * (1 - life * life * life * life);
        break;
    case ParticleStyle::Fire:
        p.offset = {(r1 - 0.5f) * 0.45f * (1 - life) + std::sin(t * 9 + r2 * 6.28f) * 0.03f * life,
                    reach * life * (0.6f + 0.4f * r3)};
        p.size = (0.09f + 0.05f * r2) * (1 - 0.8f * life);
        p.alpha = 1 - life;
        break;
    case ParticleStyle::Explosion: {
        float a = r1 * 2 * kPi;
        // Fast at first, then slowing: half way through its life a fragment has covered 0.875 of
        // its distance.
        float out = 1 - (1 - life) * (1 - life) * (1 - life);
        float d = reach * (0.3f + 0.7f * r2) * out;
        p.offset = {std::cos(a) * d, std::sin(a) * d * 0.8f};
        p.size = 0.02f + 0.07f * (1 - life);
        p.alpha = std::pow(1 - life, 1.5f);
        break;
    }
    case ParticleStyle::Fireworks: {
        float vx = (r1 - 0.5f) * 1.6f * reach, vy = (0.8f + 0.7f * r2) * reach;
        // Climbs to 0.5 * vy at life 0.625, then sinks to 0.32 * vy, so it fades out still above
        // its origin.
        p.offset = {vx * life, vy * (life - 0.8f * life * life) * 1.6f};
        p.size = 0.015f + 0.01f * r3;
        p.alpha = 1 - life;
        break;
    }
    case ParticleStyle::Powder:
        p.offset = {(r1 - 0.5f) * 0.12f * (1 + life), -reach * life * life};
        p.size = 0.01f + 0.01f * r2;
        p.alpha = 1;
        break;
    case ParticleStyle::Stream:
        p.offset = {(r1 - 0.5f) * 0.03f, -reach * life};
        p.size = 0.012f + 0.008f * r2;
        p.alpha = 0.9f;
        break;
    case ParticleStyle::Splash: {
        float vx = (r1 - 0.5f) * 0.4f, vy = 0.12f * (0.5f + r2);
        // A full arc, peaking at vy at half life and landing back at height 0; `reach` plays no
        // part.
        p.offset = {vx * life, vy * 4 * life * (1 - life)};
        p.size = 0.01f + 0.006f * r3;
        p.alpha = 1 - life;
        break;
    }
    case ParticleStyle::Sparkle: {
        float a = r1 * 2 * kPi + t * (0.5f + r2);
        float rad = reach * (0.2f + 0.8f * r3) * std::sqrt(life);
        p.offset = {std::cos(a) * rad, std::sin(a) * rad * 0.6f + 0.3f * life * reach};
        p.size = 0.012f + 0.03f * (1 - life);
        p.alpha = std::sin(kPi * life);
        break;
    }
    }
    return p;
}

int ParticlesToDraw(ParticleStyle style, int live) {
    int cap = style == ParticleStyle::Explosion ? 160 : (style == ParticleStyle::Stream ? 60 : 120);
    // The quality level chosen in the settings sets what the effects spend.
    cap = std::max(1, static_cast<int>(static_cast<float>(cap) * engine::Quality::ParticleShare()));
    // Less motion: about half of them.
    if (engine::Accessibility::ReducedMotion()) {
        // Halving the cap alone would leave small effects unthinned, so the live count is halved
        // too, rounding up to keep a lone particle visible.
        cap = std::max(1, cap / 2);
        live = (live + 1) / 2;
    }
    // std::clamp needs a cap of at least 0, which the max calls above ensure; a negative count
    // draws nothing.
    return std::clamp(live, 0, cap);
}

} // namespace lab::draw

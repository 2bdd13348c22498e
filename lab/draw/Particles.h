#pragma once
// How the lab's particle effects look: a style per effect, chosen by the
// scene, and stateless particle paths that follow the model's live count.
#include "engine/Math.h"

#include <cstdint>

namespace lab::draw {

using engine::Vec2;

// What a particle effect looks like; the scene gives each effect its style.
enum class ParticleStyle { Gas, Bubbles, Fire, Explosion, Fireworks, Powder, Stream, Splash, Sparkle };

// One particle at one moment, relative to where its effect sits (world units).
struct ParticleSample {
    Vec2 offset{};
    float life = 0;  // 0 when born, 1 when gone
    float size = 0;  // radius in world units
    float alpha = 0; // 0..1
};
// Particles are stateless: index and time give each its place in its own
// cycle, so the picture follows the model's particle count and nothing else.
// `reach` is how far the kind travels (rise of gas, fall of powder, ...).
ParticleSample SampleParticle(ParticleStyle style, int index, double time, float lifetime, float reach);
// How many to draw for a live count: capped so a big burst stays cheap.
int ParticlesToDraw(ParticleStyle style, int live);
// A stable pseudo-random number in 0..1 for an integer.
float Hash01(uint32_t n);

} // namespace lab::draw

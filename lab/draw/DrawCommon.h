#pragma once
// What the lab's drawables share: the glass colour, the calmer pace of
// reduced motion, and the particle helpers. For lab/draw's own files only.
#include "lab/draw/LabDrawables.h"

#include "engine/Visuals.h"

#include <algorithm>

namespace lab::draw::detail {

using engine::Color;
using namespace engine::paint;

// How fast particles go with reduced motion, against their usual pace.
inline constexpr double kCalmerPace = 0.6;

inline const Color kGlass = Rgba(0.78f, 0.9f, 1.0f, 1);

// The lab's particle colour at a moment of a particle's life.
inline Color ParticleColor(const engine::ParticleEffect& fx, float life) {
    Color c = fx.startColor;
    if (!fx.colorOverLifetime.colorKeys.empty() || !fx.colorOverLifetime.alphaKeys.empty()) {
        Color g = fx.colorOverLifetime.Evaluate(life);
        if (!fx.colorOverLifetime.colorKeys.empty()) c = {g.r, g.g, g.b, c.a};
        if (!fx.colorOverLifetime.alphaKeys.empty()) c.a *= g.a;
    }
    // A faint material (a colourless gas) keeps its particles faint.
    if (auto* r = fx.GetComponent<engine::Renderer>()) c.a *= std::min(1.0f, r->material.color.a);
    return c;
}

inline float Fullness(const engine::ParticleEffect& fx) {
    float steady = fx.emissionRate * fx.lifetime;
    return steady > 0 ? Clamp01(static_cast<float>(fx.LiveParticles()) / steady) : (fx.IsEmitting() ? 1.0f : 0.0f);
}

// The effect on the drawable's own object, when it is there to draw.
inline engine::ParticleEffect* LiveEffect(const engine::Component& drawable) {
    auto* fx = drawable.Owner().GetComponent<engine::ParticleEffect>();
    return fx && fx->Enabled() ? fx : nullptr;
}

inline VesselFrame FrameFor(const engine::SceneObject& obj) {
    VesselDrawable* vessel = VesselFor(obj);
    return vessel ? vessel->Frame() : VesselFrame{};
}
} // namespace lab::draw::detail

namespace lab::draw {

// The names every drawable's file uses.
using engine::Color;
using engine::kPi;
using engine::Projected;
using engine::Vec3;
using engine::WorldToScreen;
using namespace engine::paint;
using namespace detail;

} // namespace lab::draw

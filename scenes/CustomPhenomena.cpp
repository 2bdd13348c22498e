/*
 * Turns each row of the effect table into a template that builds the effect on demand. The factory
 * makes a root with two particle children, then gives the root the component that drives it: a
 * kinematic body with a circular movement for a row that wanders, the plain phenomenon controller
 * otherwise. Either one receives the row's reaction time.
 */
#include "scenes/CustomPhenomena.h"

#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Templates.h"
#include "engine/Visuals.h"
#include "lab/Effects.h"
#include "lab/draw/LabDrawables.h"

namespace scenes {

void RegisterCustomPhenomena() {
    for (const auto& fx : CustomEffects()) {
        // The row is captured by value, so the factory has its own copy when it runs, long after
        // this loop has ended.
        engine::Templates::Register(CustomEffectPath(fx.reactionID), [fx](engine::Engine& e, engine::Transform* parent) {
            engine::SceneObject* root = e.CreateObject(fx.name, parent);
            // Particles first, so that they are there when the controller starts.
            // A lump that skates about the water (potassium) carries its
            // flame with it: the lab seats it on the burning heap.
            auto addParticles = [&](const char* name, engine::Color c, float rate, lab::draw::ParticleStyle style) {
                auto* obj = e.CreateObject(name, &root->transform);
                auto* p = obj->AddComponent<engine::ParticleEffect>([&](engine::ParticleEffect& pe) {
                    pe.startColor = c;
                    pe.emissionRate = rate;
                    pe.playOnAwake = true;
                });
                obj->AddComponent<engine::Renderer>([&](engine::Renderer& r) { r.material.color = c; });
                obj->AddComponent<lab::draw::EffectDrawable>([&](lab::draw::EffectDrawable& d) {
                    d.style = style;
                    // Only a wandering effect sets the seat; the others keep the drawable's
                    // default.
                    if (fx.wanders) d.seat = lab::draw::FlameSeat::Heap;
                });
                return p;
            };
            using lab::draw::ParticleStyle;
            addParticles("main", fx.main, fx.emission, fx.wanders ? ParticleStyle::Fire : ParticleStyle::Sparkle);
            // The second colour comes at 40 percent of the main rate: an emission of 50 gives 20
            // here.
            addParticles("second", fx.second, fx.emission * 0.4f, ParticleStyle::Sparkle);
            if (fx.wanders) {
                // A kinematic body is moved by code and not by forces, which leaves the path to
                // RandomCircleMovement.
                root->AddComponent<engine::PhysicsBody>([](engine::PhysicsBody& b) { b.isKinematic = true; });
                root->AddComponent<lab::RandomCircleMovement>([&](lab::RandomCircleMovement& m) {
                    m.reactTime = fx.reactTime;
                    m.radius = 0.3f;
                    m.speed = 0.8f;
                });
            } else {
                root->AddComponent<lab::CustomPhenomenaController>(
                    [&](lab::CustomPhenomenaController& c) { c.reactTime = fx.reactTime; });
            }
            return root;
        });
    }
}

} // namespace scenes

/*
 * Animates how liquids, gases, lumps and powder look by changing renderer, material and particle
 * settings, mostly step by step in routines. For liquids and lumps, a fade in and a fade out each
 * wait for the other's flag to clear before setting their own, so the two do not fight over the
 * fill level. The liquid's fades hand back a routine for the caller to run, while boiling, the
 * lumps' fades and Dissolve start on the component itself. A finished fade holds its end state for
 * a second, clears its flag and then calls back.
 */
#include "lab/PhaseVisuals.h"

#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace lab {

using engine::Color;
using engine::EndOfFrame;
using engine::NextFixedStep;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::WaitSeconds;

namespace {

float FixedStep() { return engine::Time::FixedDeltaTime(); }

std::string FormatColor(Color c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r),
                  static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a));
    return buf;
}

} // namespace

// ---------------------------------------------------------------- liquid

engine::LiquidRenderer* VS_LiquidRendererController::Renderer() const {
    return GetComponent<engine::LiquidRenderer>();
}

// The alpha given only picks the density: below 0.7 the main colour gets 0.25, from 0.7 up 0.375.
// It is not stored, so GetColor returns the red, green and blue set here with an alpha of 0.125.
void VS_LiquidRendererController::SetColor(Color color) {
    auto* liquid = Renderer();
    if (!liquid) return;
    // Nearly opaque colours are drawn a little denser.
    liquid->mainColor = {color.r, color.g, color.b, color.a < 0.7f ? 0.25f : 0.375f};
    liquid->secondaryColor = {color.r, color.g, color.b, 0.125f};
    liquid->foamColor = {1, 1, 1, 0.25f};
}

Color VS_LiquidRendererController::GetColor() const {
    auto* liquid = Renderer();
    return liquid ? liquid->secondaryColor : Color::Clear();
}

void VS_LiquidRendererController::SetFill(float fill) {
    if (auto* liquid = Renderer()) liquid->fill = fill;
}

float VS_LiquidRendererController::GetFill() const {
    auto* liquid = Renderer();
    return liquid ? liquid->fill : 0.0f;
}

// The vessel runs the rise and the fade-out, so this visual may be destroyed
// while they wait: `self` is checked after every wait before touching members.
Routine VS_LiquidRendererController::FadeIn(float upperBound, float risingTime, Action callback) {
    Ref<VS_LiquidRendererController> self(this);
    Ref<engine::LiquidRenderer> liquid(Renderer());
    while (fadeout) {
        co_await EndOfFrame{};
        if (!self) co_return;
    }
    fadein = true;
    // Stopped before its end (the vessel emptied while it rose), the rise
    // must not leave the emptying waiting for it.
    struct Risen {
        // A Ref and not a pointer: this destructor also runs when the routine is dropped, and the
        // visual may be gone by then.
        Ref<VS_LiquidRendererController> ctrl;
        ~Risen() {
            if (auto* c = ctrl.Get()) c->fadein = false;
        }
    } risen{self};
    engine::Engine& eng = Owner().GetEngine();
    const double start = eng.Time();
    for (;;) {
        // The easing below only nears the bound, so the time limit ends the rise and the exact
        // level is set here. A bound of 0 or less is set at once.
        if (eng.Time() - start > risingTime || upperBound <= 0) {
            if (liquid) liquid->fill = upperBound;
            co_await WaitSeconds{1};
            if (!self) co_return;
            fadein = false;
            if (callback) callback();
            co_return;
        }
        if (liquid) {
            const float level = liquid->fill;
            // Each step closes a share of the gap that is left. With a step of 0.02 s the share is
            // 3%: rising from 0 to 0.5, the level goes to 0.015 and then 0.02955. The cap at 1
            // keeps a long step from overshooting.
            liquid->fill = level + (upperBound - level) * std::min(1.0f, 1.5f * FixedStep());
        }
        co_await NextFixedStep{};
        if (!self) co_return;
    }
}

Routine VS_LiquidRendererController::FadeOut(float fadeTime, Action callback) {
    Ref<VS_LiquidRendererController> self(this);
    Ref<engine::LiquidRenderer> liquid(Renderer());
    while (fadein) {
        co_await EndOfFrame{};
        if (!self) co_return;
    }
    fadeout = true;
    // Stopped before its end (a liquid poured during an emptying), the fade
    // must not leave the next rise waiting for it.
    struct Faded {
        Ref<VS_LiquidRendererController> ctrl;
        ~Faded() {
            if (auto* c = ctrl.Get()) c->fadeout = false;
        }
    } faded{self};
    // Without a renderer the level is 0, so the loop ends on its first pass and the callback still
    // comes, a second later.
    float level = liquid ? liquid->fill : 0.0f;
    // A time of 0 or less empties at the first step.
    const float k = fadeTime > 0 ? level * FixedStep() / fadeTime : 1.0f;
    engine::Engine& eng = Owner().GetEngine();
    const double start = eng.Time();
    for (;;) {
        if (level <= 0 || eng.Time() - start > fadeTime) {
            if (liquid) liquid->fill = 0;
            co_await WaitSeconds{1};
            if (!self) co_return;
            fadeout = false;
            if (callback) callback();
            co_return;
        }
        if (liquid) {
            level = liquid->fill;
            liquid->fill = level * (1 - std::min(1.0f, k));
        }
        co_await NextFixedStep{};
        if (!self) co_return;
    }
}

void VS_LiquidRendererController::Boil(float time, Action boilComplete) {
    if (!Owner().ActiveInHierarchy()) { // a hidden liquid does not boil: the boil is over at once
        Calm();
        if (boilComplete) boilComplete();
        return;
    }
    auto done = std::make_shared<Action>(std::move(boilComplete));
    // The list and the routine share this callback, so the boil's own end and EndBoil can both
    // reach it, and Complete lets only the first of them call it.
    boils_.push_back(done);
    StartRoutine(BoilRoutine(time, done));
}

void VS_LiquidRendererController::StopBoil(Action callback) { StartRoutine(CalmRoutine(std::move(callback))); }

// Callers pass a pointer of their own, not a reference into boils_, because the erase would pull
// that element away.
void VS_LiquidRendererController::Complete(const Completion& done) {
    std::erase(boils_, done);
    if (!*done) return;
    // Emptied before the call, so a callback that ends the boil again finds nothing left to run.
    // The call comes last because it may hide this visual and so stop the routine it was called
    // from.
    Action callback = std::move(*done);
    *done = nullptr;
    callback();
}

void VS_LiquidRendererController::Calm() {
    if (auto* liquid = Renderer()) {
        liquid->reactsToMovement = true;
        liquid->waveFrequency = 1;
        liquid->turbulence = 0.1f;
        liquid->sparkleIntensity = 0;
        liquid->speed = 1;
        liquid->smoke = false;
    }
}

void VS_LiquidRendererController::EndBoil() {
    // Only the boil and calm routines run on this visual.
    StopAllRoutines();
    Calm();
    // Taken out of the member first: Complete erases from boils_, and a callback may start a new
    // boil, either of which would upset a loop over the member itself.
    auto pending = std::move(boils_);
    boils_.clear();
    for (auto& done : pending) Complete(done);
}

// Hidden or destroyed, the routines stop: the boil must still end.
void VS_LiquidRendererController::OnDisable() { EndBoil(); }

// Boil and calm run on this visual, so they end with it (OnDisable calls back).
Routine VS_LiquidRendererController::BoilRoutine(float time, Completion boilComplete) {
    engine::Engine& eng = Owner().GetEngine();
    const double start = eng.Time();
    if (auto* liquid = Renderer()) liquid->reactsToMovement = false;
    // Ramp up over the first second, then hold until the smoke comes.
    float elapsed = 0;
    while (elapsed < boilTime) {
        elapsed += static_cast<float>(eng.DeltaTime());
        const float t = std::min(1.0f, elapsed);
        if (auto* liquid = Renderer()) {
            liquid->waveFrequency = 1 + t;
            liquid->turbulence = 0.1f * t;
            liquid->sparkleIntensity = 2.5f * t;
            liquid->speed = 1 + t;
        }
        co_await NextFrame{};
    }
    // Set in full, because the ramp stops short of these values when boilTime is under a second.
    if (auto* liquid = Renderer()) {
        liquid->waveFrequency = 2;
        liquid->turbulence = 0.1f;
        liquid->sparkleIntensity = 2.5f;
        liquid->speed = 2;
        liquid->smoke = true;
    }
    while (eng.Time() - start < time) co_await WaitSeconds{0.5f};
    // The wait above checks the clock every half second: a boil due at 3 s and checked at 2.9 s
    // ends near 3.4 s. Calming starts before the callback, which therefore comes while the liquid
    // is still settling.
    StopBoil(nullptr);
    Complete(boilComplete);
}

Routine VS_LiquidRendererController::CalmRoutine(Action callback) {
    engine::Engine& eng = Owner().GetEngine();
    if (auto* liquid = Renderer()) liquid->reactsToMovement = true;
    float elapsed = 0;
    while (elapsed < boilTime) {
        elapsed += static_cast<float>(eng.DeltaTime());
        const float t = std::min(1.0f, elapsed);
        if (auto* liquid = Renderer()) {
            // Runs the ramp backwards from the full-boil values, whatever the liquid shows at the
            // time: at 0.5 s, frequency and speed are 1.5 and the sparkle is 1.25.
            liquid->waveFrequency = 2 - t;
            liquid->turbulence = 0.1f;
            liquid->sparkleIntensity = 2.5f - 2.5f * t;
            liquid->speed = 2 - t;
        }
        co_await NextFrame{};
    }
    Calm();
    if (callback) callback();
}

// ---------------------------------------------------------------- gas

void VS_AirController::SetColor(Color c) {
    engine::Log::Info("set gas color: " + FormatColor(c));
    auto* fx = effect.Get();
    if (!fx) return;
    if (auto* renderer = fx->GetComponent<engine::Renderer>()) {
        renderer->material.color = {c.r, c.g, c.b, 0.25f};
        renderer->material.SetColor("_EmissionColor", c);
        // A colourless gas must not glow.
        if (core::Utils::IsTransparentAir(c)) {
            renderer->material.color = {c.r, c.g, c.b, 0.125f};
            renderer->material.SetColor("_EmissionColor", Color::Black());
        }
    }
    fx->startColor = c;
    // Each particle fades in over the first tenth of its life and out over the last.
    fx->colorOverLifetime.colorKeys = {{c, 0.0f}, {c, 1.0f}};
    // Pairs of alpha and time: a particle living 5 s is at full alpha from 0.5 s to 4.5 s.
    fx->colorOverLifetime.alphaKeys = {{0.0f, 0.0f}, {1.0f, 0.1f}, {1.0f, 0.9f}, {0.0f, 1.0f}};
}

void VS_AirController::Play() {
    if (auto* fx = effect.Get()) fx->Play();
}

void VS_AirController::Stop() {
    if (auto* fx = effect.Get()) fx->Stop();
}

// ---------------------------------------------------------------- solids

void VS_SolidController::Start() {
    // The position is kept relative to the parent but the rotation in world terms, which is why
    // ReturnOrigin treats them differently.
    originPosition = GetTransform().localPosition;
    originRotation = GetTransform().Rotation();
}

void VS_SolidController::ReturnOrigin() {
    auto& tr = GetTransform();
    // Put back slightly above where it lay, so it drops into place.
    tr.localPosition = originPosition + engine::Vec3{0, 0.18f, 0};
    if (auto* parent = tr.Parent()) {
        const engine::Quat p = parent->Rotation();
        // Negating x, y and z gives the inverse of a unit quaternion, and the parent's inverse
        // times the world rotation is the local one. Under a parent since turned 90 degrees about
        // y, a solid that first stood unrotated gets -90 degrees locally and faces as before.
        tr.localRotation = engine::Quat{-p.x, -p.y, -p.z, p.w} * originRotation;
    } else {
        tr.localRotation = originRotation;
    }
}

void VS_SolidController::EnableKinematic() {
    if (auto* body = GetComponent<engine::PhysicsBody>()) body->isKinematic = true;
}

void VS_SolidController::DisableKinematic() {
    if (auto* body = GetComponent<engine::PhysicsBody>()) body->isKinematic = false;
}

// The pointer reaches into the renderer, so the routines ask for it again after each wait instead
// of keeping it.
engine::Material* VS_RockSolidController::MaterialOf() const {
    auto* renderer = GetComponent<engine::Renderer>();
    return renderer ? &renderer->material : nullptr;
}

void VS_RockSolidController::Play() {
    if (auto* m = MaterialOf()) m->SetFloat("_Fill", 1);
}

void VS_RockSolidController::SetColor(Color c) {
    if (auto* m = MaterialOf()) m->SetColor("_TextureColor", c);
}

// Lumps always fade in the lab's standard time, whatever the caller asks.
void VS_RockSolidController::FadeOut(float /*time*/, Action callback) {
    StartRoutine(FadeOutRoutine(core::Utils::fadeTime, std::move(callback)));
}

void VS_RockSolidController::FadeIn(float /*time*/, Action callback) {
    StartRoutine(FadeInRoutine(core::Utils::fadeTime, std::move(callback)));
}

Routine VS_RockSolidController::FadeInRoutine(float risingTime, Action callback) {
    while (fadeout) co_await EndOfFrame{};
    fadein = true;
    engine::Engine& eng = Owner().GetEngine();
    const double start = eng.Time();
    for (;;) {
        if (eng.Time() - start > risingTime) {
            // The easing below aims at 0.8, so the lump jumps the rest of the way to 1 here.
            if (auto* m = MaterialOf()) m->SetFloat("_Fill", 1);
            co_await WaitSeconds{1};
            fadein = false;
            if (callback) callback();
            co_return;
        }
        if (auto* m = MaterialOf()) {
            const float f = m->GetFloat("_Fill");
            m->SetFloat("_Fill", f + (0.8f - f) * std::min(1.0f, 2 * FixedStep()));
        }
        co_await NextFixedStep{};
    }
}

Routine VS_RockSolidController::FadeOutRoutine(float fadeTime, Action callback) {
    while (fadein) co_await EndOfFrame{};
    fadeout = true;
    auto* m0 = MaterialOf();
    float fill = m0 ? m0->GetFloat("_Fill") : 0.0f;
    const float k = fadeTime > 0 ? fill * FixedStep() / fadeTime : 1.0f;
    engine::Engine& eng = Owner().GetEngine();
    const double start = eng.Time();
    for (;;) {
        // A fill of 0.3 or less counts as gone and drops to 0. The easing only nears 0.3, so a
        // lump that started above it normally ends on the time limit.
        if (fill <= 0.3f || eng.Time() - start > fadeTime) {
            if (auto* m = MaterialOf()) m->SetFloat("_Fill", 0);
            co_await WaitSeconds{1};
            fadeout = false;
            if (callback) callback();
            co_return;
        }
        if (auto* m = MaterialOf()) {
            fill = m->GetFloat("_Fill");
            m->SetFloat("_Fill", fill + (0.3f - fill) * std::min(1.0f, k));
        }
        co_await NextFixedStep{};
    }
}

// ---------------------------------------------------------------- powder

void PowderController::Start() { effect = GetComponent<engine::ParticleEffect>(); }

// Looks the renderer up here and needs nothing from Start, so a powder can be coloured as soon as
// it is made.
void PowderController::SetColor(Color c) {
    if (auto* renderer = GetComponent<engine::Renderer>()) renderer->material.SetColor("_EmissionColor", c);
}

void PowderController::Precipitate() {
    if (auto* fx = effect.Get()) fx->Play();
}

void PowderController::Dissolve(Action callback) { StartRoutine(DissolveRoutine(std::move(callback))); }

// The vessel may run this on itself; nothing of the heap is touched after the wait.
Routine PowderController::DissolveRoutine(Action callback) {
    if (auto* fx = effect.Get()) fx->Stop();
    co_await WaitSeconds{2};
    // Called even when there was no effect to stop, so a caller waiting on it is not left hanging.
    if (callback) callback();
}

} // namespace lab

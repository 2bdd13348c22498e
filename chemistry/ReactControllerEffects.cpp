// The effects the reaction engine plays on its vessel: gas cloud and bubbles,
// fire, explosion, sparks and fireworks, boiling, and their sounds.
#include "chemistry/ReactController.h"

#include "chemistry/ReactionSoundController.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>

namespace chemistry {

namespace {

using core::Utils;

constexpr float kCheckInterval = 0.5f; // fire and fireworks test their time this often
constexpr float kExplosionSoundTime = 0.15f;
constexpr float kFireworksTime = 5.0f;

bool InState(const core::ElementPtr& e, int stateID) {
    return e && e->CurrentState && e->CurrentState->ID == stateID;
}
bool IsSolvent(const core::ElementPtr& e) { return InState(e, Utils::State_Liquid) && e->ID != Utils::MercuryID; }
bool IsLiquidMercury(const core::ElementPtr& e) { return InState(e, Utils::State_Liquid) && e->ID == Utils::MercuryID; }

bool HasGasRow(const core::Element& e, bool opaqueOnly) {
    return std::any_of(e.AvaiableStateDetails.begin(), e.AvaiableStateDetails.end(),
                       [&](const core::ElementState_DetailPtr& d) {
                           return d && d->StateID == Utils::State_Air &&
                                  (!opaqueOnly || !Utils::IsTransparentAir(d->Color));
                       });
}

void Play(const engine::Ref<engine::ParticleEffect>& fx) {
    if (auto* p = fx.Get()) p->Play();
}
void Stop(const engine::Ref<engine::ParticleEffect>& fx) {
    if (auto* p = fx.Get()) p->Stop();
}

float Now() { return static_cast<float>(engine::Time::Now()); }

} // namespace

// --- gas

void ReactController::StartGas(const ElementList& src, const ElementList& dst) {
    // Mercury that was there only before the reaction does not count.
    const bool hasLiquid = std::any_of(src.begin(), src.end(), IsSolvent) || std::any_of(dst.begin(), dst.end(), IsSolvent) ||
                           std::any_of(dst.begin(), dst.end(), IsLiquidMercury);
    ElementList gases;
    for (const auto& e : dst)
        if (InState(e, Utils::State_Air)) gases.push_back(e);

    if (hasLiquid) {
        engine::Log::Info("has liquid: ");
        if (gases.empty()) return;
        engine::Log::Info("has air");
        airStartTime = Now();
        const bool coloured =
            std::any_of(gases.begin(), gases.end(), [](const core::ElementPtr& g) { return HasGasRow(*g, true); });
        if (!coloured) {
            // Colourless gases rise through the liquid as bubbles, when
            // something happens: a gas that only joins the vessel (oxygen
            // over copper in water) makes none, or the player would see a
            // reaction where there is none.
            if (nothingReacts_) {
                engine::Log::Info("no bubble: nothing reacts");
                return;
            }
            engine::Log::Info("bubble");
            StartBubble();
        } else {
            engine::Log::Info("has color air");
            StopBubble();
            GenerateGas();
        }
        return;
    }
    if (gases.empty()) return;
    airStartTime = Now();
    // A dry vessel shows every gas that has a gas colour row, colourless ones too.
    if (std::none_of(gases.begin(), gases.end(), [](const core::ElementPtr& g) { return HasGasRow(*g, false); })) return;
    GenerateGas();
}

void ReactController::GenerateGas() {
    engine::Log::Info("generate gas");
    auto* vessel = container.Get();
    if (!vessel || !vessel->HasGasVisual()) {
        engine::Log::Error("GenerateGas needs a vessel with a gas visual");
        return;
    }
    vessel->SetGasColor(gasTargetColor);
    vessel->ShowGas();
}

void ReactController::SetGasColor() {
    if (auto* vessel = container.Get()) vessel->SetGasColor(gasTargetColor);
}

void ReactController::StopGas() {
    Stop(bubbleEffect);
    if (auto* vessel = container.Get()) vessel->HideGas();
}

void ReactController::StartBubble() {
    bubleStartTime = Now();
    Play(bubbleEffect);
}

void ReactController::StopBubble() {
    Stop(bubbleEffect);
    bubleStartTime = 0;
}

// --- fire

void ReactController::StartFire() {
    if (sound) sound->Play_Fire();
    StartRoutine(Fire(Utils::FireTime, [this] {
        if (sound) sound->Stop_Fire();
    }));
}

engine::Routine ReactController::Fire(float time, Action callback) {
    const double start = engine::Time::Now();
    Play(fireEffect);
    while (engine::Time::Now() - start < static_cast<double>(time)) co_await engine::WaitSeconds{kCheckInterval};
    // Overlapping fires share the effect: the first to end puts it out.
    Stop(fireEffect);
    if (callback) callback();
}

// --- explosion

void ReactController::StartExplosive() {
    if (sound) sound->Play_Explosion();
    StartRoutine(ExplosiveOnly([this] {
        if (!sound) {
            engine::Log::Error("explosion sound cannot be stopped: no reaction sound controller");
            return;
        }
        sound->Stop_Explosion();
    }));
}

engine::Routine ReactController::ExplosiveOnly(Action callback) {
    // The particles play out by themselves; only the sound is cut.
    Play(explosionParticle);
    co_await engine::WaitSeconds{kExplosionSoundTime};
    if (callback) callback();
}

engine::Routine ReactController::ExplosiveWithFireworks(Action callback) {
    const double start = engine::Time::Now();
    Play(explosionWithFireworkEffect);
    while (engine::Time::Now() - start < static_cast<double>(kFireworksTime))
        co_await engine::WaitSeconds{kCheckInterval};
    Stop(explosionWithFireworkEffect);
    if (callback) callback();
}

void ReactController::StartExplosiveWithFireworks() { StartRoutine(ExplosiveWithFireworks(nullptr)); }

// --- boiling

void ReactController::StartBoiling() {
    auto* vessel = container.Get();
    if (!vessel) {
        engine::Log::Error("StartBoiling needs a vessel");
        return;
    }
    // Without a sound controller the liquid still boils, silently.
    if (sound) sound->Play_Boiling();
    // The vessel's boil may outlive this component.
    engine::Ref<ReactController> self(this);
    vessel->Boil([self] {
        auto* rc = self.Get();
        if (rc && rc->sound) rc->sound->Stop_Boiling();
    });
}

} // namespace chemistry

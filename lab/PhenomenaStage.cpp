/*
 * Stages the visuals of burning reactions: it finds the substance that burns, then sets the shared
 * fire drawable's seat, glare and smoke from it. Start subscribes Stage to the reaction engine's
 * event, and Stage remembers the burning heap in burning_. Update then keeps up what can change
 * between events: whether the gas cloud sinks, and which heap a heap-seated effect sits on while
 * it has none.
 */
#include "lab/PhenomenaStage.h"

#include "core/MolarMass.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "lab/ContainerController.h"
#include "lab/PhaseVisuals.h"

#include <algorithm>

namespace lab {

namespace {

using core::Utils;

// Phenomenon types of the data that decide how an effect is staged.
constexpr int kGas = core::PhenomenonIDs::Gas;
constexpr int kFire = core::PhenomenonIDs::Fire;
constexpr int kSmoke = core::PhenomenonIDs::Smoke;
constexpr int kGlow = core::PhenomenonIDs::Glow;

// How condensed a state is: what burns is what lies there, not the air.
int Condensed(int stateID) {
    // Only the order of the ranks matters. An unlisted state ranks 0, and Fuel asks for strictly
    // more than its best so far, so it never picks one.
    switch (stateID) {
    case Utils::State_Solid: return 5;
    case Utils::State_Wax: return 4;
    case Utils::State_Glue: return 3;
    case Utils::State_Liquid: return 2;
    case Utils::State_Air: return 1;
    default: return 0;
    }
}

// `out` is written only when a detail matches, so the result must be tested before the colour is
// used.
bool ColourIn(const core::Element& e, int stateID, engine::Color& out) {
    for (const auto& d : e.AvaiableStateDetails)
        if (d && d->StateID == stateID) {
            out = d->Color;
            return true;
        }
    return false;
}

// Smoke is the solid the burning makes (white magnesium oxide, brown iron(III)
// chloride); grey when it makes none.
engine::Color SmokeOf(const core::Reaction& r) {
    // A solid output with no colour listed for its solid state is passed over and the search goes
    // on. Alpha is forced to 1 because Stage uses alpha 0 for no smoke.
    for (const auto& out : r.Outputs) {
        engine::Color c;
        if (out && out->Element && out->State && out->State->ID == Utils::State_Solid &&
            ColourIn(*out->Element, Utils::State_Solid, c))
            return {c.r, c.g, c.b, 1};
    }
    return {0.6f, 0.6f, 0.6f, 1};
}

// False for a null element, so callers may dereference `e` once this holds.
bool InState(const core::ElementPtr& e, int stateID) { return e && e->CurrentState && e->CurrentState->ID == stateID; }

} // namespace

bool PhenomenaStage::Has(const core::Reaction& reaction, int phenomenonID) {
    return std::any_of(reaction.Phenomena.begin(), reaction.Phenomena.end(),
                       [&](const core::ReactionPhenomenonPtr& p) { return p && p->PhenomenonID == phenomenonID; });
}

core::ElementPtr PhenomenaStage::Fuel(const core::Reaction& reaction, int& stateID) {
    core::ElementPtr best;
    stateID = 0;
    for (const auto& in : reaction.Inputs) {
        if (!in || !in->Element || !in->State) continue;
        // Strictly greater, so the first of equals stays. With a liquid, then two solids, the
        // ranks go 2 > 0, 5 > 2, then 5 > 5 fails: the first solid is the fuel.
        if (Condensed(in->State->ID) > Condensed(stateID)) {
            best = in->Element;
            stateID = in->State->ID;
        }
    }
    return best;
}

bool PhenomenaStage::CloudSinks(const std::vector<core::ElementPtr>& contents) {
    // Asked every frame: the gases are walked in place, no list is made.
    auto coloured = [](const core::ElementPtr& e) {
        engine::Color c;
        return ColourIn(*e, Utils::State_Air, c) && !Utils::IsTransparentAir(c);
    };
    bool anyColoured = false;
    for (const auto& e : contents)
        if (InState(e, Utils::State_Air) && coloured(e)) {
            anyColoured = true;
            break;
        }
    // The coloured gases make the cloud when there are any, else all of them.
    double sum = 0;
    // The mean is taken per gas, not by amount: masses 44 and 2 give 23. Gases without a positive
    // mass are left out of both sum and count, and with none known the cloud does not sink.
    int known = 0;
    for (const auto& e : contents) {
        if (!InState(e, Utils::State_Air) || (anyColoured && !coloured(e))) continue;
        if (double m = core::MolarMass(e->Symbol); m > 0) {
            sum += m;
            ++known;
        }
    }
    return known > 0 && sum / known > core::kAirMolarMass;
}

draw::HeapDrawable* PhenomenaStage::HeapOf(int elementID) const {
    for (auto* heap : engine::Engine::Current().FindObjectsOfType<PowderController>())
        if (heap->elementID == elementID && !heap->Owner().IsDestroying())
            if (auto* d = heap->Owner().GetComponent<draw::HeapDrawable>()) return d;
    return nullptr;
}

void PhenomenaStage::Stage(const chemistry::ReactionList& reactions) {
    auto* vessel = container_.Get();
    const bool liquidThere = vessel && vessel->HasLiquid();
    for (const auto& r : reactions) {
        if (!r || !Has(*r, kFire)) continue;
        int state = 0;
        core::ElementPtr fuel = Fuel(*r, state);
        if (!fuel) continue;
        draw::HeapDrawable* heap = state == Utils::State_Solid ? HeapOf(fuel->ID) : nullptr;
        // A solid burning on a liquid while it gives off gas is carried about
        // the surface by it.
        const bool withLiquid = std::any_of(r->Inputs.begin(), r->Inputs.end(), [](const core::ReactionInputPtr& in) {
            return in && in->State && in->State->ID == Utils::State_Liquid;
        });
        // Set before the custom effect test below, since Update needs this heap to seat the flame
        // such a reaction brings itself.
        if (heap) burning_ = heap;
        // Every heap of the fuel darts, not just the one HeapOf returned.
        if (heap && withLiquid && Has(*r, kGas))
            for (auto* p : engine::Engine::Current().FindObjectsOfType<PowderController>())
                if (p->elementID == fuel->ID)
                    if (auto* d = p->Owner().GetComponent<draw::HeapDrawable>()) d->darting = true;
        // A reaction with its own effect shows its fire itself.
        auto* f = fire.Get();
        if (!f || r->UseCustomPhenomena) continue;
        f->glare = Has(*r, kGlow) ? 1.0f : 0.0f;
        f->smoke = Has(*r, kSmoke) ? SmokeOf(*r) : engine::Color{0, 0, 0, 0};
        // Assigned even when null, so the heap of an earlier fire is let go. There is one fire
        // drawable: with several burning reactions the last one staged here decides its look.
        f->seatHeap = heap;
        // A solid without a heap burns on the surface if the vessel holds liquid, else at the
        // drawable's own place. Liquid, wax and glue take the surface either way.
        if (heap)
            f->seat = draw::FlameSeat::Heap;
        else if (state == Utils::State_Air)
            f->seat = draw::FlameSeat::Mouth;
        else
            f->seat = liquidThere || state != Utils::State_Solid ? draw::FlameSeat::Surface : draw::FlameSeat::Own;
    }
}

void PhenomenaStage::Start() {
    reactor_ = GetComponent<chemistry::ReactController>();
    container_ = GetComponent<ContainerController>();
    // The handler reaches the stage through a Ref tested at each call, not through a bare pointer.
    if (auto* r = reactor_.Get()) {
        engine::Ref<PhenomenaStage> self(this);
        r->OnPhenomena.Subscribe(this, [self](const chemistry::ReactionList& reactions) {
            if (auto* s = self.Get()) s->Stage(reactions);
        });
    }
}

void PhenomenaStage::Update() {
    auto* g = gas.Get();
    auto* vessel = container_.Get();
    if (g && vessel) g->heavy = CloudSinks(vessel->elements);
    // Looking each frame catches effects that appear after Stage has run. A seat that still has
    // its heap is left alone.
    if (auto* heap = burning_.Get())
        for (auto* d : engine::Engine::Current().FindObjectsOfType<draw::EffectDrawable>())
            if (d->seat == draw::FlameSeat::Heap && !d->seatHeap.Get()) d->seatHeap = heap;
}

} // namespace lab

// Phenomenon dispatch, the per-phase visual steps, the colour of a mixture
// and the timed colour transitions of the reaction engine.
#include "chemistry/ReactController.h"

#include "chemistry/ICustomPhenomenon.h"

#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Templates.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace chemistry {

namespace {

using core::Utils;

// Phenomenon IDs the dispatch plays.
constexpr int kFire = core::PhenomenonIDs::Fire;
constexpr int kExplosion = core::PhenomenonIDs::Explosion;
constexpr int kFireworks = core::PhenomenonIDs::Fireworks;
constexpr int kBoiling = core::PhenomenonIDs::Boiling;

// Transition counters run up to 2000, by 300 per second of fixed steps.
constexpr float kTransitionEnd = 2000.0f;
// At 300 per second up to 2000, a single transition takes 2000 / 300, about 6.7 seconds' worth of
// fixed steps.
constexpr float kTransitionRate = 300.0f;
// Liquids rise and fade over 3 s here, not LiquidRisingTime.
constexpr float kLiquidShowTime = 3.0f;
// The colourless mixture of gases.
constexpr engine::Color kPaleGas{1, 1, 1, 0.8f};

// A null element or one without a current state counts as being in no state, so the lists passed
// to the phase steps may contain such entries.
bool InState(const core::ElementPtr& e, int stateID) {
    return e && e->CurrentState && e->CurrentState->ID == stateID;
}
bool AnyInState(const ElementList& list, int stateID) {
    return std::any_of(list.begin(), list.end(), [&](const core::ElementPtr& e) { return InState(e, stateID); });
}
// Mercury is kept apart from the other liquids.
bool AnySolvent(const ElementList& list) {
    return std::any_of(list.begin(), list.end(), [](const core::ElementPtr& e) {
        return InState(e, Utils::State_Liquid) && e->ID != Utils::MercuryID;
    });
}
bool AnyLiquidMercury(const ElementList& list) {
    return std::any_of(list.begin(), list.end(), [](const core::ElementPtr& e) {
        return InState(e, Utils::State_Liquid) && e->ID == Utils::MercuryID;
    });
}

std::string ColorText(engine::Color c) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", static_cast<double>(c.r), static_cast<double>(c.g),
                  static_cast<double>(c.b), static_cast<double>(c.a));
    return buf;
}

// current + (target - current) * t; t of 1 gives the target itself, so a
// finished transition is exact whatever the rounding.
engine::Color Blend(engine::Color current, engine::Color target, float t) {
    // With t at 0.5, a channel at 0.2 heading for 0.6 becomes 0.4. The clamp keeps an out-of-range
    // t from overshooting the target.
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) return target;
    return engine::Color::Lerp(current, target, t);
}

// The cap makes the last value exactly 2000, so counter / kTransitionEnd comes out as exactly 1
// and Blend returns the target itself.
float NextCount(float counter) {
    return std::min(kTransitionEnd, counter + kTransitionRate * static_cast<float>(engine::Engine::kFixedStep));
}

// Returns null after logging when there is no vessel. The callers below then return early, and a
// callback given to them is not run.
IReactionVessel* RequireVessel(const engine::Ref<IReactionVessel>& c, const char* what) {
    IReactionVessel* vessel = c.Get();
    if (!vessel) engine::Log::Error(std::string(what) + " needs a vessel");
    return vessel;
}

} // namespace

// Looks the colour up in the data tables by element ID and current state ID; the first matching
// row wins. On false, out is left untouched, so a caller that ignores the result must give it a
// default first.
bool ReactController::ColorInCurrentState(const core::Element& e, engine::Color& out) {
    if (!e.CurrentState) return false;
    auto* datas = core::Datas::Instance();
    if (!datas) return false;
    for (const auto& row : datas->allElementState)
        if (row && row->ElementID == e.ID && row->StateID == e.CurrentState->ID) {
            out = row->Color;
            return true;
        }
    return false;
}

// --- dispatch

void ReactController::ReactPhenomenom(const ReactionList& reactions) {
    engine::Log::Info("tìm hiện tượng");
    // Subscribers hear of the reactions before this component starts its own effects. They get a
    // filtered copy with just the entries that can react, and nothing is raised when that copy is
    // empty.
    if (OnPhenomena.HasSubscribers()) {
        ReactionList playing;
        for (const auto& r : reactions)
            if (r && r->CanReact) playing.push_back(r);
        if (!playing.empty()) OnPhenomena.Raise(playing);
    }
    for (const auto& reaction : reactions) {
        if (!reaction || !reaction->CanReact) continue;
        // A custom reaction suppresses the built-in fire, explosion and fireworks below, even when
        // its template turns out to be missing. Boiling is still played.
        const bool custom = reaction->UseCustomPhenomena;
        if (custom) {
            engine::Log::Info("custom phenomena");
            const std::string path = Utils::CustomPhenomenaPath + "/" + std::to_string(reaction->ID);
            // The path is the custom phenomena folder plus the reaction ID, so reaction 12 looks
            // for ".../12". The effect becomes a child of this component's transform.
            engine::SceneObject* fx =
                engine::Templates::Has(path) ? engine::Templates::Instantiate(path, &GetTransform()) : nullptr;
            if (!fx) {
                // Go on with the rows; the reaction still counts as having its own effect.
                engine::Log::Warning("custom phenomenon template missing: " + path);
            } else {
                // Clearing the local offset and rotation puts the effect exactly on its parent,
                // whatever placement the template carried.
                fx->transform.localPosition = {0, 0, 0};
                fx->transform.localRotation = engine::Quat::Identity();
                if (auto* ctrl = fx->GetComponent<ICustomPhenomenon>()) ctrl->SetOriginParent(GetTransform());
            }
        }
        for (const auto& row : reaction->Phenomena) {
            if (!row) continue;
            switch (row->PhenomenonID) {
            case kFire:
                if (custom) break; // the custom effect shows it
                engine::Log::Info("Cháy");
                StartFire();
                break;
            case kExplosion:
                if (custom) break;
                engine::Log::Info("Nổ");
                // Set just for the built-in explosion; a custom reaction leaves the switch before
                // reaching this.
                isExplosive = true;
                StartExplosive();
                break;
            case kFireworks:
                if (custom) break;
                engine::Log::Info("Phát sáng, bắn tia như pháo bông");
                StartRoutine(ExplosiveWithFireworks(nullptr));
                break;
            // No custom check here, unlike the three cases above: boiling acts on the vessel's own
            // liquid, so it runs alongside a custom effect.
            case kBoiling:
                engine::Log::Info("Sôi");
                StartBoiling();
                break;
            default:
                break; // colour, gas and precipitates follow from the states
            }
        }
    }
}

// --- phase steps

// The liquid, wax and glue steps, one row each: which substances count as the
// phase, what is logged, and the vessel operations that show it.
struct ReactController::FluidPhase {
    // Serves both as the lookup key in Fluid() and as the argument that picks the vessel's
    // matching FluidVisual.
    int stateID;
    bool (*present)(const ElementList&);
    // The phase has gone (checked only when it is not there after).
    bool (*vanished)(const ElementList& src, const ElementList& dst);
    const char* recolourLine;
    const char* appearLine;
    const char* vanishLine;
    const char* generateName;
    const char* hideName;
    // Pointers to members: the table is shared by all controllers, while the colour, flag and
    // counter they select live in the controller they are applied to with this->*.
    engine::Color ReactController::*target;
    bool ReactController::*running;
    float ReactController::*counter;
    // The liquid's blend follows its counter and ends on the target; wax and
    // glue move a fixed fraction of the remaining way each frame and may end
    // short of it.
    bool blendByCounter;
    // The fill level that GenerateFluid lets the fluid rise to.
    float upperBound;
};

namespace {
bool AnyWax(const ElementList& list) { return AnyInState(list, Utils::State_Wax); }
bool AnyGlue(const ElementList& list) { return AnyInState(list, Utils::State_Glue); }
// Only mercury draining away hides the liquid; other liquids just go.
bool MercuryDrained(const ElementList& src, const ElementList& dst) {
    return AnyLiquidMercury(src) && !AnyLiquidMercury(dst);
}
// Looks at src alone, because ProcessFluid asks this question only after finding no wax in dst.
// Used elsewhere, it would report wax as gone while it is still there. GlueGone relies on the same
// order.
bool WaxGone(const ElementList& src, const ElementList&) { return AnyWax(src); }
bool GlueGone(const ElementList& src, const ElementList&) { return AnyGlue(src); }
} // namespace

// Finds the row for liquid, wax or glue. The rows have static storage, so a reference stays valid
// while a routine is suspended. Solid and gas have no row and throw, so code that accepts those
// states must handle them before calling this.
const ReactController::FluidPhase& ReactController::Fluid(int stateID) {
    // The values are matched to the FluidPhase fields by position, so a field added or moved there
    // must be added or moved in each row here.
    static const FluidPhase kPhases[] = {
        {Utils::State_Liquid, AnySolvent, MercuryDrained, "Đổi màu dung dịch", "Sinh ra nước", "Thủy ngân biến mất",
         "GenerateLiquid", "HideLiquid", &ReactController::liquidTargetColor, &ReactController::startChangeLiquidColor,
         &ReactController::changeLiquidColorStartTime, true, Utils::LiquidUpperBound},
        {Utils::State_Wax, AnyWax, WaxGone, "Đổi màu sáp", "Sinh ra sáp", "Sáp biến mất", "GenerateWax", "HideWax",
         &ReactController::waxTargetColor, &ReactController::startChangeWaxColor,
         &ReactController::changeWaxColorStartTime, false, Utils::WaxUpperBound},
        {Utils::State_Glue, AnyGlue, GlueGone, "Keo dung dịch", "Sinh ra keo", "Keo biến mất", "GenerateGlue",
         "HideGlue", &ReactController::glueTargetColor, &ReactController::startChangeGlueColor,
         &ReactController::changeGlueColorStartTime, false, Utils::GlueUpperBound},
    };
    for (const auto& phase : kPhases)
        if (phase.stateID == stateID) return phase;
    throw std::invalid_argument("no fluid phase " + std::to_string(stateID));
}

// Compares the phase before and after the reaction. Present on both sides, it is recoloured; new,
// it rises from empty and is recoloured; otherwise the row's vanished test decides whether it
// fades. For example, water in src and no liquid in dst changes nothing, since MercuryDrained is
// false, while mercury in src and water in dst takes the appear branch because AnySolvent ignores
// mercury.
void ReactController::ProcessFluid(const FluidPhase& phase, const ElementList& src, const ElementList& dst) {
    const bool before = phase.present(src);
    const bool after = phase.present(dst);
    auto recolour = [&] {
        // The target must be stored before the transition starts, since ChangeColor reads it from
        // the controller instead of receiving it as an argument.
        this->*phase.target = FindElementsColor(dst, phase.stateID);
        engine::Log::Info(ColorText(this->*phase.target));
        StartChangeColor(phase, nullptr);
    };
    if (before && after) {
        engine::Log::Info(phase.recolourLine);
        recolour();
    } else if (after) {
        engine::Log::Info(phase.appearLine);
        GenerateFluid(phase);
        recolour();
    } else if (phase.vanished(src, dst)) {
        engine::Log::Info(phase.vanishLine);
        HideFluid(phase, nullptr);
    }
}

void ReactController::ProcessLiquid(const ElementList& src, const ElementList& dst) {
    ProcessFluid(Fluid(Utils::State_Liquid), src, dst);
}

void ReactController::ProcessAir(const ElementList& src, const ElementList& dst) {
    engine::Log::Info("process air");
    const bool before = AnyInState(src, Utils::State_Air);
    const bool after = AnyInState(dst, Utils::State_Air);
    if (before && after) {
        engine::Log::Info("Đổi màu khí");
        // Set before StartGas, which may show the gas at once through GenerateGas using this
        // colour.
        gasTargetColor = FindElementsColor(dst, Utils::State_Air);
        // Gases are compared by element ID. With IDs 1 in src and 1 and 2 in dst this is true;
        // with 1 and 2 in src and 1 in dst it is false, and the colour then changes only if
        // StartGas reaches GenerateGas.
        const bool newGas = std::any_of(dst.begin(), dst.end(), [&](const core::ElementPtr& e) {
            if (!InState(e, Utils::State_Air)) return false;
            return std::none_of(src.begin(), src.end(), [&](const core::ElementPtr& s) {
                return InState(s, Utils::State_Air) && s->ID == e->ID;
            });
        });
        if (newGas) SetGasColor();
        StartGas(src, dst);
    } else if (after) {
        engine::Log::Info("Khí bay lên");
        gasTargetColor = FindElementsColor(dst, Utils::State_Air);
        StartGas(src, dst);
        // StartGas can return without touching the gas colour, for instance when it plays bubbles,
        // so the colour is applied here as well.
        SetGasColor();
    } else if (before) {
        engine::Log::Info("Khí biến mất");
        StopGas();
    }
}

void ReactController::ProcessSolid(const ElementList& src, const ElementList& dst) {
    const bool before = AnyInState(src, Utils::State_Solid);
    const bool after = AnyInState(dst, Utils::State_Solid);
    // Solids that are gone after the reaction get no visual step here; before only chooses the log
    // line.
    if (!after) return;
    engine::Log::Info(before ? "Màu chất rắn thay đổi" : "Xuất hiện kết tủa");
    solidTargetColor = FindElementsColor(dst, Utils::State_Solid);
    StartChangeSolidColor();
}

void ReactController::ProcessWax(const ElementList& src, const ElementList& dst) {
    ProcessFluid(Fluid(Utils::State_Wax), src, dst);
}

void ReactController::ProcessGlue(const ElementList& src, const ElementList& dst) {
    ProcessFluid(Fluid(Utils::State_Glue), src, dst);
}

// --- colour of a mixture

engine::Color ReactController::FindElementsColor(const ElementList& eles, int stateID) {
    ElementList picked;
    for (const auto& e : eles)
        if (InState(e, stateID)) picked.push_back(e);
    if (picked.empty()) return engine::Color::White();
    if (picked.size() == 1) {
        engine::Color c = engine::Color::White();
        // The result is ignored on purpose: without a colour row c stays white.
        ColorInCurrentState(*picked.front(), c);
        return c; // a lone colourless gas keeps its own colour
    }
    engine::Log::Info("start find");
    bool any = false;
    // Higher than any sum of three channels between 0 and 1, so the first usable colour is taken.
    // Red (1, 0, 0) sums to 1.0 and loses to (0.5, 0.2, 0.2) at 0.9. Alpha plays no part.
    float best = 1000;
    engine::Color color = engine::Color::White();
    for (const auto& e : picked) {
        engine::Color c;
        if (!ColorInCurrentState(*e, c)) continue;
        // A colourless gas does not tint a gas mixture.
        if (stateID == Utils::State_Air && Utils::IsTransparentAir(c)) continue;
        // The darkest wins; on equal sums the earlier keeps it.
        const float sum = c.r + c.g + c.b;
        if (sum < best) {
            best = sum;
            color = c;
            any = true;
        }
    }
    // For liquids, solids, wax and glue without a colour row this is white. The pale gas below is
    // reached only when no gas in the mixture offered a tint.
    if (stateID != Utils::State_Air || any) return color;
    engine::Log::Info("toàn chất không màu");
    return kPaleGas;
}

// --- colour transitions

void ReactController::StartChangeColor(const FluidPhase& phase, Action callback) {
    if (!container) return;
    // Flag and counter are reset before the routine starts. A counter left at 2000 by the previous
    // transition would end the new one without a single blend.
    this->*phase.running = true;
    this->*phase.counter = 0;
    StartRoutine(ChangeColor(phase.stateID, std::move(callback)));
}

void ReactController::StartChangeLiquidColor(Action callback) {
    StartChangeColor(Fluid(Utils::State_Liquid), std::move(callback));
}
void ReactController::StartChangeWaxColor(Action callback) {
    StartChangeColor(Fluid(Utils::State_Wax), std::move(callback));
}
void ReactController::StartChangeGlueColor(Action callback) {
    StartChangeColor(Fluid(Utils::State_Glue), std::move(callback));
}

// Advances one step per frame until the counter reaches its end, then clears the flag and runs the
// callback. Target and counter are read afresh each frame, so a target changed mid-way is followed
// from the next frame on.
engine::Routine ReactController::ChangeColor(int stateID, Action callback) {
    const FluidPhase& phase = Fluid(stateID);
    // The counter is shared: a restart mid-way resets it for every routine.
    while (this->*phase.counter < kTransitionEnd) {
        this->*phase.counter = NextCount(this->*phase.counter);
        // Fetched again each frame because the vessel may go away while the routine is suspended.
        // The counter still advances without it, so the routine finishes and the callback runs.
        if (auto* vessel = container.Get()) {
            // Blend starts from the colour already reached, not from the original one, so the
            // steps compound. At counter 1000 t is 0.5, and a channel at 0.6 heading for 1.0 jumps
            // to 0.8 in that frame.
            const float t = phase.blendByCounter ? this->*phase.counter / kTransitionEnd
                                                 : static_cast<float>(engine::Engine::kFixedStep);
            FluidVisual& fluid = vessel->Fluid(phase.stateID);
            fluid.SetColor(Blend(fluid.GetColor(), this->*phase.target, t));
        }
        co_await engine::NextFrame{};
    }
    // Cleared before the callback, so a callback that starts another transition does not have its
    // flag wiped afterwards.
    this->*phase.running = false;
    if (callback) callback();
}

// Hands back the routine without starting it or resetting flag and counter. If the counter already
// stands at its end, the loop is skipped and the callback follows directly. The wax and glue
// versions work the same way.
engine::Routine ReactController::ProcessChangeLiquidColor(Action callback) {
    return ChangeColor(Utils::State_Liquid, std::move(callback));
}
engine::Routine ReactController::ProcessChangeWaxColor(Action callback) {
    return ChangeColor(Utils::State_Wax, std::move(callback));
}
engine::Routine ReactController::ProcessChangeGlueColor(Action callback) {
    return ChangeColor(Utils::State_Glue, std::move(callback));
}

engine::Color ReactController::TargetColor(int stateID) const {
    // Solid and gas keep their colours outside the fluid table and must be tested first, as
    // Fluid() throws for them.
    if (stateID == Utils::State_Solid) return solidTargetColor;
    if (stateID == Utils::State_Air) return gasTargetColor;
    return this->*Fluid(stateID).target;
}

void ReactController::SetTargetColor(int stateID, engine::Color c) {
    if (stateID == Utils::State_Solid)
        solidTargetColor = c;
    else if (stateID == Utils::State_Air)
        gasTargetColor = c;
    else
        this->*Fluid(stateID).target = c;
}

// Defined for liquid, wax and glue only; another state ID throws from Fluid(), and the same goes
// for ColorChangeCount.
bool ReactController::ColorChanging(int stateID) const { return this->*Fluid(stateID).running; }
float ReactController::ColorChangeCount(int stateID) const { return this->*Fluid(stateID).counter; }

// --- appearance of the phases

void ReactController::GenerateFluid(const FluidPhase& phase) {
    auto* vessel = RequireVessel(container, phase.generateName);
    if (!vessel) return;
    FluidVisual& fluid = vessel->Fluid(phase.stateID);
    // Emptied before it is shown, so the fluid does not appear at an earlier level before rising.
    fluid.SetFill(0);
    fluid.Show();
    fluid.Rising(phase.upperBound, kLiquidShowTime, nullptr);
}

void ReactController::HideFluid(const FluidPhase& phase, Action callback) {
    auto* vessel = RequireVessel(container, phase.hideName);
    if (!vessel) return;
    // The fade may outlive this component; the vessel is checked when it ends.
    engine::Ref<IReactionVessel> ref(vessel);
    const int stateID = phase.stateID;
    // The lambda holds the vessel reference, a plain ID and the callback but not this, so it can
    // run after the controller is gone. The callback comes first, while the fluid has not yet been
    // hidden, and runs even if the vessel no longer exists.
    vessel->Fluid(stateID).FadeOut(kLiquidShowTime, [ref, stateID, callback = std::move(callback)] {
        if (callback) callback();
        if (auto* v = ref.Get()) v->Fluid(stateID).Hide();
    });
}

void ReactController::GenerateLiquid() { GenerateFluid(Fluid(Utils::State_Liquid)); }
void ReactController::GenerateWax() { GenerateFluid(Fluid(Utils::State_Wax)); }
void ReactController::GenerateGlue() { GenerateFluid(Fluid(Utils::State_Glue)); }
void ReactController::HideLiquid(Action callback) { HideFluid(Fluid(Utils::State_Liquid), std::move(callback)); }
void ReactController::HideWax(Action callback) { HideFluid(Fluid(Utils::State_Wax), std::move(callback)); }
void ReactController::HideGlue(Action callback) { HideFluid(Fluid(Utils::State_Glue), std::move(callback)); }

// --- solids

void ReactController::SolidDissolve(const std::vector<int>& eleIDs, Action callback) {
    // The callback is handed over to the vessel, which gets the element IDs to fade.
    if (auto* vessel = RequireVessel(container, "SolidDissolve")) vessel->SolidFadeOut(eleIDs, std::move(callback));
}

void ReactController::CreateSolid(const ElementList& eles, bool /*isPrecipitate*/, Action callback) {
    // Asked as the result-side solid step asks, whatever the caller passes.
    if (auto* vessel = RequireVessel(container, "CreateSolid")) vessel->CreateSolid(eles, false, std::move(callback));
}

} // namespace chemistry

#include "chemistry/ReactController.h"

#include "chemistry/CurrentReactionUI.h"
#include "chemistry/ReactionSoundController.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace chemistry {

using core::Utils;
using engine::Log;

namespace {
constexpr int kWaterID = Utils::WaterID;
constexpr double kBoilingWater = 100;

// The metals that react with water whenever the vessel holds any liquid.
constexpr std::array<std::pair<int, const char*>, 5> kWaterMetals{{
    {3, "contain water and Li"},
    {11, "contain water and Na"},
    {19, "contain water and K"},
    {20, "contain water and Ca"},
    {56, "contain water and Ba"},
}};

core::ElementPtr FirstWithID(const ElementList& list, int id) {
    for (auto& e : list)
        if (e && e->ID == id) return e;
    return nullptr;
}

bool ContainsID(const ElementList& list, int id) { return FirstWithID(list, id) != nullptr; }

bool IsSolvent(const core::Element& e) {
    return e.CurrentState && e.CurrentState->ID == Utils::State_Liquid && e.ID != Utils::MercuryID;
}

core::ElementStatesPtr StateByID(int id) {
    auto* datas = core::Datas::Instance();
    return datas ? datas->GetState(id) : nullptr;
}
} // namespace

void ReactController::Awake() {
    state = core::ReactionState::Start;
    container = GetComponent<IReactionVessel>();
    sound = GetComponent<ReactionSoundController>();
    doneReactions.clear();
}

void ReactController::FixedUpdate() {
    // Bubbles nobody stopped end ten seconds after they started.
    const double now = Owner().GetEngine().Time();
    if (bubleStartTime > 0 && now - bubleStartTime > 10) {
        if (auto* b = bubbleEffect.Get()) b->Stop();
        if (OnAirEnd.HasSubscribers()) OnAirEnd.Raise();
        bubleStartTime = 0;
    }
}

// ---------------------------------------------------------------- the run

void ReactController::React(const ElementList& eles) {
    if (!followOn_) followOns_ = 0; // the player's own step starts a new chain
    Log::Info("start react: ");
    state = core::ReactionState::Start;
    const bool solvent = std::any_of(eles.begin(), eles.end(), [](const auto& e) { return e && IsSolvent(*e); });
    ElementList soluble;
    for (auto& e : eles)
        if (e && e->CurrentState && e->CurrentState->ID == Utils::State_Solid && e->CanDissolve) soluble.push_back(e);
    if (!solvent || soluble.empty()) {
        Log::Info("không có chất rắn tan");
        ProcessReact(eles);
        return;
    }
    Log::Info("có chất rắn tan");
    auto liquid = StateByID(Utils::State_Liquid);
    std::vector<int> ids;
    for (auto& e : soluble) {
        e->CurrentState = liquid;
        ids.push_back(e->ID);
        // The vessel never calls these back: the run below waits for the heaps.
        SolidDissolve(e->ID, [this, eles] { ProcessReact(eles); });
    }
    // The dissolved solution should react: once the last heap of these
    // substances has dissolved, or at once when none of them has a heap.
    if (!HeapsLeft(ids)) {
        ProcessReact(eles);
        return;
    }
    StartRoutine(ProcessWhenDissolved(eles, ids));
}

bool ReactController::HeapsLeft(const std::vector<int>& ids) const {
    auto* vessel = container.Get();
    if (!vessel) return false;
    return std::any_of(ids.begin(), ids.end(), [vessel](int id) { return vessel->HasHeap(id); });
}

engine::Routine ReactController::ProcessWhenDissolved(ElementList eles, std::vector<int> ids) {
    const uint64_t dropped = dropped_;
    // Counted down however the routine ends: run, or stopped with its owner.
    struct Waiting {
        int& count;
        explicit Waiting(int& c) : count(c) { ++count; }
        ~Waiting() { --count; }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    } waiting(dissolveWaits_);
    while (HeapsLeft(ids) && dropped == dropped_) co_await engine::NextFrame{};
    if (dropped != dropped_) co_return; // the vessel was emptied: these contents are gone
    ProcessReact(eles);
}

void ReactController::SolidDissolve(int eleID, Action callback) {
    Log::Info("solid dissolve: " + std::to_string(eleID));
    if (auto* vessel = container.Get()) vessel->SolidFadeOut(eleID, std::move(callback));
}

void ReactController::ProcessReact(const ElementList& eles) {
    Log::Info("process react");
    state = core::ReactionState::Reacting;
    // Nothing a run raises may leave it: the caller is a button, an add or a
    // dissolve wait, and the vessel must stay usable.
    bool followOn = false;
    try {
        ReactionList reactions = FindAllAvaiableReact(eles);
        followOn = std::exchange(followOnRun_, false);
        if (!reactions.empty()) {
            ++runs_;
            StartTask(RealReact(eles, std::move(reactions)));
            return;
        }
        Log::Info("không có phản ứng nào");
        nothingReacts_ = true;
        ProcessAir(eles, eles);
        nothingReacts_ = false;
        ProcessLiquid(eles, eles);
        ProcessSolid(eles, eles);
        ProcessWax(eles, eles);
        ProcessGlue(eles, eles);
        UpdateResult(eles, eles);
    } catch (const std::exception& e) {
        RunFailed("process react", e);
        return;
    }
    state = core::ReactionState::Start;
    // After reactions that did take place, the heat finding nothing more is
    // no "no reaction".
    if (!followOn && OnNoReaction.HasSubscribers()) OnNoReaction.Raise(false);
}

engine::Task<void> ReactController::RealReact(ElementList src, ReactionList reactions) {
    // Counted down however the task ends, even when it is dropped because
    // this component has gone.
    struct Running {
        engine::Ref<ReactController> self;
        ~Running() {
            if (auto* rc = self.Get()) --rc->runs_;
        }
    } running{engine::Ref<ReactController>(this)};
    const uint64_t dropped = dropped_;
    const auto active = std::count_if(reactions.begin(), reactions.end(), [](const auto& r) { return r->CanReact; });
    // Found, but every one of them waits for the burner.
    // Only what the burner would let through counts: with water in the
    // vessel, a reaction above 100 °C waits for the water to go, not for heat.
    const bool wet = HoldsLiquidWater(src) || SolutionBringsWater(src);
    const bool waitsForHeat =
        active == 0 && !useTemperature && std::any_of(reactions.begin(), reactions.end(), [&](const auto& r) {
            return r->UseThermal && GateFor(*r, wet, true, useLight);
        });
    const bool waitsForLight =
        active == 0 && !useLight &&
        std::any_of(reactions.begin(), reactions.end(), [](const auto& r) { return r->UseLight; });
    ReactionList ran; // the reactions that take place
    try {
        ReactionList backup = reactions;
        for (auto& r : reactions)
            if (r->CanReact) ran.push_back(r);
        Log::Info("diễn ra phản ứng");
        ReactPhenomenom(reactions);
        ElementList result = FindResult(src, reactions);
        if (active > 0) co_await engine::Delay{Utils::ReactTime};
        if (dropped != dropped_) co_return; // emptied during the show: nothing comes back
        UpdateElementsState(src, result, backup);
        state = core::ReactionState::Done;
        UpdateResult(src, result);
        if (active > 0 && OnReactionsDone.HasSubscribers()) OnReactionsDone.Raise();
    } catch (const std::exception& e) {
        RunFailed("run", e);
        co_return;
    }
    state = core::ReactionState::Start;
    Log::Info("phản ứng kết thúc");
    if (active == 0 && waitsForLight && !waitsForHeat) {
        if (OnNeedsLight.HasSubscribers()) OnNeedsLight.Raise();
    } else if (active == 0 && OnNoReaction.HasSubscribers()) {
        OnNoReaction.Raise(waitsForHeat);
    }
    if (active > 0) KeepHeating(ran);
}

void ReactController::KeepHeating(const ReactionList& ran) {
    // While the burner (or the lamp) stays on it goes on working on what the
    // run made: hypochlorite in hot alkali goes on to chlorate. Only what
    // needs the heat or the light runs then, so products that merely meet
    // (ammonia and hydrogen chloride from heated ammonium chloride) do not
    // go round again; a few rounds at most.
    auto* vessel = container.Get();
    if (!vessel || !(useTemperature || useLight) || followOns_ >= kMaxFollowOns) return;
    if (runs_ > 1 || dissolveWaits_ > 0 || vessel->PendingAdds() > 0) return; // another run will match anyway
    ++followOns_;
    followOn_ = true;
    lastRound_ = ran;
    React(vessel->Elements());
    followOn_ = false;
}

void ReactController::RunFailed(const char* where, const std::exception& e) {
    ++failedRuns_;
    Log::Exception(std::string("reaction ") + where + " on '" + Name() + "' failed: " + e.what());
    state = core::ReactionState::Start;
}

bool ReactController::Busy() const {
    auto* vessel = container.Get();
    return runs_ > 0 || dissolveWaits_ > 0 || (vessel && vessel->PendingAdds() > 0);
}

void ReactController::DropRuns() {
    ++dropped_;
    state = core::ReactionState::Start;
}

ElementList ReactController::FindResult(const ElementList& src, ReactionList& reactions) {
    Log::Info("tìm các chất tạo thành");
    ElementList consumed, produced;
    for (auto& reaction : reactions) {
        Log::Info(reaction->CanReact ? "True" : "False");
        if (!reaction->CanReact) continue;
        if (!core::Contains(doneReactions, reaction)) doneReactions.push_back(reaction);
        for (auto& in : reaction->Inputs) {
            if (!in->Element || ContainsID(consumed, in->Element->ID)) continue;
            if (in->State) in->Element->CurrentState = StateByID(in->State->ID);
            consumed.push_back(in->Element);
        }
        for (auto& out : reaction->Outputs) {
            if (!out->Element || ContainsID(produced, out->Element->ID)) continue;
            if (out->State) out->Element->CurrentState = StateByID(out->State->ID);
            produced.push_back(out->Element);
        }
    }
    std::erase_if(reactions, [](const auto& r) { return r->CanReact; });
    for (auto& e : src)
        if (e && !ContainsID(consumed, e->ID) && !ContainsID(produced, e->ID)) produced.push_back(e);
    return produced;
}

void ReactController::UpdateElementsState(const ElementList& src, const ElementList& result, const ReactionList& reactions) {
    Log::Info("update trạng thái");
    ProcessLiquid(src, result);
    ProcessSolid(src, result, reactions);
    // Found but held back (waiting for heat or light): the gas only joins.
    nothingReacts_ = std::none_of(reactions.begin(), reactions.end(), [](const auto& r) { return r->CanReact; });
    ProcessAir(src, result);
    nothingReacts_ = false;
    ProcessWax(src, result);
    ProcessGlue(src, result);
}

void ReactController::ProcessSolid(const ElementList&, const ElementList&, const ReactionList& reactions) {
    for (auto& reaction : reactions) {
        if (!reaction->CanReact) continue;
        std::vector<int> ids;
        for (auto& in : reaction->Inputs)
            if (in->Element && in->State && in->State->ID == Utils::State_Solid) ids.push_back(in->Element->ID);
        if (auto* vessel = container.Get()) vessel->SolidFadeOut(ids, nullptr);
        Log::Info("dissolve count: " + std::to_string(ids.size()));
        ElementList solids;
        for (auto& out : reaction->Outputs)
            if (out->Element && out->State && out->State->ID == Utils::State_Solid)
                solids.push_back(core::Element::Copy(*out->Element));
        if (auto* vessel = container.Get()) vessel->CreateSolid(solids, false, nullptr);
        Log::Info("create count: " + std::to_string(solids.size()));
    }
}

void ReactController::UpdateResult(const ElementList&, const ElementList& result) {
    Log::Info("update kết quả");
    if (auto* vessel = container.Get()) vessel->UpdateReactResult(result);
    ShowReactionsEquation();
}

void ReactController::ShowReactionsEquation() {
    // The panel gets the record as it is now; a shared copy, so a delivery
    // that comes after this vessel is gone still reads valid reactions.
    if (auto* bus = core::Mediator::Instance())
        bus->Notify(core::MediatorMessage::ShowEquation,
                    CurrentReactionUI::ReactionListArgument(std::make_shared<const ReactionList>(doneReactions)));
}

void ReactController::HideReactionEquation() {
    if (auto* bus = core::Mediator::Instance()) bus->Notify(core::MediatorMessage::HideEquation);
}

engine::Routine ReactController::WaitForThermal(ReactionList reactions, Action callback) {
    Log::Info(std::string("use temp: ") + (useTemperature ? "True" : "False"));
    const double start = Owner().GetEngine().Time();
    bool heated = false;
    while (Owner().GetEngine().Time() - start < Utils::WaitForThermalTime) {
        if (!useTemperature) {
            co_await engine::EndOfFrame{};
            continue;
        }
        for (auto& r : reactions)
            if (r->UseThermal) r->CanReact = true;
        heated = true;
        Log::Info("đã có nhiệt");
        break;
    }
    if (!heated) Log::Info("hết thời gian chờ mà không có nhiệt");
    if (callback) callback();
}

void ReactController::UseTemperature() { SwitchOn(useTemperature, "use temperature on "); }

void ReactController::UnusedTemperature() { SwitchOff(useTemperature, "not use temperature on "); }

void ReactController::UseLight() { SwitchOn(useLight, "use light on "); }

void ReactController::UnusedLight() { SwitchOff(useLight, "not use light on "); }

void ReactController::SwitchOn(bool& gate, const char* line) {
    if (gate) return;
    Log::Info(line + Name());
    gate = true;
    // While an add or a dissolve wait is pending, a run now would match the
    // contents before it and then run again with it: the pending run matches
    // with the gate open instead. During a run only the flag changes.
    if (auto* vessel = container.Get(); state == core::ReactionState::Start && vessel && !Busy())
        React(vessel->Elements());
}

void ReactController::SwitchOff(bool& gate, const char* line) {
    if (!gate) return;
    Log::Info(line + Name());
    gate = false;
}

void ReactController::Refresh() {
    doneReactions.clear();
    DropRuns();
    if (auto* b = bubbleEffect.Get()) b->Stop();
    bubleStartTime = 0;
    HideReactionEquation();
}

// ---------------------------------------------------------------- matching

ReactionList ReactController::FindAllAvaiableReact(const ElementList& eles) {
    ReactionList found = Utils::FindAllAvaiableReaction(eles);
    auto* datas = core::Datas::Instance();
    core::ElementPtr water = datas ? FirstWithID(datas->allElements, kWaterID) : nullptr;
    const bool brought = water && SolutionBringsWater(eles);
    if (brought) AddReactionsWithSolutionWater(eles, water, found);
    const bool anyLiquid = std::any_of(eles.begin(), eles.end(), [](const core::ElementPtr& e) {
        return e && e->CurrentState && e->CurrentState->ID == Utils::State_Liquid;
    });
    if (anyLiquid && datas) {
        Log::Info("contain water");
        // The pair is matched in the states the table's shared records hold
        // now, not in the vessel's own states.
        ReactionList extra;
        for (auto& [metalID, line] : kWaterMetals) {
            if (!FirstWithID(eles, metalID)) continue;
            Log::Info(line);
            core::ElementPtr metal = FirstWithID(datas->allElements, metalID);
            if (!metal || !water) continue; // a table without water or the metal has no such pair
            // The metal already reacts with the solution's water (sodium
            // into copper sulfate): the plain metal and water would take
            // the same sodium twice.
            const int id = metalID;
            if (std::any_of(found.begin(), found.end(),
                            [id](const core::ReactionPtr& r) { return TakesWater(*r) && HasInput(*r, id); }))
                continue;
            auto pairResult = Utils::FindAllAvaiableReaction({metal, water});
            extra.insert(extra.end(), pairResult.begin(), pairResult.end());
        }
        for (auto& r : extra)
            if (!core::Contains(found, r)) found.push_back(r);
    }
    const bool wet = brought || HoldsLiquidWater(eles);
    const bool energyOnly = std::exchange(followOn_, false);
    followOnRun_ = energyOnly;
    const ReactionList lastRound = std::exchange(lastRound_, {});
    auto undoes = [&](const core::Reaction& r) {
        return std::any_of(lastRound.begin(), lastRound.end(), [&](const auto& done) { return Reverses(r, *done); });
    };
    for (auto& r : found)
        r->CanReact = Gate(*r, wet) && (!energyOnly || ((r->UseThermal || r->UseLight) && !undoes(*r)));
    // Found, but nothing the heat or the light drives: the round ends quietly.
    if (energyOnly && std::none_of(found.begin(), found.end(), [](const auto& r) { return r->CanReact; }))
        found.clear();
    return found;
}

bool ReactController::Gate(const core::Reaction& r, bool wet) const {
    return GateFor(r, wet, useTemperature, useLight);
}

bool ReactController::GateFor(const core::Reaction& r, bool wet, bool heat, bool light) {
    // A reaction marked both for heat and for light runs by either (nitric
    // acid decomposes when warmed or left in the light).
    bool energy = true;
    if (r.UseThermal && r.UseLight)
        energy = heat || light;
    else if (r.UseThermal)
        energy = heat;
    else if (r.UseLight)
        energy = light;
    // Water boils at 100 °C and holds a heated vessel there: what needs more
    // waits until no water is left.
    const bool beyondBoilingWater =
        r.UseThermal && wet && std::isfinite(r.MinThermal) && r.MinThermal > kBoilingWater && !(r.UseLight && light);
    return energy && !beyondBoilingWater;
}

bool ReactController::SolutionBringsWater(const ElementList& eles) {
    if (ContainsID(eles, kWaterID)) return false; // water of its own, in whatever state
    return std::any_of(eles.begin(), eles.end(), [](const core::ElementPtr& e) {
        return e && e->CurrentState && Utils::IsDissolved(*e, e->CurrentState->ID);
    });
}

bool ReactController::HoldsLiquidWater(const ElementList& eles) {
    return std::any_of(eles.begin(), eles.end(), [](const core::ElementPtr& e) {
        return e && e->ID == kWaterID && e->CurrentState && e->CurrentState->ID == Utils::State_Liquid;
    });
}

bool ReactController::TakesWater(const core::Reaction& r) {
    return std::any_of(r.Inputs.begin(), r.Inputs.end(), [](const core::ReactionInputPtr& in) {
        return in && in->Element && in->Element->ID == kWaterID && in->State && in->State->ID == Utils::State_Liquid;
    });
}

bool ReactController::Reverses(const core::Reaction& r, const core::Reaction& done) {
    // The catalysts aside, r takes what `done` made and gives back what it took.
    auto ids = [](const core::Reaction& x, const auto& side) {
        std::vector<int> out;
        for (auto& t : side)
            if (t && t->Element && !Utils::IsCatalyst(x, *t->Element)) out.push_back(t->Element->ID);
        return out;
    };
    auto within = [](const std::vector<int>& part, const std::vector<int>& whole) {
        return std::all_of(part.begin(), part.end(),
                           [&](int id) { return std::find(whole.begin(), whole.end(), id) != whole.end(); });
    };
    const auto takes = ids(r, r.Inputs), gives = ids(r, r.Outputs);
    return !takes.empty() && within(takes, ids(done, done.Outputs)) && within(ids(done, done.Inputs), gives);
}

bool ReactController::HasInput(const core::Reaction& r, int id) {
    return std::any_of(r.Inputs.begin(), r.Inputs.end(),
                       [id](const core::ReactionInputPtr& in) { return in && in->Element && in->Element->ID == id; });
}

void ReactController::AddReactionsWithSolutionWater(const ElementList& eles, const core::ElementPtr& water,
                                                    ReactionList& found) {
    Log::Info("solution water");
    // The vessel as if its solutions' water stood beside them: a private
    // copy, liquid, so that matching changes no shared record.
    auto liquid = core::Element::Copy(*water);
    liquid->CurrentState = StateByID(Utils::State_Liquid);
    ElementList withWater = eles;
    withWater.push_back(liquid);
    ReactionList merged = found;
    for (auto& r : Utils::FindAllAvaiableReaction(withWater))
        if (TakesWater(*r) && !core::Contains(merged, r)) merged.push_back(r);
    // The water is no substance of the vessel: a reaction uses the whole
    // vessel when it takes every substance but that water, and then the
    // reactions of fewer substances give way as they do without it.
    auto usesAll = [&](const core::ReactionPtr& r) {
        return r->Inputs.size() - (TakesWater(*r) ? 1 : 0) == eles.size();
    };
    if (std::any_of(merged.begin(), merged.end(), usesAll))
        std::erase_if(merged, [&](const auto& r) { return !usesAll(r); });
    found = std::move(merged);
}

} // namespace chemistry

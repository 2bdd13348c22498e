// The reaction matcher: which reactions of the database the substances of a
// vessel can run, by substance and state alone.
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Log.h"

#include <algorithm>

namespace core {

namespace {

bool IsSolvent(const Element& e) {
    return e.CurrentState && e.CurrentState->ID == Utils::State_Liquid && e.ID != Utils::MercuryID;
}

bool HasSolvent(const std::vector<ElementPtr>& src) {
    return std::any_of(src.begin(), src.end(), [](const ElementPtr& e) { return e && IsSolvent(*e); });
}

// Does substance x take the place of input ri? A dissolvable solid stands for
// its solution when a solvent is in the subset, and a dissolved substance for
// the solid it came from, except in decompositions.
bool Fills(const Element& x, const ReactionInput& ri, const Reaction& reaction, bool solvent) {
    if (!x.CurrentState || !ri.Element || x.ID != ri.Element->ID) return false;
    const int have = x.CurrentState->ID;
    const int want = ri.State ? ri.State->ID : 0;
    if (ri.State && have == want) return true;
    if (want == Utils::State_Liquid && have == Utils::State_Solid && solvent && x.CanDissolve) return true;
    if (want == Utils::State_Solid && solvent && x.CanDissolve && !reaction.IsDecompose) return true;
    return false;
}

ReactionPtr FindReaction(int32_t id) {
    auto* datas = Datas::Instance();
    if (!datas) return nullptr;
    for (auto& r : datas->allReactions)
        if (r->ID == id) return r;
    return nullptr;
}

} // namespace

bool Utils::CheckContainElements(const std::vector<ElementPtr>& src, const std::vector<ReactionInputPtr>& input) {
    if (src.size() != input.size()) return false;
    const bool solvent = HasSolvent(src);
    if (input.empty() || !input.front()) return false;
    ReactionPtr reaction = FindReaction(input.front()->ReactionID);
    if (!reaction) return false;
    bool all = true;
    for (auto& ri : input) {
        bool found = false;
        for (auto& x : src)
            if (x && ri && Fills(*x, *ri, *reaction, solvent)) {
                found = true;
                break;
            }
        all = all && found;
    }
    return all;
}

std::vector<ReactionPtr> Utils::FindAllAvaiableReaction(const std::vector<ElementPtr>& src) {
    std::vector<ReactionPtr> candidates;
    auto* datas = Datas::Instance();
    if (!datas) return candidates;
    for (const auto& subset : Combinations(&src)) {
        if (subset.empty()) continue;
        std::string prefix;
        for (auto& e : subset) prefix += (e ? e->Symbol : std::string()) + ", ";
        for (auto& reaction : datas->allReactions) {
            if (!CheckContainElements(subset, reaction->Inputs)) continue;
            if (!Contains(candidates, reaction)) candidates.push_back(reaction);
            engine::Log::Info(prefix + " can react: " + reaction->Equation);
        }
    }
    std::vector<ReactionPtr> full;
    for (auto& r : candidates)
        if (r->Inputs.size() == src.size()) full.push_back(r);
    return full.empty() ? candidates : full;
}

bool Utils::CheckCanReact(const std::vector<ElementPtr>& src) {
    auto* datas = Datas::Instance();
    if (!datas) return false;
    bool any = false;
    for (const auto& subset : Combinations(&src)) {
        if (subset.size() < 2) continue;
        for (auto& reaction : datas->allReactions)
            if (CheckContainElements(subset, reaction->Inputs)) {
                reaction->UpdateEquation();
                any = true;
                break;
            }
    }
    return any;
}

bool Utils::CheckReactionHasWater(const Reaction& reaction) {
    auto liquidNotMercury = [](const auto& side) {
        return side && side->State && side->State->ID == State_Liquid && side->Element &&
               side->Element->ID != MercuryID;
    };
    return std::any_of(reaction.Outputs.begin(), reaction.Outputs.end(), liquidNotMercury) ||
           std::any_of(reaction.Inputs.begin(), reaction.Inputs.end(), liquidNotMercury);
}

bool Utils::CheckReactionCreateHg(const Reaction& reaction) {
    return std::any_of(reaction.Outputs.begin(), reaction.Outputs.end(), [](const ReactionOutputPtr& o) {
        return o && o->Element && o->Element->ID == MercuryID && o->State && o->State->ID == State_Liquid;
    });
}

bool Utils::CheckContainerHasLiquid(const std::vector<ElementPtr>& elements) {
    return std::any_of(elements.begin(), elements.end(), [](const ElementPtr& e) {
        return e && e->CurrentState && e->CurrentState->ID == State_Liquid;
    });
}

} // namespace core

// The reaction matcher: which reactions of the database the substances of a
// vessel can run, by substance and state alone.
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>
#include <unordered_map>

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

namespace {
// Every input finds a substance of the subset that fills it; `reaction` is the
// one the first input's reaction ID names.
bool AllInputsFilled(const std::vector<ElementPtr>& src, const std::vector<ReactionInputPtr>& input,
                     const Reaction& reaction) {
    const bool solvent = HasSolvent(src);
    bool all = true;
    for (auto& ri : input) {
        bool found = false;
        for (auto& x : src)
            if (x && ri && Fills(*x, *ri, reaction, solvent)) {
                found = true;
                break;
            }
        all = all && found;
    }
    return all;
}

std::vector<ReactionPtr> PreferFullSet(std::vector<ReactionPtr> candidates, size_t vesselSize) {
    std::vector<ReactionPtr> full;
    for (auto& r : candidates)
        if (r->Inputs.size() == vesselSize) full.push_back(r);
    return full.empty() ? candidates : full;
}

std::string Prefix(const std::vector<ElementPtr>& subset) {
    std::string prefix;
    for (auto& e : subset) prefix += (e ? e->Symbol : std::string()) + ", ";
    return prefix;
}

// The reactions grouped by the substances they are made of. A subset of n
// distinct substances can only be filled by a reaction whose n inputs name
// exactly those substances, so one hash lookup finds every candidate. The few
// reactions naming a substance twice (or naming none) are tried one by one.
struct MatchIndex {
    const void* table = nullptr;
    size_t size = 0;
    std::unordered_map<int32_t, ReactionPtr> firstByID;
    std::unordered_map<std::string, std::vector<size_t>> byInputs; // key: sorted input IDs
    std::unordered_map<size_t, std::vector<size_t>> irregularBySize;

    static std::string Key(std::vector<int32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return std::string(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(int32_t));
    }

    void Build(const std::vector<ReactionPtr>& reactions) {
        table = reactions.data();
        size = reactions.size();
        firstByID.clear();
        byInputs.clear();
        irregularBySize.clear();
        for (size_t i = 0; i < reactions.size(); ++i) {
            const auto& r = reactions[i];
            firstByID.emplace(r->ID, r);
            std::vector<int32_t> ids;
            bool regular = true;
            for (auto& in : r->Inputs) {
                if (!in || !in->Element) {
                    regular = false;
                    break;
                }
                ids.push_back(in->Element->ID);
            }
            auto sorted = ids;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) regular = false;
            if (regular)
                byInputs[Key(ids)].push_back(i);
            else
                irregularBySize[r->Inputs.size()].push_back(i);
        }
    }

    static MatchIndex& For(const std::vector<ReactionPtr>& reactions) {
        static engine::ProcessLocal<MatchIndex> index;
        MatchIndex& m = index.Get();
        if (m.table != reactions.data() || m.size != reactions.size()) m.Build(reactions);
        return m;
    }
};
} // namespace

bool Utils::CheckContainElements(const std::vector<ElementPtr>& src, const std::vector<ReactionInputPtr>& input) {
    if (src.size() != input.size()) return false;
    if (input.empty() || !input.front()) return false;
    ReactionPtr reaction = FindReaction(input.front()->ReactionID);
    if (!reaction) return false;
    return AllInputsFilled(src, input, *reaction);
}

std::vector<ReactionPtr> Utils::FindAllAvaiableReactionReference(const std::vector<ElementPtr>& src) {
    std::vector<ReactionPtr> candidates;
    auto* datas = Datas::Instance();
    if (!datas) return candidates;
    for (const auto& subset : Combinations(&src)) {
        if (subset.empty()) continue;
        std::string prefix = Prefix(subset);
        for (auto& reaction : datas->allReactions) {
            if (!CheckContainElements(subset, reaction->Inputs)) continue;
            if (!Contains(candidates, reaction)) candidates.push_back(reaction);
            engine::Log::Info(prefix + " can react: " + reaction->Equation);
        }
    }
    return PreferFullSet(std::move(candidates), src.size());
}

std::vector<ReactionPtr> Utils::FindAllAvaiableReaction(const std::vector<ElementPtr>& src) {
    std::vector<ReactionPtr> candidates;
    auto* datas = Datas::Instance();
    if (!datas) return candidates;
    const auto& reactions = datas->allReactions;
    MatchIndex& index = MatchIndex::For(reactions);
    std::vector<size_t> tried;
    std::vector<int32_t> ids;
    for (const auto& subset : Combinations(&src)) {
        if (subset.empty()) continue;
        tried.clear();
        ids.clear();
        bool distinct = true;
        for (auto& e : subset) {
            if (!e) {
                distinct = false;
                break;
            }
            ids.push_back(e->ID);
        }
        if (distinct) {
            auto sorted = ids;
            std::sort(sorted.begin(), sorted.end());
            distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
        }
        if (distinct)
            if (auto it = index.byInputs.find(MatchIndex::Key(ids)); it != index.byInputs.end()) tried = it->second;
        if (auto it = index.irregularBySize.find(subset.size()); it != index.irregularBySize.end())
            tried.insert(tried.end(), it->second.begin(), it->second.end());
        if (tried.empty()) continue;
        std::sort(tried.begin(), tried.end()); // table order, as the reference walks it
        std::string prefix = Prefix(subset);
        for (size_t i : tried) {
            const auto& reaction = reactions[i];
            const auto& input = reaction->Inputs;
            if (input.size() != subset.size() || input.empty() || !input.front()) continue;
            auto owner = index.firstByID.find(input.front()->ReactionID);
            if (owner == index.firstByID.end() || !AllInputsFilled(subset, input, *owner->second)) continue;
            if (!Contains(candidates, reaction)) candidates.push_back(reaction);
            engine::Log::Info(prefix + " can react: " + reaction->Equation);
        }
    }
    return PreferFullSet(std::move(candidates), src.size());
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

// The reaction matcher: which reactions of the database the substances of a
// vessel can run, by substance and state alone.
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <span>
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

// For each substance, the reactions whose inputs name it. A subset can only
// run a reaction when it holds a substance of every input's ID, so the
// reactions worth trying are those whose every input substance is in the
// vessel; the subsets worth trying are built from those substances.
// Kept in a few flat arrays, made in one pass when the tables change.
struct MatchIndex {
    const Datas* datas = nullptr;
    uint64_t generation = 0;
    // By table position: the distinct input substance IDs, sorted, at
    // ids[idStart[r]] up to ids[idStart[r + 1]]; the reaction the first
    // input's ReactionID names (none: never matches).
    std::vector<int32_t> ids;
    std::vector<uint32_t> idStart;
    std::vector<const Reaction*> owners;
    // (substance ID, table position) for every reaction naming it, in order.
    std::vector<std::pair<int32_t, uint32_t>> byElement;

    size_t IdCount(size_t r) const { return idStart[r + 1] - idStart[r]; }
    std::span<const int32_t> IdsOf(size_t r) const { return {ids.data() + idStart[r], IdCount(r)}; }
    // The table positions of the reactions naming `id`.
    std::span<const std::pair<int32_t, uint32_t>> Naming(int32_t id) const {
        auto lo = std::lower_bound(byElement.begin(), byElement.end(), std::pair<int32_t, uint32_t>{id, 0});
        auto hi = lo;
        while (hi != byElement.end() && hi->first == id) ++hi;
        return {byElement.data() + (lo - byElement.begin()), static_cast<size_t>(hi - lo)};
    }

    void Build(const std::vector<ReactionPtr>& reactions) {
        ids.clear();
        idStart.assign(1, 0);
        owners.assign(reactions.size(), nullptr);
        byElement.clear();
        // The first reaction of each ID, as the table lists them.
        std::vector<std::pair<int32_t, uint32_t>> byID;
        byID.reserve(reactions.size());
        for (size_t i = 0; i < reactions.size(); ++i) byID.emplace_back(reactions[i]->ID, static_cast<uint32_t>(i));
        std::sort(byID.begin(), byID.end());
        auto firstOf = [&](int32_t id) -> const Reaction* {
            auto it = std::lower_bound(byID.begin(), byID.end(), std::pair<int32_t, uint32_t>{id, 0});
            return it != byID.end() && it->first == id ? reactions[it->second].get() : nullptr;
        };
        for (size_t i = 0; i < reactions.size(); ++i) {
            const size_t start = ids.size();
            const auto& input = reactions[i]->Inputs;
            bool named = !input.empty() && input.front();
            for (size_t k = 0; named && k < input.size(); ++k) {
                if (!input[k] || !input[k]->Element)
                    named = false; // an input nothing can fill
                else
                    ids.push_back(input[k]->Element->ID);
            }
            const Reaction* owner = named ? firstOf(input.front()->ReactionID) : nullptr;
            if (!owner) {
                ids.resize(start);
            } else {
                std::sort(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end());
                ids.erase(std::unique(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.end()), ids.end());
                for (size_t k = start; k < ids.size(); ++k) byElement.emplace_back(ids[k], static_cast<uint32_t>(i));
                owners[i] = owner;
            }
            idStart.push_back(static_cast<uint32_t>(ids.size()));
        }
        std::sort(byElement.begin(), byElement.end());
    }

    static MatchIndex& For(const Datas& d) {
        static engine::PerEngine<MatchIndex> index;
        MatchIndex& m = index.Get();
        if (m.datas != &d || m.generation != d.TablesGeneration() || m.owners.size() != d.allReactions.size()) {
            m.Build(d.allReactions);
            m.datas = &d;
            m.generation = d.TablesGeneration();
        }
        return m;
    }
};

// Calls `fn` with every way of taking `count` items of `pool`, in pool order.
template <class Fn> void ForEachChoice(const std::vector<size_t>& pool, size_t count, std::vector<size_t>& chosen, Fn&& fn) {
    if (count > pool.size()) return;
    std::vector<size_t> at(count);
    for (size_t i = 0; i < count; ++i) at[i] = i;
    while (true) {
        chosen.clear();
        for (size_t i : at) chosen.push_back(pool[i]);
        fn(chosen);
        size_t i = count;
        while (i > 0 && at[i - 1] == pool.size() - count + (i - 1)) --i;
        if (i == 0) return;
        ++at[i - 1];
        for (size_t j = i; j < count; ++j) at[j] = at[j - 1] + 1;
    }
}

// Subsets (ascending positions) in the order Combinations gives them: by
// their mask, so the highest position decides first.
bool MaskBefore(const std::vector<size_t>& a, const std::vector<size_t>& b) {
    auto ia = a.rbegin(), ib = b.rbegin();
    for (; ia != a.rend() && ib != b.rend(); ++ia, ++ib)
        if (*ia != *ib) return *ia < *ib;
    return ia == a.rend() && ib != b.rend();
}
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
    const MatchIndex& index = MatchIndex::For(*datas);

    // Where each substance stands in the vessel.
    std::unordered_map<int32_t, std::vector<size_t>> at;
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i]) at[src[i]->ID].push_back(i);

    // The reactions whose every input substance is in the vessel.
    std::vector<size_t> hits(reactions.size(), 0), touching;
    for (const auto& [id, positions] : at)
        for (const auto& naming : index.Naming(id))
            if (const size_t r = naming.second; ++hits[r] == index.IdCount(r)) touching.push_back(r);

    // Every subset of the reaction's size holding a substance of each input
    // ID: some of those substances' positions, the rest from the others
    // (which matters only for a reaction naming one substance twice).
    struct Match {
        std::vector<size_t> subset;
        size_t reaction;
    };
    std::vector<Match> matches;
    std::vector<size_t> named, others, fromNamed, fromOthers, subset;
    std::vector<ElementPtr> elements;
    for (size_t r : touching) {
        const auto entryIds = index.IdsOf(r);
        const Reaction* owner = index.owners[r];
        const auto& input = reactions[r]->Inputs;
        named.clear();
        for (int32_t id : entryIds) named.insert(named.end(), at[id].begin(), at[id].end());
        std::sort(named.begin(), named.end());
        others.clear();
        for (size_t i = 0, j = 0; i < src.size(); ++i) {
            if (j < named.size() && named[j] == i) ++j;
            else others.push_back(i);
        }
        for (size_t take = entryIds.size(); take <= std::min(input.size(), named.size()); ++take)
            ForEachChoice(named, take, fromNamed, [&](const std::vector<size_t>& part) {
                std::vector<int32_t> ids;
                for (size_t i : part) ids.push_back(src[i]->ID);
                std::sort(ids.begin(), ids.end());
                if (std::unique(ids.begin(), ids.end()) - ids.begin() != static_cast<std::ptrdiff_t>(entryIds.size()))
                    return; // some input ID is missing from this part
                ForEachChoice(others, input.size() - take, fromOthers, [&](const std::vector<size_t>& rest) {
                    subset.clear();
                    std::merge(part.begin(), part.end(), rest.begin(), rest.end(), std::back_inserter(subset));
                    elements.clear();
                    for (size_t i : subset) elements.push_back(src[i]);
                    if (AllInputsFilled(elements, input, *owner)) matches.push_back({subset, r});
                });
            });
    }

    // Walked as the reference walks them: subsets in mask order, reactions in
    // table order within a subset.
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.subset != b.subset) return MaskBefore(a.subset, b.subset);
        return a.reaction < b.reaction;
    });
    std::string prefix;
    for (size_t m = 0; m < matches.size(); ++m) {
        if (m == 0 || matches[m].subset != matches[m - 1].subset) {
            elements.clear();
            for (size_t i : matches[m].subset) elements.push_back(src[i]);
            prefix = Prefix(elements);
        }
        const auto& reaction = reactions[matches[m].reaction];
        if (!Contains(candidates, reaction)) candidates.push_back(reaction);
        engine::Log::Info(prefix + " can react: " + reaction->Equation);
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

namespace {
// The formula names carbon (C, not Ca, Cl or Cu); a symbol word after a
// space does not count.
bool HasCarbon(std::string_view formula) {
    for (size_t i = 0; i < formula.size() && formula[i] != ' '; ++i)
        if (formula[i] == 'C' && (i + 1 == formula.size() || !std::islower(static_cast<unsigned char>(formula[i + 1]))))
            return true;
    return false;
}
} // namespace

bool Utils::IsDissolved(const Element& e, int stateID) {
    if (stateID != State_Liquid || e.ID == MercuryID || e.ID == WaterID || !e.CanDissolve) return false;
    if (e.Symbol.ends_with(" conc")) return false; // next to no water in it
    // A solid or a gas in the liquid state is its solution; a substance that
    // is liquid only is a solution when it is inorganic (the dilute acids,
    // the ammine complexes).
    for (auto& s : e.AvaiableStates)
        if (s && (s->ID == State_Solid || s->ID == State_Air)) return true;
    return !HasCarbon(e.Symbol);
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

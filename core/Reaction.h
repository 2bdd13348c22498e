#pragma once
// Reactions of the database with their inputs, outputs, phenomena and
// catalysts; phenomenon types. Held through shared pointers: the
// reaction table, questions and the engine's lists share the same records.
#include "core/Element.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

// Progress of a reaction; the engine keeps its own run state in this type.
enum class ReactionState { None = 0, Start = 1, Reacting = 2, Done = 3 };

// One substance on the input side of a reaction.
class ReactionInput {
public:
    int32_t ID = 0;
    int32_t ReactionID = 0;
    ElementPtr Element;     // the shared substance record; null when the table names an unknown one
    int32_t Factor = 0;     // below 2 is shown as no coefficient
    ElementStatesPtr State; // an own copy of the state record; null when unknown

    // Sets the ID of the substance's current state record (in place) to the
    // ID of State. Does nothing when the substance, its current state or
    // State is absent.
    void UpdateState();
};
using ReactionInputPtr = std::shared_ptr<ReactionInput>;

// One substance on the output side; same fields as ReactionInput.
class ReactionOutput {
public:
    int32_t ID = 0;
    int32_t ReactionID = 0;
    ElementPtr Element;
    int32_t Factor = 0;
    ElementStatesPtr State;

    void UpdateState();
};
using ReactionOutputPtr = std::shared_ptr<ReactionOutput>;

class ReactionPhenomenon {
public:
    int32_t ID = 0;
    int32_t ReactionID = 0;
    int32_t PhenomenonID = 0; // a phenomenon type ID
};
using ReactionPhenomenonPtr = std::shared_ptr<ReactionPhenomenon>;

// No table fills it.
class ReactionCatalysts {
public:
    int32_t ID = 0;
    int32_t ReactionID = 0;
    ElementPtr Element;
};
using ReactionCatalystsPtr = std::shared_ptr<ReactionCatalysts>;

// The phenomenon type IDs of the table that the lab plays or stages itself.
namespace PhenomenonIDs {
inline constexpr int32_t Gas = 1;
inline constexpr int32_t Fire = 6;
inline constexpr int32_t Explosion = 7;
inline constexpr int32_t Fireworks = 8;
inline constexpr int32_t Smoke = 9;
inline constexpr int32_t Boiling = 11;
inline constexpr int32_t Glow = 12;
} // namespace PhenomenonIDs

class PhenomenonType {
public:
    int32_t ID = 0;
    std::string Name;        // Vietnamese, as the table's first text column
    std::string EnglishName; // empty when the table has no English column
};
using PhenomenonTypePtr = std::shared_ptr<PhenomenonType>;

// One reaction of the database.
class Reaction {
public:
    int32_t ID = 0;
    std::vector<ReactionInputPtr> Inputs;             // input table order
    std::vector<ReactionOutputPtr> Outputs;           // output table order
    std::vector<ReactionPhenomenonPtr> Phenomena;     // reaction phenomenon table order
    std::vector<ReactionCatalystsPtr> Catalysts;      // stays empty
    std::string Equation;                             // set by UpdateEquation only
    double MinThermal = 0;                            // -infinity when open
    double MaxThermal = 0;                            // +infinity when open
    bool UseThermal = false;
    ReactionState State = ReactionState::Start;
    bool CanReact = false; // run-time flag of the reaction engine
    bool UseLight = false;
    bool UseCatalyst = false;
    bool IsDecompose = false;
    bool UseCustomPhenomena = false;

    // "Na + H2O → NaOH + H2": raw symbols, no coefficients, no subscripts. An
    // input or output without a substance contributes an empty symbol.
    void UpdateEquation();

    // Reactions are equal when their IDs are; the hash is the ID's.
    friend bool operator==(const Reaction& a, const Reaction& b) { return a.ID == b.ID; }
};
using ReactionPtr = std::shared_ptr<Reaction>;

// Equality through shared pointers: two absent reactions are equal, an absent
// and a present one are not, otherwise by ID.
inline bool ReactionEquals(const ReactionPtr& a, const ReactionPtr& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

// For unordered containers of ReactionPtr keyed by reaction ID (duplicate
// removal): std::unordered_set<ReactionPtr, ReactionPtrHash, ReactionPtrEqual>.
struct ReactionPtrHash {
    size_t operator()(const ReactionPtr& r) const noexcept { return r ? std::hash<int32_t>{}(r->ID) : 0; }
};
struct ReactionPtrEqual {
    bool operator()(const ReactionPtr& a, const ReactionPtr& b) const noexcept { return ReactionEquals(a, b); }
};

// List searches by reaction equality; IndexOf gives -1 when absent.
std::ptrdiff_t IndexOf(const std::vector<ReactionPtr>& list, const Reaction& reaction);
std::ptrdiff_t IndexOf(const std::vector<ReactionPtr>& list, const ReactionPtr& reaction);
inline bool Contains(const std::vector<ReactionPtr>& list, const Reaction& reaction) {
    return IndexOf(list, reaction) >= 0;
}
inline bool Contains(const std::vector<ReactionPtr>& list, const ReactionPtr& reaction) {
    return IndexOf(list, reaction) >= 0;
}

} // namespace core

template <> struct std::hash<core::Reaction> {
    size_t operator()(const core::Reaction& r) const noexcept { return std::hash<int32_t>{}(r.ID); }
};

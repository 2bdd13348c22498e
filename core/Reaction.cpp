/*
 * Writes a reaction's state IDs into shared substance records, builds its equation text and finds
 * reactions in lists. Inputs and outputs have no common base class, so two file-local templates
 * serve both sides.
 */
#include "core/Reaction.h"

#include <algorithm>

namespace core {

namespace {

template <class Side> void MoveCurrentState(const Side& side) {
    // The write goes through the shared substance record, so every holder of that record sees the
    // new state ID.
    if (side.Element && side.Element->CurrentState && side.State) side.Element->CurrentState->ID = side.State->ID;
}

template <class Side> void AppendSymbols(std::string& out, const std::vector<std::shared_ptr<Side>>& sides) {
    bool first = true;
    for (const auto& side : sides) {
        if (!first) out += " + ";
        first = false;
        // The separator is already written here, so an absent side between A and B still leaves
        // both plus signs.
        if (side && side->Element) out += side->Element->Symbol;
    }
}

} // namespace

void ReactionInput::UpdateState() { MoveCurrentState(*this); }

void ReactionOutput::UpdateState() { MoveCurrentState(*this); }

void Reaction::UpdateEquation() {
    std::string text;
    AppendSymbols(text, Inputs);
    text += " → ";
    AppendSymbols(text, Outputs);
    Equation = std::move(text);
}

std::ptrdiff_t IndexOf(const std::vector<ReactionPtr>& list, const Reaction& reaction) {
    auto it = std::find_if(list.begin(), list.end(), [&](const ReactionPtr& r) { return r && *r == reaction; });
    return it == list.end() ? -1 : it - list.begin();
}

std::ptrdiff_t IndexOf(const std::vector<ReactionPtr>& list, const ReactionPtr& reaction) {
    // Unlike the overload above, an absent reaction matches the first absent entry.
    auto it = std::find_if(list.begin(), list.end(), [&](const ReactionPtr& r) { return ReactionEquals(r, reaction); });
    return it == list.end() ? -1 : it - list.begin();
}

} // namespace core

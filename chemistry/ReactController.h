#pragma once
// The reaction engine of one vessel. This part holds the matching entry:
// which reactions the vessel's contents run now, with the water-and-metal
// rule and the burner as heat gate.
#include "core/Element.h"
#include "core/Reaction.h"
#include "engine/SceneObject.h"

#include <vector>

namespace chemistry {

class ReactController : public engine::Component {
public:
    // Every reaction that has taken place in this vessel since the last
    // Refresh, each once, in the order of first occurrence.
    std::vector<core::ReactionPtr> doneReactions;
    // The burner is on.
    bool useTemperature = false;
    core::ReactionState state = core::ReactionState::Start;

    // The full search: subsets of the vessel, then the reactions of water with
    // the five reactive metals whenever any liquid is present, without
    // duplicates; sets each reaction's CanReact from the heat gate.
    std::vector<core::ReactionPtr> FindAllAvaiableReact(const std::vector<core::ElementPtr>& eles);

protected:
    void Awake() override;
};

} // namespace chemistry

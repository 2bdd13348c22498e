#pragma once
// The custom phenomenon effects of the database's spectacular reactions: one
// row per reaction that has an effect of its own. The lab makes a template
// of each row (scenes/CustomPhenomena), under "CustomPhenomenoms/<reaction
// ID>"; the data check reads the same rows.
#include "engine/Math.h"

#include <string>
#include <vector>

namespace core {

struct CustomEffect {
    int reactionID;
    std::string name;    // what it shows, for the template's object name
    engine::Color main;  // particle colour
    engine::Color second;
    float reactTime;     // lifetime in seconds
    bool wanders;        // moves around the vessel (RandomCircleMovement)
    float emission;      // particles per second
};

// Every custom effect the game ships.
const std::vector<CustomEffect>& CustomEffects();
bool HasCustomEffect(int reactionID);
std::string CustomEffectPath(int reactionID);

} // namespace core

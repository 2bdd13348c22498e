#pragma once
// The custom phenomenon effects of the database's spectacular reactions, one
// template per reaction, registered under "CustomPhenomenoms/<reaction ID>".
#include "engine/Math.h"

#include <string>
#include <vector>

namespace scenes {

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
std::string CustomEffectPath(int reactionID);
// Registers the templates (once per process; later calls do nothing new).
void RegisterCustomPhenomena();

} // namespace scenes

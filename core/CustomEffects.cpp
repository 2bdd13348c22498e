/*
 * Holds the fixed table of custom reaction effects and answers two questions about a reaction ID:
 * whether it has a row, and what its template path is. The table is the single source, so a new
 * row is at once seen by HasCustomEffect.
 */
#include "core/CustomEffects.h"

#include "core/Utils.h"

#include <algorithm>

namespace core {

const std::vector<CustomEffect>& CustomEffects() {
    using engine::Color;
    // Built on the first call and kept until exit, so the returned reference stays valid. Values
    // fill CustomEffect by position: in row 3, 4 is reactTime, true is wanders and 60 is emission.
    static const std::vector<CustomEffect> effects{
        {3, "Potassium skating on water", {0.78f, 0.64f, 0.98f, 1}, {1, 0.9f, 0.6f, 1}, 4, true, 60},
        {8, "Caesium bursting in water", {0.85f, 0.92f, 1, 1}, {1, 1, 1, 1}, 2, false, 200},
        {312, "Golden rain of lead iodide", {1, 0.85f, 0.1f, 1}, {1, 0.95f, 0.5f, 1}, 6, false, 80},
        {336, "Silver crystals on copper", {0.85f, 0.87f, 0.9f, 1}, {0.45f, 0.6f, 0.95f, 1}, 8, false, 25},
        {459, "Ammonium dichromate volcano", {1, 0.55f, 0.1f, 1}, {0.25f, 0.45f, 0.2f, 1}, 6, false, 120},
        {546, "Violet iodine fumes", {0.5f, 0.15f, 0.6f, 1}, {1, 0.6f, 0.2f, 1}, 5, false, 90},
        {605, "Thermite", {1, 0.95f, 0.8f, 1}, {1, 0.45f, 0.05f, 1}, 5, false, 250},
        {623, "Permanganate and glycerol flame", {0.75f, 0.2f, 0.85f, 1}, {1, 0.55f, 0.1f, 1}, 5, false, 100},
        {635, "Elephant toothpaste", {0.9f, 0.7f, 0.3f, 1}, {1, 1, 0.95f, 1}, 8, false, 150},
        {681, "Gunpowder flash", {1, 0.8f, 0.4f, 1}, {0.55f, 0.55f, 0.55f, 1}, 3, false, 300},
        {748, "Vinegar and baking soda foam", {1, 1, 1, 1}, {0.9f, 0.95f, 1, 1}, 5, false, 120},
        {773, "Black carbon snake", {0.08f, 0.07f, 0.06f, 1}, {0.6f, 0.6f, 0.6f, 1}, 8, false, 70},
    };
    return effects;
}

// The ID is not looked up: 605 gives the base path plus "/605", and an ID without a row also gets
// a path.
std::string CustomEffectPath(int reactionID) { return Utils::CustomPhenomenaPath + "/" + std::to_string(reactionID); }

bool HasCustomEffect(int reactionID) {
    const auto& effects = CustomEffects();
    return std::any_of(effects.begin(), effects.end(),
                       [reactionID](const CustomEffect& fx) { return fx.reactionID == reactionID; });
}

} // namespace core

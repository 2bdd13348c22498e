#include "chemistry/ReactController.h"

#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Log.h"

#include <algorithm>
#include <array>
#include <utility>

namespace chemistry {

namespace {
constexpr int kWaterID = 367;

// The metals that react with water whenever the vessel holds any liquid.
constexpr std::array<std::pair<int, const char*>, 5> kWaterMetals{{
    {3, "contain water and Li"},
    {11, "contain water and Na"},
    {19, "contain water and K"},
    {20, "contain water and Ca"},
    {56, "contain water and Ba"},
}};

core::ElementPtr FirstWithID(const std::vector<core::ElementPtr>& list, int id) {
    for (auto& e : list)
        if (e && e->ID == id) return e;
    return nullptr;
}
} // namespace

void ReactController::Awake() {
    state = core::ReactionState::Start;
    doneReactions.clear();
}

std::vector<core::ReactionPtr> ReactController::FindAllAvaiableReact(const std::vector<core::ElementPtr>& eles) {
    std::vector<core::ReactionPtr> found = core::Utils::FindAllAvaiableReaction(eles);
    auto* datas = core::Datas::Instance();
    const bool anyLiquid = std::any_of(eles.begin(), eles.end(), [](const core::ElementPtr& e) {
        return e && e->CurrentState && e->CurrentState->ID == core::Utils::State_Liquid;
    });
    if (anyLiquid && datas) {
        engine::Log::Info("contain water");
        // The pair is matched in the states the table's shared records hold
        // now, not in the vessel's own states.
        core::ElementPtr water = FirstWithID(datas->allElements, kWaterID);
        std::vector<core::ReactionPtr> extra;
        for (auto& [metalID, line] : kWaterMetals) {
            if (!FirstWithID(eles, metalID)) continue;
            engine::Log::Info(line);
            core::ElementPtr metal = FirstWithID(datas->allElements, metalID);
            if (!metal || !water) continue; // a table without water or the metal has no such pair
            auto pairResult = core::Utils::FindAllAvaiableReaction({metal, water});
            extra.insert(extra.end(), pairResult.begin(), pairResult.end());
        }
        for (auto& r : extra)
            if (!core::Contains(found, r)) found.push_back(r);
    }
    for (auto& r : found) r->CanReact = !r->UseThermal || useTemperature;
    return found;
}

} // namespace chemistry

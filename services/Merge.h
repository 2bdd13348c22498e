#pragma once
// A player's document is merged with the stored one, not overwritten (by the
// server, and by the embedded store when two copies of the game share it):
// opened substances, passed questions and passed stages are the union, the
// hint count is the later write's, and a field only the stored copy has stays.
#include <nlohmann/json.hpp>

namespace services {

nlohmann::json MergeProgress(const nlohmann::json& stored, const nlohmann::json& incoming);

} // namespace services

#pragma once
// A player's document written from an older revision than the server holds
// (another device saved in between) is merged, not overwritten: opened
// substances, passed questions and passed stages are the union, the hint
// count is the later write's, and a field only the stored copy has stays.
#include <nlohmann/json.hpp>

namespace server {

nlohmann::json MergeProgress(const nlohmann::json& stored, const nlohmann::json& incoming);

} // namespace server

/*
 * Combines a stored progress document with an incoming one. Incoming fields win, except that
 * "Passed", "Opened" and "passed" become the union of both sides, so neither copy's progress is
 * lost.
 */
#include "services/Merge.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace services {

using Json = nlohmann::json;

namespace {

// The stored items in their order, then the incoming ones not among them.
Json UnionList(const Json& stored, const Json& incoming) {
    Json out = stored.is_array() ? stored : Json::array();
    if (!incoming.is_array()) return out;
    // Searches the growing result, so an item repeated in the incoming list is added once.
    for (const auto& item : incoming)
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    return out;
}

// Stage lists are reaction IDs each followed by "-" ("12-40-").
std::vector<std::string> Stages(const Json& text) {
    std::vector<std::string> out;
    if (!text.is_string()) return out;
    std::stringstream in(text.get<std::string>());
    for (std::string id; std::getline(in, id, '-');)
        if (!id.empty()) out.push_back(id);
    return out;
}

// With "12-40-" stored and "40-7-" incoming, 40 is already there and 7 is appended, giving
// "12-40-7-".
Json UnionStages(const Json& stored, const Json& incoming) {
    std::vector<std::string> all = Stages(stored);
    for (const auto& id : Stages(incoming))
        if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
    std::string out;
    for (const auto& id : all) out += id + "-";
    return out;
}

} // namespace

Json MergeProgress(const Json& stored, const Json& incoming) {
    Json out = stored.is_object() ? stored : Json::object();
    // Also overwrites the three lists, which is why the unions below read from the untouched
    // inputs and must come after it.
    for (const auto& [key, value] : incoming.items()) out[key] = value;
    for (const char* list : {"Passed", "Opened"})
        if (stored.contains(list) || incoming.contains(list))
            out[list] = UnionList(stored.value(list, Json::array()), incoming.value(list, Json::array()));
    if (stored.contains("passed") || incoming.contains("passed"))
        out["passed"] = UnionStages(stored.value("passed", Json()), incoming.value("passed", Json()));
    return out;
}

} // namespace services

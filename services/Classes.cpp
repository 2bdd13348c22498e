/*
 * Fetches, joins and leaves a player's classes over the server connection and turns the JSON
 * answers into plain structs. Each call awaits RemoteRequest; the two that return classes pass the
 * answer through the parsers, which check its shape and raise ServerError for a bad one.
 */
#include "services/Classes.h"

#include "services/Errors.h"
#include "services/Remote.h"

#include <nlohmann/json.hpp>

namespace services {

using Json = nlohmann::json;

namespace {

[[noreturn]] void Unreadable() { throw ServiceError(ErrorCode::ServerError, "The server's classes cannot be read"); }

SchoolClass FromJson(const Json& j) {
    // Text that is not JSON ends up here too: the parsers below turn exceptions off, and the
    // discarded value they then get is not an object.
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("name") || !j["name"].is_string())
        Unreadable();
    SchoolClass c{j["id"], j["name"], {}};
    // A class without "assignments" is accepted and gets an empty list.
    for (const auto& a : j.value("assignments", Json::array())) {
        // A missing key reads as null, which fails the type test, so absent and mistyped values
        // are refused alike.
        if (!a.is_object() || !a.value("id", Json()).is_string() || !a.value("questions", Json()).is_array())
            Unreadable();
        ClassAssignment assignment{a["id"], a.value("title", ""), a.value("due", ""), {}};
        for (const auto& q : a["questions"]) {
            // Question numbers must be whole: [3, 7] is taken, while [3, 7.5] refuses the entire
            // answer.
            if (!q.is_number_integer()) Unreadable();
            assignment.questions.push_back(q.get<int32_t>());
        }
        c.assignments.push_back(std::move(assignment));
    }
    return c;
}

} // namespace

SchoolClass ParseClass(const std::string& json) { return FromJson(Json::parse(json, nullptr, false)); }

std::vector<SchoolClass> ParseClasses(const std::string& json) {
    Json j = Json::parse(json, nullptr, false);
    if (!j.is_object() || !j.contains("classes") || !j["classes"].is_array()) Unreadable();
    std::vector<SchoolClass> classes;
    // One unreadable class makes the whole list fail, so callers do not get a partial one.
    for (const auto& c : j["classes"]) classes.push_back(FromJson(c));
    return classes;
}

engine::Task<std::vector<SchoolClass>> RemoteClassService::MyClasses() {
    std::string method = "GET", path = "/v1/classes";
    std::string answer = co_await RemoteRequest(connection_, method, path, std::string());
    co_return ParseClasses(answer);
}

engine::Task<SchoolClass> RemoteClassService::Join(std::string code) {
    // Building the body as JSON escapes quotes and other special characters in what the player
    // typed; the code AB12 gives {"code":"AB12"}.
    std::string method = "POST", path = "/v1/classes/join", body = Json{{"code", code}}.dump();
    std::string answer = co_await RemoteRequest(connection_, method, path, body);
    co_return ParseClass(answer);
}

engine::Task<void> RemoteClassService::Leave(std::string classId) {
    std::string method = "DELETE", path = "/v1/classes/" + classId + "/membership";
    co_await RemoteRequest(connection_, method, path, std::string());
}

} // namespace services

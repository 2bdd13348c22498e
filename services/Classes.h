#pragma once
// A player's classes on the school's server: a teacher's class joined with
// its code, and the assignments set there (question numbers of the
// question table, a title and a due date).
#include "engine/Task.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace services {

class RemoteConnection;

struct ClassAssignment {
    std::string id;
    std::string title;
    std::string due; // YYYY-MM-DD
    std::vector<int32_t> questions;
    friend bool operator==(const ClassAssignment&, const ClassAssignment&) = default;
};

struct SchoolClass {
    std::string id;
    std::string name;
    std::vector<ClassAssignment> assignments;
    friend bool operator==(const SchoolClass&, const SchoolClass&) = default;
};

class ClassService {
public:
    virtual ~ClassService() = default;
    // The signed-in player's classes. Throws ServiceError.
    virtual engine::Task<std::vector<SchoolClass>> MyClasses() = 0;
    // Joins the class of a code (any case, spaces and dashes allowed):
    // InvalidRequest when no class has it, TooManyAttempts after a few wrong tries.
    virtual engine::Task<SchoolClass> Join(std::string code) = 0;
    virtual engine::Task<void> Leave(std::string classId) = 0;
};

class RemoteClassService : public ClassService {
public:
    explicit RemoteClassService(std::shared_ptr<RemoteConnection> connection) : connection_(std::move(connection)) {}
    engine::Task<std::vector<SchoolClass>> MyClasses() override;
    engine::Task<SchoolClass> Join(std::string code) override;
    engine::Task<void> Leave(std::string classId) override;

private:
    std::shared_ptr<RemoteConnection> connection_;
};

// The server's JSON of one class and of a list of them; ServiceError
// ServerError for an answer that is not of that shape.
SchoolClass ParseClass(const std::string& json);
std::vector<SchoolClass> ParseClasses(const std::string& json);

} // namespace services

#pragma once
// Classes on molarion-cloud: teachers (a role the administrator grants) make
// classes, pupils join them with a code from the game, teachers set
// assignments (question numbers of the question table) and read their
// classes' progress on the teacher's page.
//
// For the game, with the player's bearer token:
//   GET    /v1/classes                        -> {classes: [{id, name, assignments}]}
//   POST   /v1/classes/join        {code}     -> {id, name, assignments}
//   DELETE /v1/classes/<id>/membership        (the player leaves)
//
// For the teacher's page, with its session cookie (and on every change the
// CSRF token of that session in X-CSRF-Token) or a teacher's bearer token:
//   POST   /teach/api/session      {email, password} -> {email, csrf} and the cookie
//   GET    /teach/api/session                    -> {email, csrf}
//   DELETE /teach/api/session                    (signs out)
//   GET    /teach/api/classes                    -> {classes: [{id, name, code, students}]}
//   POST   /teach/api/classes      {name}        -> the class
//   GET    /teach/api/classes/<id>               -> the class's table and summary
//   GET    /teach/api/classes/<id>/csv           -> the table as CSV
//   POST   /teach/api/classes/<id>/code          -> the class with a new code
//   GET    /teach/api/classes/<id>/students/<u>  -> one pupil's row
//   DELETE /teach/api/classes/<id>/students/<u>  (the pupil leaves the class)
//   POST   /teach/api/classes/<id>/assignments   {title, due, questions} -> the assignment
//   PUT    /teach/api/classes/<id>/assignments/<a> {title, due, questions}
//   DELETE /teach/api/classes/<id>/assignments/<a>
// and the page itself at /teach.
#include "server/Store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
} // namespace httplib

namespace server {

struct RateLimit;

// What the classroom's routes take from the server they are part of.
struct ClassroomContext {
    std::shared_ptr<Store> store;
    // The user of the request's bearer token; throws HttpRefusal.
    std::function<std::string(const httplib::Request&)> bearer;
    // Counts an attempt under a key; throws HttpRefusal past the limit.
    std::function<void(const std::string&, const RateLimit&)> limit;
    std::function<std::string(const std::string&)> tokenHash;
    std::function<std::string()> randomToken;
    std::function<std::string()> randomId;
    std::function<int64_t()> now;
    std::function<void(const std::string&)> log;
    const RateLimit* signInPerClient = nullptr;
    const RateLimit* signInPerAddress = nullptr;
    const RateLimit* joinPerPlayer = nullptr;
    const RateLimit* joinPerClient = nullptr;
    int64_t sessionSeconds = 3600;
    bool https = false; // cookies are then Secure
};

// Join codes: 7 characters of an alphabet without look-alikes (no 0/O,
// 1/I/L, 2/Z, 5/S, 8/B, 6/G). A code typed in any case, with spaces or dashes, is
// normalised first; empty when it cannot be a code.
extern const char* const kJoinCodeAlphabet;
std::string NormaliseJoinCode(const std::string& typed);

// Seconds since 1970 as UTC in ISO 8601 ("2027-01-02T15:04:05Z"); empty for
// none (0 or less). The access log and the class table both write it.
std::string Utc8601(int64_t seconds);

class Classroom {
public:
    explicit Classroom(ClassroomContext context);
    ~Classroom();
    void Routes(httplib::Server& http);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server

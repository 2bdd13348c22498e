/*
 * Answers the class requests of pupils in the game and of teachers on the teaching page. Routes
 * binds paths to Impl's handlers; Answer runs a handler and turns its result, or the refusal it
 * throws, into JSON with a fixed set of headers. A class handler first settles who is asking, by
 * bearer token for a pupil or TeacherOf for a teacher, and teacher routes that name a class then
 * go through OwnClass before they read or change it. Records live in ctx.store and the handlers
 * keep nothing between requests, so pupils' progress is worked out afresh from their stored
 * documents for each table, row or CSV.
 */
#include "server/Classroom.h"

#include "server/Refusal.h"
#include "server/Schema.h"
#include "server/Server.h"
#include "server/TeachPage.h"
#include "services/LocalAuth.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

namespace server {

using Json = nlohmann::json;
using services::ErrorCode;

const char* const kJoinCodeAlphabet = "ACDEFHJKMNPQRTUVWXY3479";

namespace {

// Must stay within the 6 to 8 characters NormaliseJoinCode accepts, or new codes could not be used
// to join.
constexpr size_t kCodeLength = 7;
constexpr const char* kCookie = "molarion_teach";
constexpr const char* kTeacher = "teacher";
constexpr size_t kMaxQuestions = 50;
// Also keeps the cast to int32_t in QuestionNumbers free of loss.
constexpr int32_t kMaxQuestionNumber = 100000;

// Leaves by a throw that Answer turns into the status and error body. Being noreturn, it can end
// functions such as CreateClass and Member that have no value to give.
[[noreturn]] void Refuse(int status, ErrorCode code, std::string message) {
    throw HttpRefusal{status, code, std::move(message)};
}

// The false turns off the parser's exceptions, so malformed input comes back as a discarded value
// and gets a 400 instead of ending as a general failure in Answer.
Json Object(const std::string& body) {
    Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        Refuse(400, ErrorCode::InvalidRequest, "The body is not a JSON object");
    return json;
}

// The limit is in bytes and applies after trimming, so a letter that takes two bytes in UTF-8
// counts twice. A text of only spaces and tabs becomes empty and is refused.
std::string Text(const Json& json, const char* name, size_t maxBytes) {
    auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        Refuse(400, ErrorCode::InvalidRequest, std::string("\"") + name + "\" must be a text");
    std::string text = it->get<std::string>();
    // Trimmed; control characters would end up in CSV cells and table rows.
    auto first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.empty() || text.size() > maxBytes)
        Refuse(400, ErrorCode::InvalidRequest,
               std::string("\"") + name + "\" must have 1 to " + std::to_string(maxBytes) + " characters");
    // The bytes must be unsigned: where char is signed, the bytes of a UTF-8 letter would be
    // negative and pass for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            Refuse(400, ErrorCode::InvalidRequest, std::string("\"") + name + "\" has a control character");
    return text;
}

// 2024 and 2400 are leap years, 2100 is not.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD of a real day.
std::string DueDate(const Json& json) {
    std::string due = Text(json, "due", 10);
    int y = 0, m = 0, d = 0;
    bool shaped = due.size() == 10 && due[4] == '-' && due[7] == '-' &&
                  std::all_of(due.begin(), due.end(),
                              [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; }) &&
                  std::sscanf(due.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before days[m - 1] is read, so the index stays within the table.
    // February gets its extra day here: 2024-02-29 passes and 2023-02-29 is refused.
    if (!shaped || y < 2000 || y > 2999 || m < 1 || m > 12 || d < 1 ||
        d > days[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0))
        Refuse(400, ErrorCode::InvalidRequest, "\"due\" must be a date as YYYY-MM-DD");
    return due;
}

// Keeps the order sent, which later sets the order of the table's columns. The list may not be
// empty, since an assignment without questions would count as done for every pupil.
std::vector<int32_t> QuestionNumbers(const Json& json) {
    auto it = json.find("questions");
    if (it == json.end() || !it->is_array() || it->empty() || it->size() > kMaxQuestions)
        Refuse(400, ErrorCode::InvalidRequest,
               "\"questions\" must be a list of 1 to " + std::to_string(kMaxQuestions) + " question numbers");
    std::vector<int32_t> numbers;
    for (const auto& item : *it) {
        // Compared as 64 bits before narrowing, so 4294967297 is refused and not taken for 1. A
        // number written as 2.0 is no integer to the parser and is refused too.
        if (!item.is_number_integer() || item.get<int64_t>() < 1 || item.get<int64_t>() > kMaxQuestionNumber)
            Refuse(400, ErrorCode::InvalidRequest, "A question number must be a whole number from 1");
        auto n = static_cast<int32_t>(item.get<int64_t>());
        if (std::find(numbers.begin(), numbers.end(), n) != numbers.end())
            Refuse(400, ErrorCode::InvalidRequest, "A question is listed twice");
        numbers.push_back(n);
    }
    return numbers;
}

std::string NewJoinCode() {
    const size_t n = std::strlen(kJoinCodeAlphabet);
    std::string code;
    for (size_t i = 0; i < kCodeLength; ++i) code += kJoinCodeAlphabet[randombytes_uniform(static_cast<uint32_t>(n))];
    return code;
}

// The value of one cookie of the request, or empty.
std::string CookieValue(const httplib::Request& req, const std::string& name) {
    // A request may carry more than one Cookie header, so they are searched in turn and the first
    // match wins.
    for (auto [it, end] = req.headers.equal_range("Cookie"); it != end; ++it) {
        const std::string& header = it->second;
        size_t pos = 0;
        while (pos < header.size()) {
            size_t next = header.find(';', pos);
            if (next == std::string::npos) next = header.size();
            std::string part = header.substr(pos, next - pos);
            // Moves on before the continue below; otherwise an empty part, as in "a=1;;b=2", would
            // be read again without end.
            pos = next + 1;
            auto start = part.find_first_not_of(' ');
            if (start == std::string::npos) continue;
            part = part.substr(start);
            // The character after the name must be the equals sign, so a cookie whose name merely
            // begins with this one does not match. From "a=1; b=2", asking for b gives "2".
            if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=')
                return part.substr(name.size() + 1);
        }
    }
    return "";
}

// Shared by the pupils' and the teachers' answers, so a field added here is seen by both.
Json AssignmentJson(const AssignmentRecord& a) {
    return Json{{"id", a.assignmentId}, {"title", a.title}, {"due", a.due}, {"questions", a.questions}};
}

// Starts as an array so that no assignments come out as [] and not as null.
Json AssignmentsJson(const std::vector<AssignmentRecord>& list) {
    Json out = Json::array();
    for (const auto& a : list) out.push_back(AssignmentJson(a));
    return out;
}

// A pupil's progress as the table shows it.
struct Progress {
    std::set<int32_t> passed;
    int64_t hints = 0;
};

// Doesn't refuse a bad document: an empty or unreadable one counts as no progress, so one pupil's
// data can't make the whole table fail. Entries of "Passed" that are not integers are skipped.
Progress ReadProgress(const std::string& document) {
    Progress p;
    if (document.empty()) return p;
    Json fields = Json::parse(document, nullptr, false);
    if (!fields.is_object()) return p;
    if (auto it = fields.find("Passed"); it != fields.end() && it->is_array())
        for (const auto& n : *it)
            if (n.is_number_integer()) p.passed.insert(static_cast<int32_t>(n.get<int64_t>()));
    // The count may be stored as a number or as text: 12 and "12" both give 12, and text that does
    // not begin with a number gives 0.
    if (auto it = fields.find("Hints"); it != fields.end()) {
        if (it->is_number_integer())
            p.hints = it->get<int64_t>();
        else if (it->is_string())
            p.hints = std::atoll(it->get<std::string>().c_str());
    }
    return p;
}

// A spreadsheet cell: quoted when it must be, and never read as a formula.
std::string CsvCell(std::string text) {
    // The apostrophe goes in before the test for quoting, so a cell can get both: =A1,B1 becomes
    // "'=A1,B1". A quote inside a quoted cell is doubled.
    if (!text.empty() && std::strchr("=+-@\t\r", text[0])) text.insert(text.begin(), '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

// Zero or less stands for no time and gives an empty text, which leaves the cell blank in the CSV.
// 86400 gives 1970-01-02T00:00:00Z.
std::string Utc8601(int64_t seconds) {
    if (seconds <= 0) return "";
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The form with a caller's buffer is used because handlers can run on several server threads,
    // and gmtime shares one result among them.
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}

// Accepts a code however it was spaced or cased: "acd-efh 3" gives "ACDEFH3". A character outside
// the alphabet or a wrong length gives an empty text, which Join treats as an unknown code.
std::string NormaliseJoinCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // strchr also finds the terminating zero of the alphabet, so a zero character needs its
        // own test.
        if (!std::strchr(kJoinCodeAlphabet, c) || c == '\0') return "";
        code += c;
    }
    return code.size() >= 6 && code.size() <= 8 ? code : "";
}

// Holds the handlers and the context they share. The routes keep a pointer to this object, so the
// Classroom must outlive the server's use of them. The store and the four limits in ctx are
// dereferenced without a test and must be set.
struct Classroom::Impl {
    ClassroomContext ctx;

    // --- who is asking ------------------------------------------------------

    // The CSRF token of a page session: bound to its cookie, which the
    // page's script cannot read, and known to it only from our answers.
    std::string Csrf(const std::string& sessionToken) { return ctx.tokenHash("csrf:" + sessionToken); }

    // The session token is kept beside the user so that Me can derive the CSRF token and SignOut
    // can delete the session.
    struct Teacher {
        std::string userId;
        std::string sessionToken; // empty for a bearer
    };

    // A teacher signed in to the page (or holding a bearer token). Changes
    // made with the cookie need the session's CSRF token; a request another
    // site's page made is refused outright.
    Teacher TeacherOf(const httplib::Request& req, bool change) {
        Teacher t;
        // A browser does not add a bearer token to another site's request by itself, as it may a
        // cookie, so this branch needs neither the SameSite nor the CSRF check.
        if (req.has_header("Authorization")) {
            t.userId = ctx.bearer(req);
        } else {
            SameSite(req);
            t.sessionToken = CookieValue(req, kCookie);
            if (t.sessionToken.empty()) Refuse(401, ErrorCode::NotSignedIn, "Sign in first");
            // The store knows sessions by the hash of their token, so the cookie's value is hashed
            // before the lookup.
            auto session = ctx.store->SessionByAccess(ctx.tokenHash(t.sessionToken));
            if (!session) Refuse(401, ErrorCode::NotSignedIn, "Sign in first");
            // A session has already ended in the very second it expires.
            if (session->accessExpires <= ctx.now()) Refuse(401, ErrorCode::SessionExpired, "The sign-in has ended");
            if (change) {
                std::string sent = req.get_header_value("X-CSRF-Token");
                std::string wanted = Csrf(t.sessionToken);
                // Lengths are compared first because sodium_memcmp reads the same number of bytes
                // from both sides. It takes the same time wherever the bytes differ, so timing
                // does not tell how much of a guess was right.
                if (sent.size() != wanted.size() || sodium_memcmp(sent.data(), wanted.data(), wanted.size()) != 0)
                    Refuse(403, ErrorCode::PermissionDenied, "The request's CSRF token is missing or wrong");
            }
            t.userId = session->userId;
        }
        // Asked on every request, for cookie and bearer alike, and not only at sign-in, so a live
        // session alone is not enough once the role is gone.
        if (!ctx.store->HasRole(t.userId, kTeacher))
            Refuse(403, ErrorCode::PermissionDenied, "This account is not a teacher's");
        return t;
    }

    // The class of the path, when it is the teacher's own.
    ClassRecord OwnClass(const httplib::Request& req, const Teacher& teacher) {
        // The first group of the route's pattern must be the class id; handlers that take a pupil
        // or an assignment read the second.
        auto found = ctx.store->ClassById(req.matches[1]);
        if (!found) Refuse(404, ErrorCode::InvalidRequest, "There is no such class");
        if (found->teacherId != teacher.userId)
            Refuse(403, ErrorCode::PermissionDenied, "This class is another teacher's");
        return *found;
    }

    // --- the game's routes ----------------------------------------------------

    Json PlayerClass(const ClassRecord& c) {
        // Unlike ClassJson, this leaves out the join code and the number of pupils.
        return Json{
            {"id", c.classId}, {"name", c.name}, {"assignments", AssignmentsJson(ctx.store->Assignments(c.classId))}};
    }

    Json MyClasses(const httplib::Request& req) {
        std::string user = ctx.bearer(req);
        Json classes = Json::array();
        for (const auto& c : ctx.store->ClassesOfStudent(user)) classes.push_back(PlayerClass(c));
        return Json{{"classes", classes}};
    }

    // Every try counts, right or wrong, so guessing codes stops after a few.
    Json Join(const httplib::Request& req) {
        std::string user = ctx.bearer(req);
        Json body = Object(req.body);
        // The limits are counted before the code is looked up, once per player and once per client
        // address, so changing accounts at one address still runs into the second.
        ctx.limit("join:player:" + user, *ctx.joinPerPlayer);
        ctx.limit("join:client:" + req.remote_addr, *ctx.joinPerClient);
        std::string code = NormaliseJoinCode(Text(body, "code", 32));
        // A code that can't be valid skips the store and gets the same 404 as an unknown one.
        auto found = code.empty() ? std::nullopt : ctx.store->ClassByCode(code);
        if (!found) Refuse(404, ErrorCode::InvalidRequest, "No class has this code");
        if (found->teacherId == user) Refuse(409, ErrorCode::InvalidRequest, "This is your own class");
        ctx.store->AddMember(found->classId, user, ctx.now());
        return PlayerClass(*found);
    }

    Json Leave(const httplib::Request& req) {
        std::string user = ctx.bearer(req);
        // The pupil's id comes from the bearer token and not from the path, so players can remove
        // only themselves.
        if (!ctx.store->RemoveMember(req.matches[1], user))
            Refuse(404, ErrorCode::InvalidRequest, "You are not in this class");
        return Json::object();
    }

    // --- the page's session -------------------------------------------------

    // Another site's page may not sign the teacher in either (to an account of its choosing).
    static void SameSite(const httplib::Request& req) {
        // Browsers set this header themselves and a page's script can't change it. Just the value
        // "cross-site" is refused; a request without the header goes on.
        if (req.get_header_value("Sec-Fetch-Site") == "cross-site")
            Refuse(403, ErrorCode::PermissionDenied, "A request from another site is refused");
    }

    Json SignIn(const httplib::Request& req, httplib::Response& res) {
        SameSite(req);
        Json body = Object(req.body);
        // Counted before the address is read, so tries with a malformed address use up the
        // client's allowance too.
        ctx.limit("signin:client:" + req.remote_addr, *ctx.signInPerClient);
        std::string email;
        try {
            email = services::NormaliseEmail(Text(body, "email", 320));
        } catch (const services::ServiceError& e) {
            Refuse(400, e.Code(), e.what());
        }
        // Counted on the normalised address, so different spellings of it that normalise alike
        // share one allowance, whichever client they come from.
        ctx.limit("signin:address:" + email, *ctx.signInPerAddress);
        std::string password = Text(body, "password", 4096);
        auto account = ctx.store->AccountByEmail(email);
        // An account without a password hash fails here like a wrong password; the order of the
        // tests keeps the verify call from running without a hash.
        bool ok = account && !account->passwordHash.empty() &&
                  crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(), password.size()) == 0;
        // Wiped before the refusals below can leave the function.
        sodium_memzero(password.data(), password.size());
        // One answer for an unknown address and a wrong password.
        if (!ok) Refuse(401, ErrorCode::InvalidCredential, "The address or the password is wrong");
        // Checked after the password, so only someone who knows it learns that the account is not
        // a teacher's.
        if (!ctx.store->HasRole(account->userId, kTeacher))
            Refuse(403, ErrorCode::PermissionDenied, "This account is not a teacher's");
        std::string token = ctx.randomToken();
        int64_t now = ctx.now();
        // The token itself goes only into the cookie; the store gets its hash. The second hash is
        // of a random token given to nobody, so no one can present it. Both times equal the
        // cookie's Max-Age, so cookie and session end together.
        ctx.store->InsertSession(ctx.tokenHash(token), ctx.tokenHash(ctx.randomToken()),
                                 Session{account->userId, now + ctx.sessionSeconds, now + ctx.sessionSeconds});
        // The path limits the cookie to the teaching page and its routes. Secure is added only
        // under https, since browsers don't keep such a cookie from a plain http answer. Name and
        // path must match those in SignOut.
        res.set_header("Set-Cookie", std::string(kCookie) + "=" + token +
                                         "; Path=/teach; Max-Age=" + std::to_string(ctx.sessionSeconds) +
                                         "; HttpOnly; SameSite=Strict" + (ctx.https ? "; Secure" : ""));
        return Json{{"email", account->email}, {"csrf", Csrf(token)}};
    }

    // Lets a reloaded page get its CSRF token back: it is derived again from the cookie, so it
    // need not be stored. A bearer gets none, as it needs none.
    Json Me(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, false);
        Json out{{"userId", t.userId}};
        if (!t.sessionToken.empty()) out["csrf"] = Csrf(t.sessionToken);
        return out;
    }

    Json SignOut(const httplib::Request& req, httplib::Response& res) {
        Teacher t = TeacherOf(req, true);
        if (!t.sessionToken.empty()) ctx.store->DeleteSession(ctx.tokenHash(t.sessionToken));
        // A cookie is replaced only by one of the same name and path; Max-Age=0 then makes the
        // browser drop it. A bearer's own token is not ended here.
        res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/teach; Max-Age=0; HttpOnly; SameSite=Strict" +
                                         (ctx.https ? "; Secure" : ""));
        return Json::object();
    }

    // --- classes ----------------------------------------------------------

    static Json ClassJson(const ClassRecord& c) {
        // Contains the join code, so it belongs only in answers to the class's teacher.
        return Json{{"id", c.classId}, {"name", c.name}, {"code", c.code}, {"students", c.students}};
    }

    Json Classes(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, false);
        Json classes = Json::array();
        for (const auto& c : ctx.store->ClassesOfTeacher(t.userId)) classes.push_back(ClassJson(c));
        return Json{{"classes", classes}};
    }

    Json CreateClass(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        Json body = Object(req.body);
        // The name is checked while the record is built, so a bad one is refused before the store
        // is touched. The code stays empty until the loop fills it.
        ClassRecord c{ctx.randomId(), t.userId, Text(body, "name", 80), "", ctx.now(), 0};
        // A new code until it is no other class's.
        for (int tries = 0; tries < 20; ++tries) {
            c.code = NewJoinCode();
            if (ctx.store->InsertClass(c)) return ClassJson(c);
        }
        Refuse(503, ErrorCode::ServerError, "No free join code was found");
    }

    Json RenewCode(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        ClassRecord c = OwnClass(req, t);
        for (int tries = 0; tries < 20; ++tries) {
            std::string code = NewJoinCode();
            // The code in the answer changes only once the store has taken the new one.
            if (ctx.store->SetClassCode(c.classId, code)) {
                c.code = code;
                return ClassJson(c);
            }
        }
        Refuse(503, ErrorCode::ServerError, "No free join code was found");
    }

    // The table's columns: every question of the class's assignments, in
    // the order they were set.
    static std::vector<int32_t> Columns(const std::vector<AssignmentRecord>& assignments) {
        // A question set twice keeps its first place: assignments with 3, 1 and then 1, 5 give the
        // columns 3, 1, 5.
        std::vector<int32_t> columns;
        for (const auto& a : assignments)
            for (int32_t q : a.questions)
                if (std::find(columns.begin(), columns.end(), q) == columns.end()) columns.push_back(q);
        return columns;
    }

    static Json StudentRow(const MemberRecord& m, const std::vector<int32_t>& columns,
                           const std::vector<AssignmentRecord>& assignments) {
        // Only questions of the class's assignments are listed as passed, in column order, while
        // the hints are the pupil's whole count.
        Progress p = ReadProgress(m.document);
        Json passed = Json::array(), done = Json::array();
        for (int32_t q : columns)
            if (p.passed.count(q)) passed.push_back(q);
        for (const auto& a : assignments)
            if (std::all_of(a.questions.begin(), a.questions.end(), [&](int32_t q) { return p.passed.count(q) > 0; }))
                done.push_back(a.assignmentId);
        return Json{{"userId", m.userId}, {"email", m.email}, {"hints", p.hints}, {"lastActive", Utc8601(m.lastActive)},
                    {"passed", passed},   {"done", done}};
    }

    Json Table(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, false);
        ClassRecord c = OwnClass(req, t);
        auto assignments = ctx.store->Assignments(c.classId);
        auto members = ctx.store->Members(c.classId);
        // Takes the count from the list just read, so that it agrees with the rows and with the
        // comparison for the missed questions below.
        c.students = static_cast<int64_t>(members.size());
        std::vector<int32_t> columns = Columns(assignments);
        std::map<int32_t, int64_t> passedBy;
        Json students = Json::array();
        for (const auto& m : members) {
            Json row = StudentRow(m, columns, assignments);
            for (const auto& q : row["passed"]) ++passedBy[q.get<int32_t>()];
            students.push_back(std::move(row));
        }
        Json questions = Json::array();
        // Indexing the map adds a zero for a question nobody passed, so it is still listed.
        for (int32_t q : columns) questions.push_back(Json{{"number", q}, {"passed", passedBy[q]}});
        // Most often missed first: the fewest passes, then table order.
        std::vector<int32_t> missed;
        // Questions everyone passed are left out, and an empty class misses none, as 0 < 0 is
        // false. With 4 pupils and passes 7:4, 3:1, 9:1, 2:0 in column order, 3, 9, 2 remain and
        // sort to 2, 3, 9; the stable sort keeps 3 before 9.
        for (int32_t q : columns)
            if (passedBy[q] < c.students) missed.push_back(q);
        std::stable_sort(missed.begin(), missed.end(), [&](int32_t a, int32_t b) { return passedBy[a] < passedBy[b]; });
        if (missed.size() > 5) missed.resize(5);
        return Json{{"class", ClassJson(c)},
                    {"assignments", AssignmentsJson(assignments)},
                    {"questions", columns},
                    {"students", students},
                    {"summary", Json{{"questions", questions}, {"mostMissed", missed}}}};
    }

    // Fills the response itself because it is not JSON. It does so only after all reading is done,
    // so a failure on the way leaves no half-written file.
    void Csv(const httplib::Request& req, httplib::Response& res) {
        Teacher t = TeacherOf(req, false);
        ClassRecord c = OwnClass(req, t);
        auto assignments = ctx.store->Assignments(c.classId);
        std::vector<int32_t> columns = Columns(assignments);
        std::string csv = "student,hints,last_active";
        for (int32_t q : columns) csv += ",question_" + std::to_string(q);
        for (const auto& a : assignments) csv += "," + CsvCell(a.title);
        csv += "\r\n";
        for (const auto& m : ctx.store->Members(c.classId)) {
            Progress p = ReadProgress(m.document);
            csv += CsvCell(m.email.empty() ? m.userId : m.email) + "," + std::to_string(p.hints) + "," +
                   Utc8601(m.lastActive);
            // A cell not passed still gets its comma, so rows stay in line with the header. For
            // columns 3 and 5 and one assignment of both, a pupil who passed only 3 gets
            // ",passed,,".
            for (int32_t q : columns) csv += p.passed.count(q) ? ",passed" : ",";
            for (const auto& a : assignments)
                csv += std::all_of(a.questions.begin(), a.questions.end(),
                                   [&](int32_t q) { return p.passed.count(q) > 0; })
                           ? ",done"
                           : ",";
            csv += "\r\n";
        }
        res.status = 200;
        res.set_header("Content-Disposition", "attachment; filename=\"class.csv\"");
        res.set_content(csv, "text/csv; charset=utf-8");
    }

    // Searches the class's own members, so a pupil of another class is answered with 404 like an
    // unknown id.
    MemberRecord Member(const ClassRecord& c, const std::string& userId) {
        for (auto& m : ctx.store->Members(c.classId))
            if (m.userId == userId) return m;
        Refuse(404, ErrorCode::InvalidRequest, "This pupil is not in the class");
    }

    Json Student(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, false);
        ClassRecord c = OwnClass(req, t);
        MemberRecord m = Member(c, req.matches[2]);
        auto assignments = ctx.store->Assignments(c.classId);
        return StudentRow(m, Columns(assignments), assignments);
    }

    Json RemoveStudent(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        ClassRecord c = OwnClass(req, t);
        // The class id comes from OwnClass, so a teacher can take pupils out of their own classes
        // only.
        if (!ctx.store->RemoveMember(c.classId, req.matches[2]))
            Refuse(404, ErrorCode::InvalidRequest, "This pupil is not in the class");
        return Json::object();
    }

    // --- assignments ------------------------------------------------------

    AssignmentRecord ReadAssignment(const httplib::Request& req, const ClassRecord& c, std::string id) {
        // Braced values are evaluated from left to right, so of several bad fields the title is
        // reported first, then the date, then the questions.
        Json body = Object(req.body);
        return AssignmentRecord{std::move(id),         c.classId, Text(body, "title", 120), DueDate(body),
                                QuestionNumbers(body), ctx.now()};
    }

    Json CreateAssignment(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        ClassRecord c = OwnClass(req, t);
        AssignmentRecord a = ReadAssignment(req, c, ctx.randomId());
        // The body is checked first, so a bad one gets its 400 even when the class is full. With
        // 99 stored one more is taken; with 100 it is refused.
        if (ctx.store->Assignments(c.classId).size() >= 100)
            Refuse(409, ErrorCode::InvalidRequest, "A class holds 100 assignments at most");
        if (!ctx.store->PutAssignment(a)) Refuse(409, ErrorCode::InvalidRequest, "The assignment was not stored");
        return AssignmentJson(a);
    }

    Json EditAssignment(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        ClassRecord c = OwnClass(req, t);
        const std::string id = req.matches[2];
        // Looked up among this class's assignments, so the id of another class's assignment gives
        // 404 and can't be overwritten through this path.
        auto existing = ctx.store->Assignments(c.classId);
        auto it = std::find_if(existing.begin(), existing.end(),
                               [&](const AssignmentRecord& a) { return a.assignmentId == id; });
        if (it == existing.end()) Refuse(404, ErrorCode::InvalidRequest, "There is no such assignment");
        AssignmentRecord a = ReadAssignment(req, c, id);
        // ReadAssignment has put the present time here; an edit keeps the time of creation.
        a.created = it->created;
        if (!ctx.store->PutAssignment(a)) Refuse(404, ErrorCode::InvalidRequest, "There is no such assignment");
        return AssignmentJson(a);
    }

    Json DeleteAssignment(const httplib::Request& req, httplib::Response&) {
        Teacher t = TeacherOf(req, true);
        ClassRecord c = OwnClass(req, t);
        if (!ctx.store->DeleteAssignment(c.classId, req.matches[2]))
            Refuse(404, ErrorCode::InvalidRequest, "There is no such assignment");
        return Json::object();
    }

    // --- answers ------------------------------------------------------------

    // Every answer of the page and its routes: no caching, no framing, no
    // sniffing, no referrer, and script only from this server.
    static void Harden(httplib::Response& res) {
        // Static, so that Routes can hand it to ServeTeachPage and the page carries the same
        // headers as the answers.
        res.set_header("Content-Security-Policy", kTeachContentSecurityPolicy);
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
    }

    // Refusals carry their own status and message to the client. For store errors and other
    // exceptions the client gets a general message and the details go to the log. The headers are
    // set after the catches, so errors carry them too.
    template <class F> void Answer(httplib::Response& res, F&& produce) {
        Json out;
        try {
            out = produce();
            res.status = 200;
        } catch (const HttpRefusal& r) {
            res.status = r.status;
            out = Json{{"error", services::ErrorName(r.code)}, {"message", r.message}};
        } catch (const StoreError& e) {
            res.status = 503;
            out = Json{{"error", "ServerError"}, {"message", "The store cannot be reached"}};
            ctx.log(std::string("store error: ") + e.what());
        } catch (const std::exception& e) {
            res.status = 500;
            out = Json{{"error", "ServerError"}, {"message", "The request failed"}};
            ctx.log(std::string("request failed: ") + e.what());
        }
        Harden(res);
        res.set_content(out.dump(), "application/json");
    }

    using PlayerHandler = Json (Impl::*)(const httplib::Request&);
    using PageHandler = Json (Impl::*)(const httplib::Request&, httplib::Response&);

    // The type of the handler picks the overload: handlers that may set headers, such as the
    // session cookie, also take the response. Both run inside Answer, so what they throw is turned
    // into an answer.
    httplib::Server::Handler Wrap(PlayerHandler handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            Answer(res, [&] { return (this->*handler)(req); });
        };
    }
    httplib::Server::Handler Wrap(PageHandler handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            Answer(res, [&] { return (this->*handler)(req, res); });
        };
    }
};

Classroom::Classroom(ClassroomContext context) : impl_(std::make_unique<Impl>()) { impl_->ctx = std::move(context); }
// Defined here, where Impl is complete, because the unique_ptr must be able to delete it.
Classroom::~Classroom() = default;

void Classroom::Routes(httplib::Server& s) {
    Impl& i = *impl_;
    s.Get("/v1/classes", i.Wrap(&Impl::MyClasses));
    s.Post("/v1/classes/join", i.Wrap(&Impl::Join));
    s.Delete(R"(/v1/classes/([^/]+)/membership)", i.Wrap(&Impl::Leave));

    s.Post("/teach/api/session", i.Wrap(&Impl::SignIn));
    s.Get("/teach/api/session", i.Wrap(&Impl::Me));
    s.Delete("/teach/api/session", i.Wrap(&Impl::SignOut));
    s.Get("/teach/api/classes", i.Wrap(&Impl::Classes));
    s.Post("/teach/api/classes", i.Wrap(&Impl::CreateClass));
    s.Get(R"(/teach/api/classes/([^/]+))", i.Wrap(&Impl::Table));
    // Not wrapped, since Wrap would send JSON; the headers Answer would add are therefore set by
    // hand.
    s.Get(R"(/teach/api/classes/([^/]+)/csv)", [&i](const httplib::Request& req, httplib::Response& res) {
        try {
            i.Csv(req, res);
            Impl::Harden(res);
        } catch (...) {
            // The bare throw raises the caught exception again inside Answer, which then sorts it
            // like any other handler's. This works only because Answer is called while the catch
            // is still active.
            i.Answer(res, []() -> Json { throw; });
        }
    });
    s.Post(R"(/teach/api/classes/([^/]+)/code)", i.Wrap(&Impl::RenewCode));
    s.Get(R"(/teach/api/classes/([^/]+)/students/([^/]+))", i.Wrap(&Impl::Student));
    s.Delete(R"(/teach/api/classes/([^/]+)/students/([^/]+))", i.Wrap(&Impl::RemoveStudent));
    s.Post(R"(/teach/api/classes/([^/]+)/assignments)", i.Wrap(&Impl::CreateAssignment));
    s.Put(R"(/teach/api/classes/([^/]+)/assignments/([^/]+))", i.Wrap(&Impl::EditAssignment));
    s.Delete(R"(/teach/api/classes/([^/]+)/assignments/([^/]+))", i.Wrap(&Impl::DeleteAssignment));

    ServeTeachPage(s, &Impl::Harden);
}

} // namespace server

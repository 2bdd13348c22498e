// Classes over HTTP on each store: teachers' classes and assignments, pupils
// joining with codes, the class table, and every request that must be refused.
#include "ClassFixture.h"

#include "server/Classroom.h"
#include "server/Schema.h"

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace server_test {
namespace {

TEST_P(ClassTest, PupilsJoinTheClassAndTheTableShowsTheirProgress) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    Player ann = Register(http, "ann@school.example"), bob = Register(http, "bob@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    EXPECT_FALSE(page.csrf.empty());

    Json made = MakeClass(page, "Chemistry 8A");
    const std::string id = made["id"], code = made["code"];
    ASSERT_EQ(code.size(), 7u);
    for (char c : code) EXPECT_NE(std::strchr(server::kJoinCodeAlphabet, c), nullptr) << code;
    Json assignment = SetAssignment(page, id, "Acids", "2027-01-08", {3, 1, 7});

    // Typed in small letters with a dash, as a pupil may.
    std::string typed = code.substr(0, 3) + "-" + code.substr(3);
    std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
    Reply joined = Join(http, ann, typed);
    ASSERT_EQ(joined.status, 200) << joined.body.dump();
    EXPECT_EQ(joined.body["name"], "Chemistry 8A");
    ASSERT_EQ(Join(http, bob, code).status, 200);
    EXPECT_EQ(Join(http, bob, code).status, 200) << "joining twice keeps one place";

    Reply mine = http.Get("/v1/classes", ann.access);
    ASSERT_EQ(mine.status, 200);
    ASSERT_EQ(mine.body["classes"].size(), 1u);
    EXPECT_EQ(mine.body["classes"][0]["assignments"][0]["questions"], Json::array({3, 1, 7}));
    EXPECT_EQ(mine.body["classes"][0]["assignments"][0]["due"], "2027-01-08");
    EXPECT_EQ(mine.body["classes"][0].count("code"), 0u) << "a pupil is not given the code to hand on";

    Pass(http, ann, {1, 3, 7, 9}, 4);
    Pass(http, bob, {3});
    PageReply table = page.Get("/teach/api/classes/" + id);
    ASSERT_EQ(table.status, 200) << table.text;
    EXPECT_EQ(table.body["class"]["students"], 2);
    EXPECT_EQ(table.body["questions"], Json::array({3, 1, 7}));
    const Json& rows = table.body["students"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["email"], "ann@school.example");
    EXPECT_EQ(rows[0]["passed"], Json::array({3, 1, 7})) << "only the class's questions";
    EXPECT_EQ(rows[0]["hints"], 4);
    EXPECT_EQ(rows[0]["done"], Json::array({assignment["id"]}));
    EXPECT_FALSE(rows[0]["lastActive"].get<std::string>().empty());
    EXPECT_EQ(rows[1]["passed"], Json::array({3}));
    EXPECT_EQ(rows[1]["done"], Json::array());
    EXPECT_EQ(table.body["summary"]["questions"],
              (Json::array({Json{{"number", 3}, {"passed", 2}}, Json{{"number", 1}, {"passed", 1}},
                            Json{{"number", 7}, {"passed", 1}}})));
    EXPECT_EQ(table.body["summary"]["mostMissed"], Json::array({1, 7}));

    PageReply csv = page.Get("/teach/api/classes/" + id + "/csv");
    ASSERT_EQ(csv.status, 200);
    EXPECT_EQ(csv.Header("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(csv.text, "student,hints,last_active,question_3,question_1,question_7,Acids\r\n"
                        "ann@school.example,4," + rows[0]["lastActive"].get<std::string>() +
                            ",passed,passed,passed,done\r\n"
                            "bob@school.example,0," + rows[1]["lastActive"].get<std::string>() +
                            ",passed,,,\r\n");

    // An edit keeps the assignment's place; a new code locks the old one out.
    std::string aid = assignment["id"];
    PageReply edited = page.Change("PUT", "/teach/api/classes/" + id + "/assignments/" + aid,
                                   Json{{"title", "Acids, again"}, {"due", "2027-01-15"}, {"questions", {7, 9}}});
    ASSERT_EQ(edited.status, 200) << edited.text;
    EXPECT_EQ(page.Get("/teach/api/classes/" + id).body["questions"], Json::array({7, 9}));
    PageReply renewed = page.Change("POST", "/teach/api/classes/" + id + "/code");
    ASSERT_EQ(renewed.status, 200);
    EXPECT_NE(renewed.body["code"], code);
    Player cat = Register(http, "cat@school.example");
    EXPECT_EQ(Join(http, cat, code).status, 404);
    EXPECT_EQ(Join(http, cat, renewed.body["code"]).status, 200);

    // A pupil leaves; the teacher's list counts who is left.
    EXPECT_EQ(http.Delete("/v1/classes/" + id + "/membership", bob.access).status, 200);
    EXPECT_EQ(http.Delete("/v1/classes/" + id + "/membership", bob.access).status, 404);
    EXPECT_EQ(http.Get("/v1/classes", bob.access).body["classes"], Json::array());
    PageReply classes = page.Get("/teach/api/classes");
    ASSERT_EQ(classes.body["classes"].size(), 1u);
    EXPECT_EQ(classes.body["classes"][0]["students"], 2);
    EXPECT_EQ(page.Change("DELETE", "/teach/api/classes/" + id + "/assignments/" + aid).status, 200);
    EXPECT_EQ(page.Get("/teach/api/classes/" + id).body["assignments"], Json::array());
}

TEST_P(ClassTest, EveryRouteIsCheckedForTheRoleAndTheClass) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    Teacher(http, "other@school.example");
    Player ann = Register(http, "ann@school.example");
    PageClient page(port), other(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    ASSERT_EQ(other.SignIn("other@school.example").status, 200);
    Json made = MakeClass(page, "8A");
    const std::string id = made["id"];
    std::string aid = SetAssignment(page, id, "Acids", "2027-01-08", {1})["id"];
    ASSERT_EQ(Join(http, ann, made["code"]).status, 200);
    Pass(http, ann, {1});
    const std::string base = "/teach/api/classes/" + id;
    const Json assignment{{"title", "Mine now"}, {"due", "2027-02-01"}, {"questions", {2}}};

    const struct {
        std::string method, path;
    } teacherRoutes[] = {
        {"GET", base},
        {"GET", base + "/csv"},
        {"POST", base + "/code"},
        {"GET", base + "/students/" + ann.userId},
        {"DELETE", base + "/students/" + ann.userId},
        {"POST", base + "/assignments"},
        {"PUT", base + "/assignments/" + aid},
        {"DELETE", base + "/assignments/" + aid},
    };
    for (const auto& route : teacherRoutes) {
        SCOPED_TRACE(route.method + " " + route.path);
        // Another teacher's class.
        PageReply r = other.Call(route.method, route.path, assignment.dump());
        EXPECT_EQ(r.status, 403) << r.text;
        EXPECT_EQ(r.Error(), "PermissionDenied");
        // A pupil's bearer token on a teacher's route.
        Reply pupil = http.Raw(route.method, route.path, assignment.dump(), ann.access);
        EXPECT_EQ(pupil.status, 403) << pupil.body.dump();
        // Nobody signed in.
        EXPECT_EQ(http.Raw(route.method, route.path, assignment.dump()).status, 401);
    }
    EXPECT_EQ(http.Get("/teach/api/classes", ann.access).status, 403);
    EXPECT_EQ(http.Send("POST", "/teach/api/classes", Json{{"name", "Pupil's class"}}, ann.access).status, 403);
    EXPECT_EQ(other.Get("/teach/api/classes").body["classes"], Json::array()) << "another teacher's list is their own";
    // A pupil is refused the teacher's page sign-in, and no cookie is given.
    PageClient pupilPage(port);
    PageReply pupilSignIn = pupilPage.SignIn("ann@school.example");
    EXPECT_EQ(pupilSignIn.status, 403);
    EXPECT_EQ(pupilSignIn.Header("Set-Cookie"), "");

    // Nothing the refused requests asked for happened.
    PageReply table = page.Get(base);
    ASSERT_EQ(table.status, 200);
    EXPECT_EQ(table.body["class"]["code"], made["code"]);
    EXPECT_EQ(table.body["students"].size(), 1u);
    EXPECT_EQ(table.body["assignments"].size(), 1u);
    EXPECT_EQ(table.body["assignments"][0]["title"], "Acids");

    // A removed pupil's progress is no longer the teacher's to see, and the
    // pupil's own document stays theirs.
    EXPECT_EQ(page.Change("DELETE", base + "/students/" + ann.userId).status, 200);
    EXPECT_EQ(page.Get(base + "/students/" + ann.userId).status, 404);
    EXPECT_EQ(page.Get(base).body["students"], Json::array());
    EXPECT_EQ(page.Get(base + "/csv").text, "student,hints,last_active,question_1,Acids\r\n");
    EXPECT_EQ(http.Get("/v1/classes", ann.access).body["classes"], Json::array());
    Reply own = http.Get(DocumentPath(ann.userId), ann.access);
    ASSERT_EQ(own.status, 200);
    EXPECT_EQ(own.body["fields"]["Passed"], Json::array({1}));
}

TEST_P(ClassTest, ForgedCrossSiteRequestsAreRefused) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    PageClient page(port);
    PageReply signIn = page.SignIn("teacher@school.example");
    ASSERT_EQ(signIn.status, 200);
    // The session cookie: script cannot read it, other sites' pages never send it.
    std::string cookie = signIn.Header("Set-Cookie");
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; Path=/teach"), std::string::npos) << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "plain HTTP: " << cookie;
    Json made = MakeClass(page, "8A");
    const std::string id = made["id"];
    const std::string name = Json{{"name", "Forged"}}.dump();

    const struct {
        const char* what;
        std::map<std::string, std::string> headers;
    } forged[] = {
        {"no CSRF token", {{"X-CSRF-Token", ""}}},
        {"another session's token", {{"X-CSRF-Token", std::string(64, 'a')}}},
        {"a cross-site request with the right token", {{"Sec-Fetch-Site", "cross-site"}}},
    };
    for (const auto& f : forged) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(page.Call("POST", "/teach/api/classes", name, f.headers).status, 403);
        EXPECT_EQ(page.Call("POST", "/teach/api/classes/" + id + "/code", "", f.headers).status, 403);
        EXPECT_EQ(page.Call("DELETE", "/teach/api/session", "", f.headers).status, 403);
    }
    // Nor may another site's page sign the teacher in, to whichever account.
    PageReply signInFromAfar = page.Call("POST", "/teach/api/session",
                                         Json{{"email", "teacher@school.example"}, {"password", "secret1"}}.dump(),
                                         {{"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(signInFromAfar.status, 403);
    EXPECT_EQ(signInFromAfar.Header("Set-Cookie"), "");
    PageReply classes = page.Get("/teach/api/classes");
    ASSERT_EQ(classes.body["classes"].size(), 1u);
    EXPECT_EQ(classes.body["classes"][0]["code"], made["code"]);
    // The same page with its token changes things; signing out ends the cookie.
    EXPECT_EQ(page.Get("/teach/api/session").body["csrf"], page.csrf);
    EXPECT_EQ(page.Change("POST", "/teach/api/classes", Json{{"name", "9B"}}).status, 200);
    EXPECT_EQ(page.Change("DELETE", "/teach/api/session").status, 200);
    EXPECT_EQ(page.Get("/teach/api/classes").status, 401);
}

TEST_P(ClassTest, GuessingJoinCodesIsRefusedAfterAFewTries) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    const std::string code = MakeClass(page, "8A")["code"];
    Player guesser = Register(http, "guess@school.example"), ann = Register(http, "ann@school.example");
    for (const char* wrong : {"AAAAAAA", "CCCCCCC", "not a code", "DDDDDDD", "EEEEEEE"})
        EXPECT_EQ(Join(http, guesser, wrong).status, 404) << wrong;
    // Past the limit even the right code is refused, so guessing gains nothing.
    Reply refused = Join(http, guesser, code);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.Error(), "TooManyAttempts");
    EXPECT_EQ(http.Get("/v1/classes", guesser.access).body["classes"], Json::array());
    // Another pupil is not held back, and the window ends.
    EXPECT_EQ(Join(http, ann, code).status, 200);
    now += 900;
    EXPECT_EQ(Join(http, guesser, code).status, 200);
    // A teacher's page sign-in shares the game's sign-in limit.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(page.SignIn("teacher@school.example", "wrong-one").status, 401);
    EXPECT_EQ(page.SignIn("teacher@school.example").status, 429);
    // Guests have no account on the server, so only signed-in players join.
    EXPECT_EQ(http.Send("POST", "/v1/classes/join", Json{{"code", code}}).status, 401);
}

TEST_P(ClassTest, BadAssignmentsAndClassesAreRefused) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    const std::string id = MakeClass(page, "8A")["id"];
    const Json bad[] = {
        Json{{"title", ""}, {"due", "2027-01-08"}, {"questions", {1}}},
        Json{{"title", "A\nB"}, {"due", "2027-01-08"}, {"questions", {1}}},
        Json{{"title", "Acids"}, {"due", "2027-02-30"}, {"questions", {1}}},
        Json{{"title", "Acids"}, {"due", "Friday"}, {"questions", {1}}},
        Json{{"title", "Acids"}, {"due", "2027-01-08"}, {"questions", Json::array()}},
        Json{{"title", "Acids"}, {"due", "2027-01-08"}, {"questions", {0}}},
        Json{{"title", "Acids"}, {"due", "2027-01-08"}, {"questions", {1, 1}}},
        Json{{"title", "Acids"}, {"due", "2027-01-08"}, {"questions", {"1"}}},
        Json{{"title", "Acids"}, {"due", "2027-01-08"}, {"questions", std::vector<int>(51, 1)}},
    };
    for (const Json& body : bad)
        EXPECT_EQ(page.Change("POST", "/teach/api/classes/" + id + "/assignments", body).status, 400) << body.dump();
    EXPECT_EQ(page.Change("POST", "/teach/api/classes", Json{{"name", std::string(81, 'x')}}).status, 400);
    EXPECT_EQ(page.Change("POST", "/teach/api/classes", Json{{"name", "  "}}).status, 400);
    EXPECT_EQ(page.Get("/teach/api/classes/" + id).body["assignments"], Json::array());
    // Leap years are real days.
    SetAssignment(page, id, "Leap", "2028-02-29", {1});
}

TEST_P(ClassTest, TheAccessLogNamesNoPupilsAddressNorCode) {
    int port = StartServer();
    Http http(port);
    Teacher(http, "teacher@school.example");
    Player ann = Register(http, "ann.pupil@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    Json made = MakeClass(page, "8A");
    ASSERT_EQ(Join(http, ann, made["code"]).status, 200);
    page.Get("/teach/api/classes/" + made["id"].get<std::string>());
    page.Get("/teach/api/classes/" + made["id"].get<std::string>() + "/students/" + ann.userId);
    http.Get("/v1/classes?code=" + made["code"].get<std::string>(), ann.access);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    for (const auto& line : log) {
        EXPECT_EQ(line.find("ann.pupil"), std::string::npos) << line;
        EXPECT_EQ(line.find(made["code"].get<std::string>()), std::string::npos) << line;
        EXPECT_EQ(line.find(page.csrf), std::string::npos) << line;
    }
}

TEST_P(ClassTest, ThePageIsServedWithItsSecurityHeaders) {
    int port = StartServer();
    PageClient page(port);
    for (const char* path : {"/teach", "/teach/teach.js", "/teach/teach.css"}) {
        PageReply r = page.Get(path);
        ASSERT_EQ(r.status, 200) << path;
        EXPECT_FALSE(r.text.empty()) << path;
        std::string csp = r.Header("Content-Security-Policy");
        EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << csp;
        EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << csp;
        EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
        EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    }
    std::string html = page.Get("/teach").text;
    // No inline script: every <script> names its file.
    for (size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1))
        EXPECT_EQ(html.compare(at, 13, "<script src=\""), 0) << html.substr(at, 40);
    EXPECT_EQ(html.find(" on"), std::string::npos) << "no inline event handlers";
    EXPECT_EQ(html.find("http"), std::string::npos) << "nothing from elsewhere";
}

TEST_P(ClassTest, ErasingAccountsTakesTheirPlacesAndClasses) {
    int port = StartServer();
    Http http(port);
    Player teacher = Teacher(http, "teacher@school.example");
    Player ann = Register(http, "ann@school.example"), bob = Register(http, "bob@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    Json made = MakeClass(page, "8A");
    SetAssignment(page, made["id"], "Acids", "2027-01-08", {1});
    ASSERT_EQ(Join(http, ann, made["code"]).status, 200);
    ASSERT_EQ(Join(http, bob, made["code"]).status, 200);
    ASSERT_TRUE(store->DeleteAccount(ann.userId));
    EXPECT_EQ(store->Members(made["id"]).size(), 1u);
    ASSERT_TRUE(store->DeleteAccount(teacher.userId));
    EXPECT_FALSE(store->ClassById(made["id"]));
    EXPECT_TRUE(store->Assignments(made["id"]).empty());
    EXPECT_TRUE(store->ClassesOfStudent(bob.userId).empty());
    EXPECT_FALSE(store->HasRole(teacher.userId, "teacher"));
}

INSTANTIATE_TEST_SUITE_P(Stores, ClassTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The tables as the server before classes made them, with a player's document.
constexpr const char* kStoreBeforeClasses = R"(
CREATE TABLE accounts (user_id TEXT PRIMARY KEY, email TEXT UNIQUE, password_hash TEXT NOT NULL DEFAULT '',
  google_subject TEXT UNIQUE);
CREATE TABLE sessions (access_hash TEXT PRIMARY KEY, refresh_hash TEXT NOT NULL UNIQUE, user_id TEXT NOT NULL,
  access_expires BIGINT NOT NULL, refresh_expires BIGINT NOT NULL);
CREATE TABLE documents (collection TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL, revision BIGINT NOT NULL,
  PRIMARY KEY (collection, id));
CREATE TABLE attempts (key TEXT NOT NULL, win BIGINT NOT NULL, count BIGINT NOT NULL, PRIMARY KEY (key, win));
INSERT INTO accounts VALUES ('u1', 'ann@school.example', '', NULL);
INSERT INTO documents VALUES ('user', 'u1', '{"Passed":[1,2,5],"Hints":"3"}', 7);
)";

class UpgradeTest : public CloudTest {};

TEST_P(UpgradeTest, AStoreMadeBeforeClassesKeepsEveryDocument) {
    if (GetParam() == Backend::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "cloud.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kStoreBeforeClasses, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        connection = PgCluster::Shared().NewDatabase();
        pqxx::connection c(connection);
        pqxx::work w(c);
        w.exec(kStoreBeforeClasses);
        w.commit();
    }
    store = OpenStore();
    auto doc = store->ReadDocument("user", "u1");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->revision, 7);
    EXPECT_EQ(Json::parse(doc->body)["Passed"], Json::array({1, 2, 5}));
    // The new tables are there and the old player can be taught.
    ASSERT_TRUE(store->SetRole("u1", "teacher", false));
    ASSERT_TRUE(store->InsertClass(server::ClassRecord{"c1", "t1", "8A", "ACDEFHJ", 1, 0}));
    ASSERT_TRUE(store->AddMember("c1", "u1", 2));
    auto members = store->Members("c1");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].email, "ann@school.example");
    EXPECT_EQ(Json::parse(members[0].document)["Hints"], "3");
    // Opening it again (a restart) changes nothing.
    store.reset();
    store = OpenStore();
    EXPECT_EQ(store->ReadDocument("user", "u1")->revision, 7);
    EXPECT_EQ(store->ClassesOfStudent("u1").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, UpgradeTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST(JoinCode, TypedCodesAreNormalisedAndLookAlikesRefused) {
    const struct {
        const char* typed;
        const char* code;
    } cases[] = {
        {"acd-efh7", "ACDEFH7"}, {" ACD EFH 7 ", "ACDEFH7"}, {"ACDEF", ""},  {"ACDEFHJKM", ""},
        {"ACDEF0H", ""},         {"ACDEFIH", ""},           {"ACDEFOH", ""}, {"ACDEFHJK", "ACDEFHJK"},
    };
    for (const auto& c : cases) EXPECT_EQ(server::NormaliseJoinCode(c.typed), c.code) << c.typed;
    for (const char* lookAlike : {"0", "O", "1", "I", "L", "2", "Z", "5", "S", "8", "B", "6", "G"})
        EXPECT_EQ(std::strchr(server::kJoinCodeAlphabet, lookAlike[0]), nullptr) << lookAlike;
}

} // namespace
} // namespace server_test

// The cloud server over HTTP, each test on SQLite and on PostgreSQL.
#include "CloudFixture.h"
#include "TestProvider.h"

#include "services/Merge.h"

#include <algorithm>

namespace server_test {
namespace {

// A first write from revision 0 creates the document as revision 1. The same player must then read
// identical fields back, both with the token from registration and with one from a later sign-in.
TEST_P(CloudTest, RegisteredPlayerWritesAndReadsOwnDocument) {
    Http http(StartServer());
    Player p = Register(http, "Ann@Example.com");
    // A player who has just registered has no document, and the answer is 404 rather than an empty
    // document. Only a PUT creates one.
    EXPECT_EQ(http.Get(DocumentPath(p.userId), p.access).status, 404);

    // "Passed" and "passed" are two separate fields that differ only in case: the first is a list
    // of integers, the second a text of numbers that each end in a dash. Comparing the whole
    // object below would catch a server that folded the names together or changed a value's type.
    Json fields{{"Passed", {3, 5}}, {"Opened", {1}}, {"Hints", "7"}, {"passed", "12-40-"}};
    Reply w = http.Send("PUT", DocumentPath(p.userId), Json{{"fields", fields}, {"baseRevision", 0}}, p.access);
    ASSERT_EQ(w.status, 200) << w.body.dump();
    EXPECT_EQ(w.body["revision"], 1);
    Reply r = http.Get(DocumentPath(p.userId), p.access);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["fields"], fields);
    EXPECT_EQ(r.body["revision"], 1);

    // The address is normalised, so any spelling signs the same player in.
    Reply s = http.Send("POST", "/v1/sessions", Json{{"email", " ann@example.COM"}, {"password", "secret1"}});
    ASSERT_EQ(s.status, 200) << s.body.dump();
    EXPECT_EQ(s.body["userId"], p.userId);
    // The second session has its own access token, yet it reaches the same document, because the
    // document belongs to the user ID and not to the session.
    EXPECT_EQ(http.Get(DocumentPath(p.userId), s.body["accessToken"]).body["fields"], fields);
}

// Clients tell refusals apart by the error name as well as the status, so the table checks both
// for each refusal.
TEST_P(CloudTest, AccountErrorsCarryTheServiceNames) {
    Http http(StartServer());
    Register(http, "ann@example.com");
    struct Case {
        const char* path;
        Json body;
        int status;
        const char* error;
    } cases[] = {
        {"/v1/accounts", {{"email", "ann@example.com"}, {"password", "secret2"}}, 409, "EmailAlreadyInUse"},
        {"/v1/accounts", {{"email", "not-an-address"}, {"password", "secret2"}}, 400, "InvalidEmail"},
        {"/v1/accounts", {{"email", "bob@example.com"}, {"password", "short"}}, 400, "WeakPassword"},
        {"/v1/sessions", {{"email", "ann@example.com"}, {"password", "wrong-one"}}, 401, "WrongPassword"},
        {"/v1/sessions", {{"email", "nobody@example.com"}, {"password", "secret1"}}, 404, "UserNotFound"},
    };
    for (const auto& c : cases) {
        Reply r = http.Send("POST", c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump();
        EXPECT_EQ(r.Error(), c.error) << c.body.dump();
    }
}

// Each bad request is sent with a valid access token, so the refusal can only come from the
// request itself. The read at the end proves that none of them touched the stored document.
TEST_P(CloudTest, BadInputIsRefusedAndChangesNothing) {
    auto options = Options();
    // Small enough that the 8000-character row is over the limit, while the other bodies stay
    // under it and reach the checks on their content.
    options.maxBodyBytes = 4096;
    Http http(StartServer(options));
    Player p = Register(http, "ann@example.com");
    // This write leaves out baseRevision and is still accepted, so the rows below that omit it are
    // refused for the reason they name and not for the missing revision.
    Json good{{"fields", {{"Hints", "1"}}}};
    ASSERT_EQ(http.Send("PUT", DocumentPath(p.userId), good, p.access).status, 200);

    // Twenty nested lists inside the two objects make 22 levels. The brackets balance, so the text
    // is well-formed JSON and only its depth can be the reason for refusal.
    std::string deep = "{\"fields\":{\"x\":" + std::string(20, '[') + std::string(20, ']') + "}}";
    // Bodies are kept as raw text because some rows are not JSON at all and could not be built as
    // a Json value. The integer row uses 4294967296, which is 2^32 and so one more than the
    // largest unsigned 32-bit number.
    struct Case {
        const char* what;
        std::string method, path, body;
        int status;
    } cases[] = {
        {"malformed JSON", "PUT", DocumentPath(p.userId), "{\"fields\": {\"Hints\": ", 400},
        {"not an object", "PUT", DocumentPath(p.userId), "[1,2]", 400},
        {"no fields", "PUT", DocumentPath(p.userId), "{}", 400},
        {"fields a list", "PUT", DocumentPath(p.userId), R"({"fields":[1]})", 400},
        {"Passed a text", "PUT", DocumentPath(p.userId), R"({"fields":{"Passed":"1,2"}})", 400},
        {"Opened with a float", "PUT", DocumentPath(p.userId), R"({"fields":{"Opened":[1.5]}})", 400},
        {"Opened past 32 bits", "PUT", DocumentPath(p.userId), R"({"fields":{"Opened":[4294967296]}})", 400},
        {"Hints not digits", "PUT", DocumentPath(p.userId), R"({"fields":{"Hints":"7a"}})", 400},
        {"Hints negative", "PUT", DocumentPath(p.userId), R"({"fields":{"Hints":-3}})", 400},
        {"passed a number", "PUT", DocumentPath(p.userId), R"({"fields":{"passed":12}})", 400},
        {"revision a text", "PUT", DocumentPath(p.userId), R"({"fields":{},"baseRevision":"1"})", 400},
        {"nested too deeply", "PUT", DocumentPath(p.userId), deep, 400},
        {"oversized body", "PUT", DocumentPath(p.userId), "{\"fields\":{\"x\":\"" + std::string(8000, 'a') + "\"}}",
         413},
        {"email a number", "POST", "/v1/sessions", R"({"email":5,"password":"secret1"})", 400},
        {"password missing", "POST", "/v1/accounts", R"({"email":"bob@example.com"})", 400},
        {"refresh token a list", "POST", "/v1/sessions/refresh", R"({"refreshToken":[]})", 400},
        {"other collection", "GET", "/v1/documents/scores/" + p.userId, "", 404},
    };
    for (const auto& c : cases) {
        Reply r = http.Raw(c.method, c.path, c.body, p.access);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The status varies between 400, 404 and 413, but the error name is the same for every
        // row.
        EXPECT_EQ(r.Error(), "InvalidRequest") << c.what;
    }
    Reply r = http.Get(DocumentPath(p.userId), p.access);
    EXPECT_EQ(r.body["fields"], good["fields"]);
    // Still the revision of the one good write: a refused PUT must not even count as a revision.
    EXPECT_EQ(r.body["revision"], 1);
}

// Follows one session through its whole life: an unknown token, an expired access token, a
// refresh, reuse of the spent refresh token, and sign-out. Time passes by moving the fixture's
// clock, so nothing here sleeps.
TEST_P(CloudTest, TokensExpireRefreshAndEndAtSignOut) {
    Http http(StartServer());
    Player p = Register(http, "ann@example.com");
    std::string doc = DocumentPath(p.userId);
    // An unknown token and no token at all get the same answer. SessionExpired is kept for tokens
    // that were once valid, which lets a client know that a refresh is worth trying.
    EXPECT_EQ(http.Get(doc, "not-a-token").Error(), "NotSignedIn");
    EXPECT_EQ(http.Get(doc).Error(), "NotSignedIn");
    EXPECT_EQ(http.Get(doc, p.access + "x").status, 401);

    // One second more than 3600, so the access token has just run out while the refresh token is
    // still good.
    now += 3601; // past the access token's hour
    Reply expired = http.Get(doc, p.access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.Error(), "SessionExpired");

    Reply fresh = http.Send("POST", "/v1/sessions/refresh", Json{{"refreshToken", p.refresh}});
    ASSERT_EQ(fresh.status, 200) << fresh.body.dump();
    EXPECT_EQ(fresh.body["userId"], p.userId);
    std::string access = fresh.body["accessToken"];
    // A 404 is the proof of success here: a token that was not accepted would give 401 before the
    // document was looked up.
    EXPECT_EQ(http.Get(doc, access).status, 404); // signed in; no document yet
    // A refresh token works once: the old pair is gone.
    EXPECT_EQ(http.Send("POST", "/v1/sessions/refresh", Json{{"refreshToken", p.refresh}}).Error(), "SessionExpired");

    // Signing out takes the access token, yet it ends the refresh token of the same session too,
    // as the last of these checks shows. Otherwise the session could be brought back after
    // sign-out.
    EXPECT_EQ(http.Delete("/v1/sessions", access).status, 200);
    EXPECT_EQ(http.Get(doc, access).Error(), "NotSignedIn");
    EXPECT_EQ(http.Send("POST", "/v1/sessions/refresh", Json{{"refreshToken", fresh.body["refreshToken"]}}).status,
              401);

    // A refresh token past its 30 days cannot be used.
    Player q = Register(http, "bob@example.com");
    // 31 days is 2,678,400 seconds, one day over the limit. Bob registers after the first jump of
    // the clock, so his 30 days count from the moved time.
    now += 31 * 86400;
    EXPECT_EQ(http.Send("POST", "/v1/sessions/refresh", Json{{"refreshToken", q.refresh}}).Error(), "SessionExpired");
}

// A valid session gives access to its own player's document only, for reading and for writing
// alike.
TEST_P(CloudTest, AnotherPlayersDocumentIsRefused) {
    Http http(StartServer());
    Player ann = Register(http, "ann@example.com");
    Player bob = Register(http, "bob@example.com");
    Json bobs{{"fields", {{"Hints", "9"}}}};
    ASSERT_EQ(http.Send("PUT", DocumentPath(bob.userId), bobs, bob.access).status, 200);

    // Ann is properly signed in, so the answer is 403 and not 401. The refusal must also carry
    // none of Bob's fields in its body.
    Reply read = http.Get(DocumentPath(bob.userId), ann.access);
    EXPECT_EQ(read.status, 403);
    EXPECT_EQ(read.Error(), "PermissionDenied");
    EXPECT_FALSE(read.body.contains("fields"));
    EXPECT_EQ(http.Send("PUT", DocumentPath(bob.userId), Json{{"fields", Json::object()}}, ann.access).status, 403);
    EXPECT_EQ(http.Get(DocumentPath(bob.userId), bob.access).body["fields"], bobs["fields"]);
}

// Two limits work side by side: one counts attempts on a single e-mail address, the other counts
// all attempts from one client whatever address they name.
TEST_P(CloudTest, BruteForceSignInIsRateLimited) {
    auto options = Options();
    // Each limit is a number of attempts and a window in seconds: five per address in 300 seconds,
    // twelve per client in 60.
    options.signInPerAddress = {5, 300};
    options.signInPerClient = {12, 60};
    Http http(StartServer(options));
    Register(http, "ann@example.com");
    auto signIn = [&](const std::string& email, const std::string& password) {
        return http.Send("POST", "/v1/sessions", Json{{"email", email}, {"password", password}});
    };
    // These five use up the address's allowance exactly. Each is still answered 401, since the
    // limit turns attempts away only from the sixth on.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signIn("ann@example.com", "guess" + std::to_string(i)).status, 401);
    // Past the limit even the right password is turned away, so guessing gains nothing.
    Reply limited = signIn("ann@example.com", "secret1");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.Error(), "TooManyAttempts");

    // Guesses spread over many addresses meet the client's limit (6 used so far).
    for (int i = 0; i < 6; ++i) EXPECT_EQ(signIn("x" + std::to_string(i) + "@example.com", "secret1").status, 404);
    // The refused sixth attempt counted as well: 5 guesses + 1 refused + 6 unknown addresses = 12,
    // so this is the client's thirteenth. Its address is new, which leaves the client's limit as
    // the only one that can refuse it.
    EXPECT_EQ(signIn("y@example.com", "secret1").status, 429);

    // 300 seconds covers the longer window, and with it the client's 60 seconds, so both counts
    // have to start again.
    now += 300; // the windows have passed
    EXPECT_EQ(signIn("ann@example.com", "secret1").status, 200);
}

// The addresses all differ and the fourth request is valid in itself, so only the count of
// registrations from this client can refuse it.
TEST_P(CloudTest, RegistrationIsRateLimitedPerClient) {
    auto options = Options();
    options.registerPerClient = {3, 3600};
    Http http(StartServer(options));
    for (int i = 0; i < 3; ++i) Register(http, "p" + std::to_string(i) + "@example.com");
    Reply r = http.Send("POST", "/v1/accounts", Json{{"email", "p9@example.com"}, {"password", "secret1"}});
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.Error(), "TooManyAttempts");
}

// Three writes trace the rule for merging: one from the current revision that loses nothing, one
// from an older revision, and one from the current revision that would drop saved progress.
TEST_P(CloudTest, WriteFromAnOlderRevisionMerges) {
    Http http(StartServer());
    Player p = Register(http, "ann@example.com");
    std::string doc = DocumentPath(p.userId);
    // The base is the revision this device last saw, which is how the server can tell a stale
    // write from a current one.
    auto put = [&](const Json& fields, int base) {
        return http.Send("PUT", doc, Json{{"fields", fields}, {"baseRevision", base}}, p.access);
    };
    ASSERT_EQ(put({{"Passed", {1, 2}}, {"Opened", {10}}, {"Hints", "5"}, {"passed", "3-"}}, 0).body["revision"], 1);
    // Another device, still at revision 1, saves; this one saves from revision 1 too.
    ASSERT_EQ(put({{"Passed", {1, 2, 3}}, {"Opened", {10}}, {"Hints", "4"}, {"passed", "3-"}}, 1).body["merged"],
              false);
    Reply merged = put({{"Passed", {1, 2, 7}}, {"Opened", {10, 11}}, {"Hints", "2"}, {"passed", "3-9-"}}, 1);
    ASSERT_EQ(merged.status, 200);
    // The store is at revision 2 when this write arrives from revision 1. The lists are joined,
    // {1, 2, 3} with {1, 2, 7} giving {1, 2, 3, 7}, the stages "3-" and "3-9-" become "3-9-", and
    // the hints are simply those of the incoming write, "2".
    EXPECT_TRUE(merged.body["merged"]);
    // A merge is stored as a new revision of its own, on top of the one it merged with.
    EXPECT_EQ(merged.body["revision"], 3);
    Json want{{"Passed", {1, 2, 3, 7}}, {"Opened", {10, 11}}, {"Hints", "2"}, {"passed", "3-9-"}};
    // The answer holds the merged fields, so the device can take them over without reading the
    // document again.
    EXPECT_EQ(merged.body["fields"], want);
    EXPECT_EQ(http.Get(doc, p.access).body["fields"], want);

    // Progress only grows, whatever revision a write comes from: a smaller
    // list from the current revision keeps what was saved, and a field only
    // the stored copy has stays.
    Reply current = put({{"Passed", {1}}, {"Hints", "1"}}, 3);
    // The base is current, but {1} would have lost 2, 3 and 7 from "Passed", and "Opened" and
    // "passed" are left out altogether. Keeping them makes this a merge too, with only the hints
    // changed.
    EXPECT_TRUE(current.body["merged"]);
    want["Hints"] = "1";
    EXPECT_EQ(current.body["fields"], want);
    EXPECT_EQ(http.Get(doc, p.access).body["fields"], want);
}

// Merges keep every field either side wrote: a stale write that would take
// the stored document past its limits is refused, and nothing changes.
TEST_P(CloudTest, AMergeCannotGrowADocumentPastItsLimits) {
    // Limits this low let a few short fields reach them; the field count and the byte count are
    // each crossed by a row of their own.
    auto options = Options();
    options.maxDocumentFields = 8;
    options.maxDocumentBytes = 300;
    Http http(StartServer(options));
    Player p = Register(http, "ann@example.com");
    std::string doc = DocumentPath(p.userId);
    auto put = [&](const Json& fields, int base) {
        return http.Send("PUT", doc, Json{{"fields", fields}, {"baseRevision", base}}, p.access);
    };
    // Names are numbered from 0, so two calls with the same prefix name the same fields: "a" with
    // a count of 2 replaces a0 and a1 of the first document, while "b" adds new ones.
    auto fieldsNamed = [](const std::string& prefix, int count, size_t valueSize) {
        Json fields = Json::object();
        for (int i = 0; i < count; ++i) fields[prefix + std::to_string(i)] = std::string(valueSize, 'v');
        return fields;
    };
    const Json first = fieldsNamed("a", 5, 4);
    ASSERT_EQ(put(first, 0).status, 200);
    // In the second row the two new values are 300 characters by themselves, and the three short
    // values the merge keeps add 12 more, which is past the limit of 300 bytes before any names
    // are counted.
    const struct {
        const char* what;
        Json fields;
    } cases[] = {
        {"too many fields after the merge", fieldsNamed("b", 4, 4)},  // 5 + 4 > 8
        {"too many bytes after the merge", fieldsNamed("a", 2, 150)}, // two long values replace short ones
        {"too many fields in one write", fieldsNamed("c", 9, 1)},     // not merged at all
    };
    for (const auto& c : cases) {
        // The nine-field write is sent from revision 1, the current one, so it is refused on its
        // own size. The other two come from revision 0 and are stale, so their size has to be
        // judged after the merge.
        Reply r = put(c.fields, c.fields.size() == 9 ? 1 : 0);
        EXPECT_EQ(r.status, 413) << c.what;
        EXPECT_EQ(r.Error(), "InvalidRequest") << c.what;
    }
    Reply stored = http.Get(doc, p.access);
    EXPECT_EQ(stored.body["revision"], 1);
    EXPECT_EQ(stored.body["fields"], first);
    // Within the limits a merge still goes through.
    Reply merged = put(fieldsNamed("b", 3, 4), 0);
    EXPECT_EQ(merged.status, 200);
    // Five stored fields and three new ones make exactly 8, so the limit itself is still allowed.
    EXPECT_EQ(merged.body["fields"].size(), 8u);
}

// Reading, merging and storing must act as one step in the database. A lock inside one server
// process would not be enough, because the writers are split over two servers.
TEST_P(CloudTest, ConcurrentStaleWritesAllSurvive) {
    int ports[] = {StartServer(), StartServerOnItsOwnStore(Options())}; // two servers, one database
    Http setup(ports[0]);
    Player p = Register(setup, "ann@example.com");
    // Eight devices that never read, each writing its own substances.
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            // Each thread has its own connection object. Even-numbered threads use the first
            // server and odd-numbered ones the second, four on each.
            Http http(ports[t % 2]);
            for (int i = 0; i < 10; ++i)
                http.Send("PUT", DocumentPath(p.userId),
                          Json{{"fields", {{"Opened", {t * 100 + i}}}}, {"baseRevision", 0}}, p.access);
        });
    // All writers must have finished before the read, or the counts below would depend on timing.
    for (auto& w : writers) w.join();
    Reply r = setup.Get(DocumentPath(p.userId), p.access);
    // Every write gets its own revision, 8 × 10 = 80. The values t * 100 + i never repeat (0 to 9,
    // 100 to 109, up to 700 to 709), so an update lost to a race would leave fewer than 80
    // entries.
    EXPECT_EQ(r.body["revision"], 80);
    EXPECT_EQ(r.body["fields"]["Opened"].size(), 80u);
}

// Sessions, documents and attempt counts all live in the shared store, so a player may be served
// by either server from one request to the next.
TEST_P(CloudTest, TwoServersOnOneStoreServeTheSamePlayers) {
    auto options = Options();
    options.signInPerAddress = {3, 300};
    Http one(StartServer(options));
    Http two(StartServerOnItsOwnStore(options));
    Player p = Register(one, "ann@example.com");
    // The token was issued by the first server and is accepted by the second.
    ASSERT_EQ(two.Send("PUT", DocumentPath(p.userId), Json{{"fields", {{"Hints", "3"}}}}, p.access).status, 200);
    EXPECT_EQ(one.Get(DocumentPath(p.userId), p.access).body["fields"]["Hints"], "3");
    // Attempts are counted in the store, so switching servers does not reset them.
    one.Send("POST", "/v1/sessions", Json{{"email", "ann@example.com"}, {"password", "guess1"}});
    two.Send("POST", "/v1/sessions", Json{{"email", "ann@example.com"}, {"password", "guess2"}});
    one.Send("POST", "/v1/sessions", Json{{"email", "ann@example.com"}, {"password", "guess3"}});
    // The first server has seen two guesses and the second only one, both under the limit of 3.
    // Only the shared total makes this fourth attempt, with the right password, too many.
    EXPECT_EQ(two.Send("POST", "/v1/sessions", Json{{"email", "ann@example.com"}, {"password", "secret1"}}).status,
              429);
    // A sign-out on one ends the session on both.
    ASSERT_EQ(two.Delete("/v1/sessions", p.access).status, 200);
    EXPECT_EQ(one.Get(DocumentPath(p.userId), p.access).status, 401);
}

// Sends a password, tokens and a query string through the server, then searches each logged line
// for them.
TEST_P(CloudTest, AccessLogHasNoSecrets) {
    Http http(StartServer());
    Player p = Register(http, "ann@example.com", "hunter22");
    http.Send("POST", "/v1/sessions/refresh", Json{{"refreshToken", p.refresh}});
    // The query plays the part of a secret in a URL: the log may name the path, but what follows
    // the question mark must not appear.
    http.Get(DocumentPath(p.userId) + "?code=abc123secret", p.access);
    // A line is written once its answer has gone out, so the last may lag.
    for (int i = 0; i < 1000; ++i) {
        {
            // The lock lasts only for this inner block. Holding it through the sleep would keep
            // the server from adding the line being waited for.
            std::lock_guard lock(logMutex);
            if (log.size() >= 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard lock(logMutex);
    // An assertion that stops the test, because the message below reads log[0], which must exist.
    ASSERT_EQ(log.size(), 3u);
    // Each request's line follows its own answer, so two close requests may log in either order.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.find("POST /v1/accounts 200") != std::string::npos; }),
        1)
        << log[0];
    for (const auto& line : log) {
        // The literals are wrapped in std::string because a braced list in a range-based for needs
        // elements of one type.
        for (const std::string& secret : {p.access, p.refresh, std::string("hunter22"), std::string("abc123secret")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Adds a test identity provider to the cloud fixture. A server trusts its tokens only when started
// through StartWithProvider, which hands over the provider's settings.
class GoogleTest : public CloudTest {
protected:
    int StartWithProvider() {
        auto options = Options();
        options.google = provider.Settings();
        return StartServer(options);
    }
    // Returns the reply unchecked, so that tests can look at refusals as well as successes.
    Reply SignIn(Http& http, const std::string& token) {
        return http.Send("POST", "/v1/sessions/google", Json{{"idToken", token}});
    }
    TestProvider provider;
};

// The first sign-in creates the account and later ones find it by the token's subject, with no
// separate registration.
TEST_P(GoogleTest, AVerifiedIdTokenSignsTheSamePlayerInEachTime) {
    Http http(StartWithProvider());
    Reply first = SignIn(http, provider.Token("g-123", now));
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["email"], "g-123@example.com");
    Reply again = SignIn(http, provider.Token("g-123", now));
    EXPECT_EQ(again.body["userId"], first.body["userId"]);
    EXPECT_EQ(provider.Fetches(), 1); // the keys are kept
    std::string userId = first.body["userId"];
    // The session from a Google sign-in is an ordinary one: the second token may write the
    // document of the user ID returned by the first.
    EXPECT_EQ(http.Send("PUT", DocumentPath(userId), Json{{"fields", Json::object()}}, again.body["accessToken"]).status,
              200);
}

// Each row departs from a valid token in one way, so an accepted row points to the check that did
// not hold.
TEST_P(GoogleTest, ForgedOrExpiredIdTokensAreRefused) {
    Http http(StartWithProvider());
    RsaSigner forger("key-1"); // claims the provider's key ID, signs with its own key
    Json claims = provider.Claims("g-1", now);
    // Works on a copy of the valid claims and signs it with the provider's real key. The signature
    // is therefore correct, and only the changed claim can be the reason for refusal.
    auto with = [&](const char* name, const Json& value) {
        Json c = claims;
        c[name] = value;
        return provider.Signer().Sign(c);
    };
    std::string good = provider.Token("g-1", now);
    std::string tampered = good;
    // The token has three parts joined by dots, header, claims and signature. Five places past the
    // first dot lies inside the claims, so the header and signature stay as they were.
    tampered[tampered.find('.') + 5] ^= 1; // a changed claim under the old signature
    struct Case {
        const char* what;
        std::string token;
    } cases[] = {
        {"signed by another key", forger.Sign(claims)},
        {"claims changed", tampered},
        {"expired", with("exp", now.load() - 3600)},
        {"issued in the future", with("iat", now.load() + 3600)},
        {"other audience", with("aud", "someone-else")},
        {"other issuer", with("iss", "https://evil.example")},
        {"no expiry", [&] { Json c = claims; c.erase("exp"); return provider.Signer().Sign(c); }()},
        {"unknown key", provider.Signer().Sign(claims, "key-9")},
        {"alg none", provider.Signer().Sign(claims, "", "none")},
        {"HS256", provider.Signer().Sign(claims, "", "HS256")},
        {"not a token", "abc"},
        {"empty", ""},
    };
    // Every row gets the same status and name, so the answer does not tell the sender which check
    // failed.
    for (const auto& c : cases) {
        Reply r = SignIn(http, c.token);
        EXPECT_EQ(r.status, 401) << c.what;
        EXPECT_EQ(r.Error(), "InvalidCredential") << c.what;
    }
    // The untouched token is accepted by the same server, which shows that the refusals above came
    // from the changes and not from a wrong key or clock.
    EXPECT_EQ(SignIn(http, good).status, 200);
}

TEST_P(GoogleTest, WithoutAProviderGoogleSignInIsNotAvailable) {
    Http http(StartServer());
    // The token itself is well made, so the missing provider settings are the only reason left to
    // refuse it.
    Reply r = SignIn(http, provider.Token("g-1", now));
    EXPECT_EQ(r.Error(), "NotAvailable");
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);
// The derived fixture is a suite of its own to GoogleTest, so it needs its own list of backends;
// the line above does not cover it.
INSTANTIATE_TEST_SUITE_P(Stores, GoogleTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// Calls the merge directly, without a server or a store, so it runs once and not per backend.
TEST(MergeProgress, UnionsListsAndStagesAndTakesTheLaterHints) {
    // "Opened" and "Level" exist only in the stored copy and stay. {1, 2} with {2, 4} gives {1, 2,
    // 4} without a second 2, and "1-2-" with "2-8-" gives "1-2-8-". The hints come from the
    // incoming side even though "0" is less than "3".
    Json stored{{"Passed", {1, 2}}, {"Opened", {5}}, {"Hints", "3"}, {"passed", "1-2-"}, {"Level", 2}};
    Json incoming{{"Passed", {2, 4}}, {"Hints", "0"}, {"passed", "2-8-"}};
    Json want{{"Passed", {1, 2, 4}}, {"Opened", {5}}, {"Hints", "0"}, {"passed", "1-2-8-"}, {"Level", 2}};
    EXPECT_EQ(services::MergeProgress(stored, incoming), want);
    // With nothing stored, the result is exactly the incoming document.
    EXPECT_EQ(services::MergeProgress(Json::object(), incoming), incoming);
}

} // namespace
} // namespace server_test

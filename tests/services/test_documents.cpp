/*
 * Exercises the local document database from single reads and writes up to killed processes and
 * racing threads. The fixture builds a store, an account service and a database over one scratch
 * folder, and the user ID a sign-up returns serves as the document's key. Most checks go through
 * the database, which applies the signed-in player's rights; some go to the store directly, or
 * open its file a second time, to see what was really saved. The last test leaves the fixture and
 * opens new store files from several threads.
 */
#include "ServicesFixture.h"

#include "services/LocalAuth.h"
#include "services/LocalDocuments.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace services;
using namespace services_test;
using engine::Value;

namespace {

class Documents : public ServicesTest {
protected:
    void SetUp() override {
        store = OpenStore();
        auth = std::make_unique<LocalAuthService>(store, dir.Path() / "molarion" / "services.session");
        db = std::make_unique<LocalDocumentDatabase>(store, *auth);
    }
    // Signs out first, so one test can create several players in a row; the newest stays signed
    // in. The password is the same for each, and a test that signs a player in again relies on it.
    std::string SignUp(const std::string& email) {
        auth->SignOut();
        return Await(auth->CreateUserWithEmail(email, "secret-1")).userId;
    }
    // Members are destroyed in reverse order, so the database, built from the account service,
    // goes before that service.
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<LocalAuthService> auth;
    std::unique_ptr<LocalDocumentDatabase> db;
};

// The shape of the game's progress record.
struct Progress {
    int32_t Hints = 0;
    int32_t Level = 0;
    std::vector<int32_t> Passed;
    std::vector<int32_t> Opened;

    Document ToDocument() const {
        return {{"Hints", Hints},
                {"Level", Level},
                {"Passed", Value::FromList(Passed)},
                {"Opened", Value::FromList(Opened)}};
    }
    // The braces evaluate left to right and fill the fields by position, so this order must match
    // the declarations above. Swapping Hints and Level would still compile.
    static Progress FromDocument(const Document& d) {
        return {FieldInt(d, "Hints"), FieldInt(d, "Level"), FieldIntList(d, "Passed"), FieldIntList(d, "Opened")};
    }
};

TEST_F(Documents, FieldsReadBackAsTheyWereWritten) {
    std::string me = SignUp("ana@example.com");
    Document written{
        {"Passed", Value::FromList(std::vector<int>{1, 2, 40})},
        {"Opened", Value::List{}},
        {"Hints", "7"},
        {"Count", 7},
        {"Big", int64_t{1} << 40},
        {"Ratio", 2.5},
        {"Whole", 3.0},
        {"On", true},
        {"Nothing", nullptr},
        {"passed", "12-40-"},
        {"Nested", Value::Map{{"xs", Value::List{Value(1), Value("a"), Value(Value::List{})}}}},
        {"Tiếng", "đỏ 红"},
    };
    // The keys "Passed" and "passed" differ only in case and hold different kinds, so the equality
    // below also fails if keys are folded together.
    Await(db->Write("user", me, written));
    auto read = Await(db->Read("user", me));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, written);
    // Kinds, not only equal values: a text digit stays text, 3.0 a float.
    EXPECT_TRUE(read->at("Hints").IsString());
    EXPECT_TRUE(read->at("Count").IsInt());
    EXPECT_TRUE(read->at("Whole").IsDouble());
    EXPECT_TRUE(read->at("Passed").AsList()[2].IsInt());
}

TEST_F(Documents, AWriteReplacesTheWholeDocument) {
    std::string me = SignUp("ana@example.com");
    EXPECT_FALSE(Await(db->Read("user", me))) << "a new player has no document";
    Await(db->Write("user", me, {{"Hints", "3"}, {"passed", "12-"}}));
    // Leaves out "passed" on purpose: a write that merged fields would keep the old "12-" and fail
    // the comparison.
    Await(db->Write("user", me, {{"Hints", "4"}}));
    EXPECT_EQ(*Await(db->Read("user", me)), (Document{{"Hints", "4"}}));
    Await(db->Write("user", me, {}));
    auto empty = Await(db->Read("user", me));
    ASSERT_TRUE(empty) << "an empty write leaves an existing, empty document";
    EXPECT_TRUE(empty->empty());
}

TEST_F(Documents, TypedRecordsRoundTripAndAMismatchIsReported) {
    std::string me = SignUp("ana@example.com");
    Progress p{5, 2, {1, 3}, {367, 80}};
    Await(db->WriteAs<Progress>("user", me, p));
    // Read untyped as well, to show that the record's number is stored as an integer and not as
    // text.
    auto raw = Await(db->Read("user", me));
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->at("Hints").IsInt());
    auto back = Await(db->ReadAs<Progress>("user", me));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Hints, 5);
    EXPECT_EQ(back->Level, 2);
    EXPECT_EQ(back->Passed, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(back->Opened, (std::vector<int32_t>{367, 80}));

    Await(db->Write("user", me, {{"Hints", "5"}}));
    EXPECT_EQ(AwaitError(db->ReadAs<Progress>("user", me)), ErrorCode::DocumentMismatch);
    // 1 << 33 is 8589934592, while an int32_t ends at 2147483647, so the second element cannot fit
    // the record's list.
    Await(db->Write("user", me, {{"Passed", Value::List{Value(1), Value(int64_t{1} << 33)}}}));
    EXPECT_EQ(AwaitError(db->ReadAs<Progress>("user", me)), ErrorCode::DocumentMismatch);
}

TEST_F(Documents, WhatADocumentCannotHoldIsRefusedBeforeAnythingIsWritten) {
    std::string me = SignUp("ana@example.com");
    // The baseline: after three refused writes to the same key, the last read must still return
    // exactly this document.
    Await(db->Write("user", me, {{"Hints", "1"}}));
    EXPECT_EQ(AwaitError(db->Write("user", me, {{"Hints", Value::FromObject(42)}})), ErrorCode::UnsupportedValue);
    EXPECT_EQ(AwaitError(db->Write("user", me, {{"x", std::numeric_limits<double>::infinity()}})),
              ErrorCode::UnsupportedValue);
    // The bytes FF and FE never occur in valid UTF-8.
    EXPECT_EQ(AwaitError(db->Write("user", me, {{"x", std::string("\xff\xfe")}})), ErrorCode::UnsupportedValue);
    EXPECT_EQ(*Await(db->Read("user", me)), (Document{{"Hints", "1"}}));
}

TEST_F(Documents, APlayerNeverReadsOrWritesAnotherPlayersDocument) {
    // With nobody signed in the answer is NotSignedIn, even though the document belongs to no
    // known player.
    EXPECT_EQ(AwaitError(db->Read("user", "someone")), ErrorCode::NotSignedIn);
    EXPECT_EQ(AwaitError(db->Write("user", "someone", {})), ErrorCode::NotSignedIn);

    std::string ana = SignUp("ana@example.com");
    Await(db->Write("user", ana, {{"passed", "12-"}}));
    std::string bob = SignUp("bob@example.com");
    EXPECT_EQ(AwaitError(db->Read("user", ana)), ErrorCode::PermissionDenied);
    EXPECT_EQ(AwaitError(db->Write("user", ana, {{"passed", "bob was here"}})), ErrorCode::PermissionDenied);
    // Bob's own write succeeds in the same collection, so the final read also shows that the two
    // players' documents are kept apart.
    Await(db->Write("user", bob, {{"passed", "40-"}}));

    auth->SignOut();
    Await(auth->SignInWithEmail("ana@example.com", "secret-1"));
    EXPECT_EQ(*Await(db->Read("user", ana)), (Document{{"passed", "12-"}}));
}

TEST_F(Documents, WritesLandInTheOrderTheyWereMadeAndReadsSeeThemAtOnce) {
    std::string me = SignUp("ana@example.com");
    // Saves close together, not waited for one by one.
    auto first = std::make_shared<Outcome<void>>();
    auto second = std::make_shared<Outcome<void>>();
    auto early = std::make_shared<Outcome<std::optional<Document>>>();
    // The three tasks are started without awaiting between them, so the second write and the read
    // are requested before the test itself has waited for the first write. Each outcome is shared
    // between its task and the test.
    engine::StartTask(Capture<void>(db->Write("user", me, {{"Hints", "1"}, {"passed", "12-"}}), first));
    engine::StartTask(Capture<void>(db->Write("user", me, {{"Hints", "2"}}), second));
    engine::StartTask(Capture<std::optional<Document>>(db->Read("user", me), early));
    run.RunUntilIdle(60);
    ASSERT_TRUE(first->done && second->done && early->done);
    EXPECT_FALSE(first->error || second->error || early->error);
    // The first star opens the outcome's value, the second the optional document inside it.
    EXPECT_EQ(**early->value, (Document{{"Hints", "2"}})) << "a read right after a write sees it";
    EXPECT_EQ(*Await(db->Read("user", me)), (Document{{"Hints", "2"}}));
    // Also after a restart, from the file.
    std::string error;
    // A second opening has its own store object, so what it returns comes from the file and not
    // from the first one's memory.
    auto again = LocalStore::Open(StorePath(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(DecodeDocument(*again->ReadDocument("user", me)), (Document{{"Hints", "2"}}));
}

TEST_F(Documents, ASignOutDuringASaveStillLandsItInTheSaversDocument) {
    std::string ana = SignUp("ana@example.com");
    auto save = std::make_shared<Outcome<void>>();
    engine::StartTask(Capture<void>(db->Write("user", ana, {{"passed", "12-40-"}}), save));
    // Nothing is awaited between starting the save and signing out, so the save has to keep Ana's
    // ID from the moment it was called.
    auth->SignOut();
    std::string bob = Await(auth->CreateUserWithEmail("bob@example.com", "secret-1")).userId;
    ASSERT_TRUE(save->done);
    EXPECT_FALSE(save->error);
    EXPECT_FALSE(Await(db->Read("user", bob))) << "the other player's document is untouched";
    // Bob is signed in now and the database would refuse him Ana's document, so this reads the
    // store itself.
    EXPECT_EQ(DecodeDocument(*store->ReadDocument("user", ana)), (Document{{"passed", "12-40-"}}));
}

// A document of `n` copies of `version`, so a torn one shows.
std::string Version(int version) {
    // Version(3) holds the number 3 and four thousand 3s; a mixture with version 4 would show as
    // unequal numbers.
    Document d{{"Version", version}, {"Passed", Value::FromList(std::vector<int>(4000, version))}};
    return EncodeDocument(d);
}

TEST_F(Documents, AProcessKilledMidWriteLeavesTheLastWholeDocument) {
    // This second document is never written again, so each round can check that a killed write did
    // not disturb its neighbour.
    store->ReplaceDocument("user", "other", Version(-1));
    store->ReplaceDocument("user", "p", Version(0));
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes new versions as fast as it can until killed.
            close(ready[0]);
            // The child opens the file for itself after the fork, because an SQLite connection
            // must not be used across one.
            std::string error;
            auto mine = LocalStore::Open(StorePath(), error);
            // _exit skips the exit handlers and buffered output inherited from the parent, which
            // belong to the test run.
            if (!mine) _exit(3);
            for (int v = 1;; ++v) {
                mine->ReplaceDocument("user", "p", Version(v));
                // The byte is sent only after the first replacement has returned, so once the
                // parent reads it, version 1 or later must be in the file.
                if (v == 1 && write(ready[1], "x", 1) != 1) _exit(4);
            }
        }
        // Never leaves a writer behind, whatever fails below.
        struct Reaper {
            pid_t pid;
            ~Reaper() {
                // Zero marks a child already waited for. Passing it on would be harmful, since
                // kill with pid 0 signals the test's own process group.
                if (pid <= 0) return;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        } reaper{child};
        // With the parent's copy of the write end still open, a child that died early would leave
        // the read below blocked instead of returning 0.
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child did not start writing";
        close(ready[0]);
        // Waits 3, 10, 17, 24 and 31 ms over the five rounds, so the kill falls at different
        // points of the writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // After waitpid the system may give this pid to another process, so the reaper must not
        // signal it.
        reaper.pid = 0;
        // An exit with 3 or 4 means the child stopped by itself, and then no write was cut short.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped before it was killed";

        std::string error;
        auto after = LocalStore::Open(StorePath(), error);
        ASSERT_TRUE(after) << error;
        Document d = DecodeDocument(*after->ReadDocument("user", "p"));
        int64_t version = d.at("Version").AsInt();
        EXPECT_GE(version, 1);
        const auto& passed = d.at("Passed").AsList();
        ASSERT_EQ(passed.size(), 4000u);
        for (const auto& v : passed) ASSERT_EQ(v.AsInt(), version) << "a torn document";
        EXPECT_EQ(*after->ReadDocument("user", "other"), Version(-1));
    }
}

} // namespace

// Two openings of a new store at once (the game's two start-up checks race
// for it) both succeed: neither is told the database is locked while the
// other creates the tables.
TEST(StoreOpening, TwoAtOnceOnANewFileBothOpen) {
    support::TempFolder dir("molarion-open-race");
    for (int round = 0; round < 40; ++round) {
        // Each round takes a new file name, because only a file without tables makes the openers
        // compete to create them.
        const fs::path file = dir.Path() / ("store-" + std::to_string(round) + ".sqlite");
        std::string errors[4];
        bool opened[4] = {};
        std::vector<std::thread> openers;
        for (int i = 0; i < 4; ++i)
            openers.emplace_back([&, i] { opened[i] = LocalStore::Open(file, errors[i]) != nullptr; });
        // Each thread writes just its own array slots, so no lock is needed, but the results may
        // be read only after the joins.
        for (auto& t : openers) t.join();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(opened[i]) << "round " << round << ": " << errors[i];
    }
}

// molarion-cloud admin, the real program on each store while a server serves
// it: the accounts listed, a password reset, a pupil's data erased.
#include "ClassFixture.h"

#include "support/Files.h"

#include <sys/wait.h>

#include <fstream>

namespace server_test {
namespace {

class AdminTest : public CloudTest {
protected:
    struct Ran {
        int status = -1;
        std::string out, err;
    };
    // molarion-cloud admin ARGS on the test's store, `input` on its standard input.
    Ran Admin(const std::string& args, const std::string& input = "") {
        const fs::path in = dir.Path() / "admin.in", out = dir.Path() / "admin.out", err = dir.Path() / "admin.err";
        support::WriteAll(in, input);
        std::string storeOption = GetParam() == Backend::Sqlite
                                      ? "--sqlite '" + (dir.Path() / "cloud.sqlite").string() + "'"
                                      : "--postgres '" + connection + "'";
        std::string command = std::string("'") + MOLARION_CLOUD_BINARY + "' admin " + args + " " + storeOption +
                              " --password-cost minimum <'" + in.string() + "' >'" + out.string() + "' 2>'" +
                              err.string() + "'";
        int raw = std::system(command.c_str());
        return Ran{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, support::ReadAll(out), support::ReadAll(err)};
    }
    Reply SignIn(Http& http, const std::string& email, const std::string& password) {
        return http.Send("POST", "/v1/sessions", Json{{"email", email}, {"password", password}});
    }
};

TEST_P(AdminTest, ListsResetsAndErasesAccounts) {
    Http http(StartServer());
    Player ann = Register(http, "ann@example.com"), bob = Register(http, "bob@example.com");
    const Json fields{{"Passed", Json::array({1, 2})}};
    for (const Player* p : {&ann, &bob})
        ASSERT_EQ(
            http.Send("PUT", DocumentPath(p->userId), Json{{"fields", fields}, {"baseRevision", 0}}, p->access).status,
            200);

    Ran list = Admin("list");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, ann.userId + "\tann@example.com\tpassword\n" + bob.userId + "\tbob@example.com\tpassword\n");

    // A reset: the old password and the old session stop working, the new one signs in.
    Ran reset = Admin("reset-password ANN@example.com", "a-new-secret\n");
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(reset.out, "new password set for " + ann.userId + " (ann@example.com); its sessions have ended\n");
    EXPECT_EQ(reset.out.find("a-new-secret"), std::string::npos);
    EXPECT_EQ(SignIn(http, "ann@example.com", "secret1").Error(), "WrongPassword");
    EXPECT_EQ(http.Get(DocumentPath(ann.userId), ann.access).status, 401);
    Reply again = SignIn(http, "ann@example.com", "a-new-secret");
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(http.Get(DocumentPath(ann.userId), again.body["accessToken"]).status, 200);

    // Erasing bob by his user ID takes his document and sessions; ann keeps hers.
    Ran erased = Admin("delete " + bob.userId);
    ASSERT_EQ(erased.status, 0) << erased.err;
    EXPECT_EQ(erased.out, "deleted the account " + bob.userId + " (bob@example.com) with its documents and sessions\n");
    EXPECT_FALSE(store->ReadDocument("user", bob.userId));
    EXPECT_TRUE(store->ReadDocument("user", ann.userId));
    EXPECT_EQ(http.Get(DocumentPath(bob.userId), bob.access).status, 401);
    EXPECT_EQ(SignIn(http, "bob@example.com", "secret1").Error(), "UserNotFound");
    EXPECT_EQ(Admin("list").out, ann.userId + "\tann@example.com\tpassword\n");
    // The address is free again.
    EXPECT_EQ(http.Send("POST", "/v1/accounts", Json{{"email", "bob@example.com"}, {"password", "secret1"}}).status,
              200);
}

TEST_P(AdminTest, RefusesWhatItCannotDo) {
    Http http(StartServer());
    Player ann = Register(http, "ann@example.com");
    const struct {
        std::string args, input;
        int status;
        std::string err;
    } cases[] = {
        {"delete nobody@example.com", "", 1, "molarion-cloud: no account nobody@example.com\n"},
        {"delete no-such-id", "", 1, "molarion-cloud: no account no-such-id\n"},
        {"reset-password ann@example.com", "short\n", 1, "needs 6 characters or more"},
        {"reset-password ann@example.com", "", 1, "needs 6 characters or more"},
        {"wipe-everything", "", 2, "admin wants list, reset-password"},
        {"delete", "", 2, "admin wants list, reset-password"},
        {"list extra", "", 2, "admin wants list, reset-password"},
    };
    for (const auto& c : cases) {
        Ran ran = Admin(c.args, c.input);
        EXPECT_EQ(ran.status, c.status) << c.args << "\n" << ran.err;
        EXPECT_NE(ran.err.find(c.err), std::string::npos) << c.args << "\n" << ran.err;
        EXPECT_EQ(ran.out, "") << c.args;
    }
    // Nothing changed.
    EXPECT_EQ(SignIn(http, "ann@example.com", "secret1").status, 200);
    EXPECT_EQ(Admin("list").out, ann.userId + "\tann@example.com\tpassword\n");
}

TEST_P(AdminTest, GrantsAndRevokesTheTeachersRole) {
    int port = StartServer();
    Http http(port);
    Player ann = Register(http, "ann@example.com");
    PageClient page(port);
    EXPECT_EQ(page.SignIn("ann@example.com").status, 403) << "not a teacher yet";

    Ran granted = Admin("grant-teacher ANN@example.com");
    ASSERT_EQ(granted.status, 0) << granted.err;
    EXPECT_EQ(granted.out, "the teacher's role granted to " + ann.userId + " (ann@example.com)\n");
    ASSERT_EQ(page.SignIn("ann@example.com").status, 200);
    EXPECT_EQ(page.Change("POST", "/teach/api/classes", Json{{"name", "8A"}}).status, 200);
    // Granting twice is no error; a revoked teacher's page is refused at once.
    EXPECT_EQ(Admin("grant-teacher " + ann.userId).status, 0);
    Ran revoked = Admin("revoke-teacher ann@example.com");
    ASSERT_EQ(revoked.status, 0) << revoked.err;
    EXPECT_EQ(revoked.out, "the teacher's role taken from " + ann.userId + " (ann@example.com)\n");
    EXPECT_EQ(page.Get("/teach/api/classes").status, 403);
    Ran nobody = Admin("grant-teacher nobody@example.com");
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.err, "molarion-cloud: no account nobody@example.com\n");
    EXPECT_EQ(Admin("grant-teacher").status, 2);
}

// The backups docs/SERVER.md gives, taken while the server serves: SQLite's
// online backup and pg_dump, each restored into a fresh store that a new
// server serves with every account and document.
TEST_P(AdminTest, ABackupTakenWhileServingRestores) {
    Http http(StartServer());
    Player ann = Register(http, "ann@example.com");
    const Json fields{{"Passed", Json::array({1, 2, 3})}};
    ASSERT_EQ(
        http.Send("PUT", DocumentPath(ann.userId), Json{{"fields", fields}, {"baseRevision", 0}}, ann.access).status,
        200);

    std::shared_ptr<server::Store> restored;
    if (GetParam() == Backend::Sqlite) {
        const fs::path backup = dir.Path() / "backup.sqlite";
        std::string command =
            "sqlite3 '" + (dir.Path() / "cloud.sqlite").string() + "' \".backup '" + backup.string() + "'\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        restored = server::OpenSqliteStore(backup.string());
    } else {
        const fs::path dump = dir.Path() / "molarion.sql";
        const std::string target = PgCluster::Shared().NewDatabase();
        std::string command = "pg_dump -Fp '" + connection + "' > '" + dump.string() +
                              "' && psql -q -v ON_ERROR_STOP=1 '" + target + "' -f '" + dump.string() + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        restored = server::OpenPostgresStore(target, 2);
    }
    // A new server on the restored store: the same player signs in and finds her progress.
    servers.push_back(std::make_unique<server::CloudServer>(restored, Options()));
    Http again(servers.back()->Start());
    Reply signedIn = SignIn(again, "ann@example.com", "secret1");
    ASSERT_EQ(signedIn.status, 200);
    EXPECT_EQ(signedIn.body["userId"], ann.userId);
    Reply read = again.Get(DocumentPath(ann.userId), signedIn.body["accessToken"]);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["fields"], fields) << read.body.dump();
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

} // namespace
} // namespace server_test

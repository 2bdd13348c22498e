/*
 * Runs the local sign-in service on a real store file and session file, with its tasks driven by
 * the fixture's frame loop. Await steps the engine until a task is done and returns its value or
 * rethrows its error, which AwaitError turns into a code. The service and the test share one
 * store, so a test can act through the service and then look at the rows and bytes it left behind.
 * Restart rebuilds both on the same files to imitate a new run of the game. State changes are
 * reported in a later frame, so a test has to run frames before it checks what a handler saw.
 */
#include "ServicesFixture.h"

#include "engine/Log.h"
#include "services/LocalAuth.h"

#include <future>

using namespace services;
using namespace services_test;

namespace {

class Auth : public ServicesTest {
protected:
    void SetUp() override {
        store = OpenStore();
        auth = std::make_unique<LocalAuthService>(store, SessionFile());
    }
    fs::path SessionFile() const { return dir.Path() / "molarion" / "services.session"; }
    // A new run of the game on the same files.
    void Restart() {
        // The service goes before the store it was built on, and both go before the files are
        // opened again, so the new service has to find its player from what is on disk.
        auth.reset();
        store.reset();
        store = OpenStore();
        auth = std::make_unique<LocalAuthService>(store, SessionFile());
    }
    // SQLite can keep recent writes in the -wal or -journal file beside the database, so a search
    // of the main file alone could miss a leaked secret. A file that does not exist simply adds
    // nothing.
    std::string StoredBytes() const {
        std::string all;
        for (const char* suffix : {"", "-wal", "-journal"}) all += FileBytes(StorePath().string() + suffix);
        return all;
    }

    std::shared_ptr<LocalStore> store;
    // Declared after the store, so it is destroyed first at the end of a test.
    std::unique_ptr<LocalAuthService> auth;
};

TEST(Email, AddressesAreTrimmedLoweredAndChecked) {
    struct Case {
        const char* input;
        const char* normalised; // null: InvalidEmail
    };
    // Spaces around the address are trimmed but one inside it is refused. There must be exactly
    // one @ with text on both sides, and the domain needs a dot with no empty part before, between
    // or after its dots.
    const Case cases[] = {
        {" Ana@Example.COM ", "ana@example.com"},
        {"a.b+c@school.edu.vn", "a.b+c@school.edu.vn"},
        {"", nullptr},
        {"   ", nullptr},
        {"ana", nullptr},
        {"@example.com", nullptr},
        {"ana@", nullptr},
        {"ana@example", nullptr},
        {"a@b@example.com", nullptr},
        {"ana@.example.com", nullptr},
        {"ana@example..com", nullptr},
        {"an a@example.com", nullptr},
        {"ana@example.", nullptr},
    };
    for (const auto& c : cases) {
        if (c.normalised) {
            EXPECT_EQ(NormaliseEmail(c.input), c.normalised) << c.input;
        } else {
            // Only a ServiceError is caught here; an exception of another type leaves the loop and
            // fails the test.
            try {
                NormaliseEmail(c.input);
                ADD_FAILURE() << "accepted '" << c.input << "'";
            } catch (const ServiceError& e) {
                EXPECT_EQ(e.Code(), ErrorCode::InvalidEmail) << c.input;
            }
        }
    }
}

TEST(Password, FewerThanSixCharactersIsWeakCountingCharactersNotBytes) {
    struct Case {
        const char* password;
        bool weak;
    };
    // Five times é is ten bytes in UTF-8, so a check that counted bytes would wrongly pass it as
    // long enough.
    const Case cases[] = {{"", true}, {"12345", true}, {"123456", false}, {"ééééé", true}, {"ééééééé", false}};
    for (const auto& c : cases) {
        bool weak = false;
        try {
            CheckPasswordStrength(c.password);
        } catch (const ServiceError& e) {
            // Only the WeakPassword code counts as weak; a refusal for some other reason leaves
            // the flag false and fails the row.
            weak = e.Code() == ErrorCode::WeakPassword;
        }
        EXPECT_EQ(weak, c.weak) << c.password;
    }
}

// The names are compared as text. The cloud server's tests expect the same spellings in its error
// answers, so renaming one affects more than messages.
TEST(Errors, CodesHaveReadableNames) {
    EXPECT_STREQ(ErrorName(ErrorCode::EmailAlreadyInUse), "EmailAlreadyInUse");
    EXPECT_STREQ(ErrorName(ErrorCode::WrongPassword), "WrongPassword");
    EXPECT_STREQ(ErrorName(ErrorCode::UserNotFound), "UserNotFound");
    EXPECT_STREQ(ErrorName(ErrorCode::InvalidEmail), "InvalidEmail");
    EXPECT_STREQ(ErrorName(ErrorCode::WeakPassword), "WeakPassword");
    EXPECT_STREQ(ServiceError(ErrorCode::NotAvailable, "x").Name(), "NotAvailable");
}

TEST_F(Auth, RegisterSignOutSignInAgain) {
    User made = Await(auth->CreateUserWithEmail("Ana@Example.com", "secret-1"));
    EXPECT_EQ(made.email, "ana@example.com");
    EXPECT_FALSE(made.isAnonymous);
    EXPECT_FALSE(made.userId.empty());
    ASSERT_TRUE(auth->CurrentUser());
    EXPECT_EQ(auth->CurrentUser()->userId, made.userId) << "registering signs the player in";

    auth->SignOut();
    EXPECT_FALSE(auth->CurrentUser());

    // The trailing space and the lower case differ from what was typed at registration; both
    // spellings must lead to the same account.
    auto back = Await(auth->SignInWithEmail("ana@example.com ", "secret-1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->userId, made.userId);
    EXPECT_EQ(auth->CurrentUser(), back);
}

// The account is made and signed out first, so the final check can show that none of the refusals
// signed anyone in.
TEST_F(Auth, RefusalsCarryTheirCodes) {
    Await(auth->CreateUserWithEmail("ana@example.com", "secret-1"));
    auth->SignOut();
    EXPECT_EQ(AwaitError(auth->SignInWithEmail("ana@example.com", "secret-2")), ErrorCode::WrongPassword);
    // An empty password is simply wrong at sign-in. Strength is judged only when an account is
    // created, as with "12345" below.
    EXPECT_EQ(AwaitError(auth->SignInWithEmail("ana@example.com", "")), ErrorCode::WrongPassword);
    EXPECT_EQ(AwaitError(auth->SignInWithEmail("bob@example.com", "secret-1")), ErrorCode::UserNotFound);
    EXPECT_EQ(AwaitError(auth->SignInWithEmail("bob", "secret-1")), ErrorCode::InvalidEmail);
    // The address is normalised before it is looked up, so capitals cannot make a second account
    // for it.
    EXPECT_EQ(AwaitError(auth->CreateUserWithEmail("ANA@example.com", "other-secret")), ErrorCode::EmailAlreadyInUse);
    EXPECT_EQ(AwaitError(auth->CreateUserWithEmail("bob@example.com", "12345")), ErrorCode::WeakPassword);
    EXPECT_EQ(AwaitError(auth->CreateUserWithEmail("", "secret-1")), ErrorCode::InvalidEmail);
    EXPECT_FALSE(auth->CurrentUser()) << "no refusal signs anyone in";
}

TEST_F(Auth, PasswordsAreKeptOnlyAsArgon2idHashesAndNeverLogged) {
    // Capturing starts before the first password is used, so lines logged during registration are
    // searched too.
    engine::LogCapture log;
    const std::string password = "correct horse battery";
    User made = Await(auth->CreateUserWithEmail("ana@example.com", password));
    auth->SignOut();
    Await(auth->SignInWithEmail("ana@example.com", password));
    // The wrong attempt contains the real password, so the search below would also find a log line
    // that quoted a failed attempt.
    EXPECT_EQ(AwaitError(auth->SignInWithEmail("ana@example.com", "wrong " + password)), ErrorCode::WrongPassword);

    auto row = store->AccountById(made.userId);
    ASSERT_TRUE(row);
    // rfind with position 0 can match only at the very start, so this asks whether the hash begins
    // with the Argon2id marker.
    EXPECT_EQ(row->passwordHash.rfind("$argon2id$", 0), 0u) << row->passwordHash;
    EXPECT_EQ(StoredBytes().find(password), std::string::npos);
    EXPECT_EQ(FileBytes(SessionFile()).find(password), std::string::npos);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(password), std::string::npos) << line.text;
}

TEST_F(Auth, HashingRunsOffTheMainThread) {
    // Both background workers wait on a latch: a password hash can only run
    // there once it opens, while frames keep going on the main thread.
    std::promise<void> open;
    // Each posted job gets its own copy of the shared future, and all copies open together when
    // the promise is set.
    std::shared_future<void> latch = open.get_future().share();
    for (int i = 0; i < 2; ++i) engine.PostToBackground([latch] { latch.wait(); });
    // Started by hand rather than through Await, which throws when the task is not done, and here
    // the task must be seen unfinished.
    auto out = std::make_shared<Outcome<User>>();
    engine::StartTask(Capture<User>(auth->CreateUserWithEmail("ana@example.com", "secret-1"), out));
    for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
    EXPECT_FALSE(out->done) << "the registration finished without its background work";
    // The frames went on while the hash was waiting; a hash on the main thread would have finished
    // the task or held up the steps.
    EXPECT_EQ(engine.FrameCount(), 10u);
    open.set_value();
    run.RunUntilIdle(60);
    ASSERT_TRUE(out->done);
    EXPECT_FALSE(out->error);
}

TEST_F(Auth, StateChangeIsReportedWhenAttachedAndAfterEveryChangeInALaterFrame) {
    std::vector<std::string> seen;
    // The handler asks for the current user when it runs, so each entry records the state at the
    // time of the report.
    int id = auth->AddStateChanged([&] { seen.push_back(ToText(auth->CurrentUser())); });
    EXPECT_TRUE(seen.empty()) << "never inside the call that attached it";
    run.Frame();
    EXPECT_EQ(seen, std::vector<std::string>{"none"});

    User made = Await(auth->CreateUserWithEmail("ana@example.com", "secret-1"));
    // No extra frame is needed: Await has already run frames, and the report came with them.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], made.userId);

    auth->SignOut();
    // The sign-out itself takes effect at once, but its report waits for the next frame.
    EXPECT_EQ(seen.size(), 2u);
    run.Frame();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], "none");

    auth->SignOut(); // nobody signed in: no change, no report
    run.Frames(2);
    EXPECT_EQ(seen.size(), 3u);

    Await(auth->SignInWithEmail("ana@example.com", "secret-1"));
    auth->RemoveStateChanged(id);
    auth->SignOut();
    run.Frames(2);
    // The four are the attachment, the registration, the first sign-out and the second sign-in.
    EXPECT_EQ(seen.size(), 4u) << "a removed handler hears nothing more";
}

TEST_F(Auth, TheSignedInPlayerIsRememberedAcrossRestartsBySessionSecret) {
    User made = Await(auth->CreateUserWithEmail("ana@example.com", "secret-1"));
    // There is no sign-out before the restart, so the session file and the stored session are both
    // still in place.
    Restart();
    ASSERT_TRUE(auth->CurrentUser());
    EXPECT_EQ(auth->CurrentUser()->userId, made.userId);
    std::vector<std::string> seen;
    auth->AddStateChanged([&] { seen.push_back(ToText(auth->CurrentUser())); });
    run.Frame();
    EXPECT_EQ(seen, std::vector<std::string>{made.userId}) << "the first report names the remembered player";

    // The secret is in the session file, only its hash in the store.
    std::string secret = FileBytes(SessionFile());
    // Stops the test on a wrong length, because searching for an empty secret would match anywhere
    // and make the next check meaningless.
    ASSERT_EQ(secret.size(), 64u);
    EXPECT_EQ(StoredBytes().find(secret), std::string::npos);
    auto session = store->LoadSession();
    ASSERT_TRUE(session);
    EXPECT_NE(session->secretHash, secret);

    // A session file that does not match the store signs nobody in.
    { std::ofstream(SessionFile(), std::ios::trunc) << std::string(64, 'a'); }
    // The made-up secret has the right length of 64, so it is refused for not matching the stored
    // hash and not for its shape.
    Restart();
    EXPECT_FALSE(auth->CurrentUser());

    Await(auth->SignInWithEmail("ana@example.com", "secret-1"));
    auth->SignOut();
    Restart();
    EXPECT_FALSE(auth->CurrentUser()) << "a signed-out player is not remembered";

    // The store forgets a session in the background; a sign-in right after
    // a sign-out keeps its own.
    Await(auth->SignInWithEmail("ana@example.com", "secret-1"));
    auth->SignOut();
    Await(auth->SignInWithEmail("ana@example.com", "secret-1"));
    // If the delayed removal took away whatever session was stored, it would delete the new one,
    // and this restart would find nobody signed in.
    Restart();
    ASSERT_TRUE(auth->CurrentUser());
    EXPECT_EQ(auth->CurrentUser()->userId, made.userId);
}

TEST_F(Auth, AGuestPlaysAtOnceAndKeepsItsIdWhenRegistering) {
    User guest = Await(auth->SignInAnonymously());
    EXPECT_TRUE(guest.isAnonymous);
    EXPECT_TRUE(guest.email.empty());
    EXPECT_EQ(Await(auth->SignInAnonymously()).userId, guest.userId) << "the signed-in guest is reused";
    Restart();
    ASSERT_TRUE(auth->CurrentUser()) << "a guest is remembered too";
    EXPECT_EQ(auth->CurrentUser()->userId, guest.userId);

    // The computer keeps its guest: after another player, and after a
    // restart, playing without an account comes back to the same guest.
    Await(auth->CreateUserWithEmail("bob@example.com", "secret-1"));
    auth->SignOut();
    Restart();
    Await(auth->SignInAnonymously());
    // A copy, because the current user changes with the linking and sign-out below while the
    // guest's ID is still needed for comparison.
    User second = *auth->CurrentUser();
    EXPECT_EQ(second.userId, guest.userId);
    EXPECT_EQ(AwaitError(auth->LinkWithEmail("bob@example.com", "secret-2")), ErrorCode::EmailAlreadyInUse);
    EXPECT_EQ(AwaitError(auth->LinkWithEmail("ana@example.com", "12345")), ErrorCode::WeakPassword);

    // The two refused attempts left the guest as it was. Linking adds the address and password to
    // the same user ID, so whatever is kept under that ID stays with the player.
    User linked = Await(auth->LinkWithEmail("Ana@example.com", "secret-2"));
    EXPECT_EQ(linked.userId, second.userId);
    EXPECT_FALSE(linked.isAnonymous);
    EXPECT_EQ(auth->CurrentUser(), linked);
    // Once linked, the user is no longer a guest, so a second link is refused even with an unused
    // address. After sign-out the same call fails with NotSignedIn instead.
    EXPECT_EQ(AwaitError(auth->LinkWithEmail("cat@example.com", "secret-3")), ErrorCode::AlreadyRegistered);

    auth->SignOut();
    EXPECT_EQ(AwaitError(auth->LinkWithEmail("cat@example.com", "secret-3")), ErrorCode::NotSignedIn);
    // Registered, the guest signs in with the address; a new guest plays now.
    EXPECT_NE(Await(auth->SignInAnonymously()).userId, guest.userId);
    // Signing in with the address works straight from the new guest's session and returns the ID
    // the first guest had from the start.
    auto back = Await(auth->SignInWithEmail("ana@example.com", "secret-2"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->userId, second.userId);
}

TEST_F(Auth, OtherProvidersAreNotAvailableHere) {
    // Caught by hand because AwaitError gives only the code, and the message text is checked here
    // as well.
    try {
        Await(auth->SignInWithCredential(Credential{Credential::Provider::Google, "token"}));
        ADD_FAILURE() << "signed in with a Google credential";
    } catch (const ServiceError& e) {
        EXPECT_EQ(e.Code(), ErrorCode::NotAvailable);
        EXPECT_NE(std::string(e.what()).find("not available on this device"), std::string::npos);
    }
    EXPECT_FALSE(auth->CurrentUser());
}

} // namespace

// The way into the game, headless and end to end: "Loading Scene" driven by
// its controls as a player (or a script) drives them.
#include "account/CloudController.h"
#include "account/GameManager.h"
#include "account/LoadingUI.h"
#include "account/QualityController.h"
#include "account/SavingSystem.h"
#include "core/Mediator.h"
#include "core/Utils.h"
#include "services/LocalDocuments.h"
#include "engine/Log.h"
#include "engine/Quality.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "lab/draw/Particles.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "ui/LanguageController.h"
#include "ui/NotificationPermissionPanel.h"
#include "ui/Speech.h"
#include "support/AccountWorld.h"
#include "support/RealTime.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using account::CloudController;
using account::GameManager;
using engine::LogLevel;

namespace {

// Hands out the progress lists as the quiz controller does.
class ProgressLists : public engine::Component, public account::ISaveable {
public:
    // The lists are read from the GameManager at the moment of the save and not kept here, so
    // SaveProgress just has to fill them before it calls Save.
    account::StateMap CaptureState() override {
        auto* gm = GameManager::Instance();
        return {{account::SaveKey::Passed, engine::Value::FromList(gm->passes)},
                {account::SaveKey::Opened, engine::Value::FromList(gm->opened)}};
    }
    // Puts nothing back, so a load does not change the GameManager's lists through this component.
    void RestoreState(const account::StateMap&) override {}
};

class FrontEnd : public ::testing::Test, public support::AccountWorld {
protected:
    // Each test body starts after a first launch. A test that needs another store or other server
    // options sets them, then calls Restart and Launch again.
    FrontEnd() { Launch(); }

    // Also needed after each Restart, which by itself leaves no scene loaded for the tests to
    // drive.
    void Launch() {
        scenes::RegisterLabScene();
        scenes::RegisterLoadingScene();
        E().LoadScene(account::kLoadingScene);
        Wait();
        // The reminders' question comes first on a fresh store: not now.
        if (E().Find(ui::kNotificationDenyButtonName)) {
            // The result is not asserted, so a launch on which the button takes no click still
            // goes on.
            engine::ui::UiDriver(E()).Click(ui::kNotificationDenyButtonName);
            Wait();
        }
    }
    // The default is long enough for a press, a local request and the change of panel that
    // follows; scene changes in the tests below are given a full second.
    void Wait(double seconds = 0.6) { Runner().RunFor(seconds); }
    // Frames until `done` holds, in real time: for requests on the network.
    bool Until(const std::function<bool()>& done, double seconds = 20) {
        // False means the time ran out before `done` held, so callers assert on the result. The
        // short wait afterwards lets the screen follow the change.
        if (!support::FramesUntil(Runner(), done, seconds)) return false;
        Wait(0.2);
        return true;
    }
    void Click(const std::string& name) {
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(name)) << "no control '" << name << "' takes a click";
        Wait();
    }
    // The click gives the field the focus, the old text is cleared, and the empty name then sends
    // the text to whatever has the focus. Without the clearing, a second try in the same field
    // would be added to the first.
    void Type(const std::string& field, const std::string& text) {
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(field));
        auto* f = E().Find(field)->GetComponent<engine::ui::TextField>();
        f->SetText("");
        ASSERT_TRUE(engine::ui::UiDriver(E()).Type("", text));
    }
    // Runs two frames, far fewer than Click does. A key that starts a request needs a Wait after
    // it, as in the keyboard sign-in test.
    void Key(const std::string& key) {
        E().PressKey(key);
        Runner().Frames(2);
    }
    // False for a control that is hidden and also for one that does not exist, so a negative check
    // does not tell the two apart.
    bool Shown(const std::string& name) {
        auto* obj = E().Find(name);
        return obj && obj->ActiveInHierarchy();
    }
    // Looked up at each call because a restart or a change of scene replaces it. BoxTitle and
    // BoxText need the loading scene to be in.
    account::MessagePresenter* Box() { return E().FindObjectOfType<account::MessagePresenter>(); }
    std::string BoxTitle() { return Box()->titleUI->text; }
    std::string BoxText() { return Box()->messageUI->text; }

    // Needs the sign-in panel on the screen. It does not check the outcome, so tests of refused
    // input can use it too.
    void SignIn(const std::string& email, const std::string& password) {
        Type(scenes::kEmailField, email);
        Type(scenes::kPasswordField, password);
        Click(scenes::kSignInButton);
    }
    // Starts from the sign-in panel, whose button opens the registration. After a refusal the
    // player is still on the registration panel, and the caller has to go back before the next
    // call.
    void Register(const std::string& email, const std::string& password) {
        Click(scenes::kOpenRegisterButton);
        Type(scenes::kRegisterEmailField, email);
        Type(scenes::kRegisterPasswordField, password);
        Click(scenes::kCreateAccountButton);
    }
    // Saves the progress lists as the quiz does after a pass.
    void SaveProgress(std::vector<int32_t> passes, std::vector<int32_t> opened) {
        // A temporary object stands in for the quiz: one component gives the lists, one marks the
        // object as saveable and one does the saving.
        auto* obj = E().CreateObject("Quiz progress");
        obj->AddComponent<account::SaveableEntity>();
        obj->AddComponent<ProgressLists>();
        auto* saver = obj->AddComponent<account::SavingSystem>();
        Wait(); // the quiz scene's load first
        auto* gm = GameManager::Instance();
        // Set after the wait, because a load still under way could replace the lists with those of
        // the stored document.
        gm->passes = std::move(passes);
        gm->opened = std::move(opened);
        saver->Save();
        Wait();
        // Removed once the save has had its time, so that a second call does not leave two savers
        // in the scene.
        E().Destroy(obj);
        Runner().Frames(1);
    }
    // A reference to the live list, not a copy: comparisons see its present content, with order
    // and duplicates counting.
    std::vector<int32_t>& Passes() { return GameManager::Instance()->passes; }
    std::vector<int32_t>& Opened() { return GameManager::Instance()->opened; }
    // Valid just while somebody is signed in, because it dereferences the optional user. Tests
    // that expect nobody look at `user` itself.
    const services::User& Player() { return *CloudController::Instance()->user; }

    // Members are built before the constructor's body runs, so this also catches the lines of the
    // first Launch, among them "GameManager start". It goes on collecting through a Restart in the
    // same test.
    engine::LogCapture log;
};

using List = std::vector<int32_t>;

// A coroutine, so its parameters are taken by value: a reference to a temporary would dangle after
// the first suspension. The shared result outlives whichever side ends first, and stays empty
// until the read is done.
engine::Task<void> ReadDocument(std::string id, std::shared_ptr<std::optional<services::Document>> out) {
    *out = co_await services::App::DefaultInstance()->Database().Read("user", id);
}

// The database is a plain pointer and must outlive the task. The result is the document after the
// merge, not just the fields sent, which lets a test see what the store made of both sides.
engine::Task<void> WriteMergedInto(services::DocumentDatabase* db, std::string id, services::Document fields,
                                   std::shared_ptr<std::optional<services::Document>> out) {
    *out = co_await db->WriteMerged("user", std::move(id), std::move(fields));
}

TEST_F(FrontEnd, NobodySignedInLandsOnTheSignInPanelAfterTheWait) {
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_FALSE(Shown(scenes::kSceneSelectionPanel));
    // The waiting text has to be gone as well, or the player would see a panel and a message that
    // something is still loading.
    EXPECT_FALSE(Shown(scenes::kProgressText));
    EXPECT_FALSE(Box()->IsOpen());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "GameManager start"));
}

TEST_F(FrontEnd, AGuestPlaysAtOnceThenRegistersAndKeepsTheProgress) {
    Click(scenes::kGuestButton);
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    ASSERT_TRUE(Player().isAnonymous);
    // Copied, because the user changes with the registration and the sign-out below.
    const std::string guestId = Player().userId;
    SaveProgress({1, 2}, {11});

    Click(scenes::kSettingsButton);
    ASSERT_TRUE(Shown(scenes::kSettingsPanel));
    EXPECT_EQ(E().Find(scenes::kPlayerName)->GetComponent<engine::ui::Text>()->text, "Guest");
    ASSERT_TRUE(Shown(scenes::kGuestEmailField));
    Type(scenes::kGuestEmailField, "pupil@example.com");
    Type(scenes::kGuestPasswordField, "kept-secret");
    Click(scenes::kRegisterGuestButton);
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // The account keeps the guest's id, and with it the document stored under that id. That is why
    // the lists {1, 2} and {11} can come back after the sign-in at the end.
    EXPECT_EQ(Player().userId, guestId);
    EXPECT_FALSE(Player().isAnonymous);
    EXPECT_EQ(Passes(), (List{1, 2}));

    Click(scenes::kSignOutButton);
    ASSERT_TRUE(Shown(scenes::kSignInPanel));
    // With the lists empty at this point, what is found after the next sign-in must have been read
    // from the document.
    EXPECT_TRUE(Passes().empty());
    EXPECT_TRUE(Opened().empty());
    SignIn("pupil@example.com", "kept-secret");
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_EQ(Player().userId, guestId);
    EXPECT_EQ(Passes(), (List{1, 2}));
    EXPECT_EQ(Opened(), (List{11}));
}

// The guest of this computer through a sign-out, a refused registration and
// a switch to another player: what they earned always comes back to them,
// and nobody else's lists leak in.
TEST_F(FrontEnd, AGuestKeepsTheirProgressAcrossSignOutsRefusalsAndOtherPlayers) {
    // Ana's lists {8} and {40} are stored first and read again at the very end, after the guest
    // has played in between.
    Register("ana@example.com", "secret12");
    SaveProgress({8}, {40});
    Click(scenes::kSignOutButton); // a registered player signs out at once
    ASSERT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_FALSE(Shown(scenes::kGoogleButton)) << "no Google client is configured";
    EXPECT_TRUE(Shown(scenes::kGuestButton));

    Click(scenes::kGuestButton);
    const std::string guestId = Player().userId;
    EXPECT_TRUE(Passes().empty()) << "a new guest starts from nothing";
    // Kept to the end of the test, which works because the loading scene is not loaded again in
    // it.
    auto* who = E().Find(scenes::kPlayerLabel)->GetComponent<engine::ui::Text>();
    EXPECT_EQ(who->text, "Playing as: Guest");
    SaveProgress({1, 2}, {11});

    // Signing out, the guest is told first where the progress stays;
    // Cancel keeps them signed in.
    Click(scenes::kSignOutButton);
    ASSERT_TRUE(Box()->IsOpen());
    EXPECT_NE(BoxText().find("stays on this computer"), std::string::npos) << BoxText();
    // Escape is the Cancel of this box; the user must still be there afterwards.
    Key("escape");
    EXPECT_FALSE(Box()->IsOpen());
    ASSERT_TRUE(CloudController::Instance()->user);
    Click(scenes::kSignOutButton);
    // The first choice goes through with the sign-out.
    Click(scenes::kMessageChoiceButtons[0]);
    ASSERT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_TRUE(Passes().empty());

    // Playing without an account again is the same guest, with their lists.
    Click(scenes::kGuestButton);
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // The same id shows that the guest account was found again and not made anew, so its document
    // still belongs to it.
    EXPECT_EQ(Player().userId, guestId);
    EXPECT_EQ(Passes(), (List{1, 2}));
    EXPECT_EQ(Opened(), (List{11}));

    // A refused "Register address" leaves them on the settings, the same guest.
    Click(scenes::kSettingsButton);
    // The first pair is refused for its address, which ana took at the start, the second for its
    // password: "abc" has 3 characters and 6 are needed.
    for (auto [email, password, message] :
         {std::tuple{"ana@example.com", "another1", "An account already uses this address"},
          std::tuple{"pupil@example.com", "abc", "The password must have at least 6 characters"}}) {
        Type(scenes::kGuestEmailField, email);
        Type(scenes::kGuestPasswordField, password);
        Click(scenes::kRegisterGuestButton);
        ASSERT_TRUE(Box()->IsOpen());
        EXPECT_EQ(BoxTitle(), "Register failed");
        EXPECT_EQ(BoxText(), message);
        EXPECT_TRUE(Shown(scenes::kSettingsPanel));
        // A guest registers from the settings, so a refusal must not carry them to the
        // registration panel, even though the box has the same title as there.
        EXPECT_FALSE(Shown(scenes::kRegisterPanel));
        EXPECT_EQ(Player().userId, guestId);
        EXPECT_TRUE(Player().isAnonymous);
        // The box has to be closed before the next pair can be typed into the fields behind it.
        Click(scenes::kCloseMessageButton);
    }
    EXPECT_EQ(Passes(), (List{1, 2}));

    // Another player signs in over the guest (no sign-out between): the
    // guest's lists are gone before that player's document is read.
    auto* cloud = CloudController::Instance();
    // Goes straight to the controller and past the panels, so that no sign-out empties the lists
    // between the two players.
    engine::StartTask(cloud->Register("new@example.com", "secret12"), cloud);
    Wait(1);
    ASSERT_EQ(Player().email, "new@example.com");
    // The new account has no document, so anything found here would be the guest's {1, 2} or {11}.
    EXPECT_TRUE(Passes().empty());
    EXPECT_TRUE(Opened().empty());
    engine::StartTask(cloud->LoginWithEmail("ana@example.com", "secret12"), cloud);
    Wait(1);
    // Exactly ana's {8}: neither the guest's passes nor the empty lists of the account in between
    // may show.
    EXPECT_EQ(Passes(), (List{8}));
    EXPECT_EQ(Opened(), (List{40}));
    EXPECT_EQ(who->text, "Playing as: ana@example.com");
}

// Two copies of the game on one computer save into one store: neither
// undoes the other's passes.
TEST_F(FrontEnd, TwoCopiesSavingIntoOneStoreKeepEveryPass) {
    Register("ana@example.com", "secret12");
    SaveProgress({1, 2, 3, 4, 5, 6, 7, 8}, {40});
    // The other copy, which read the document before those passes.
    std::string error;
    // A second handle on the same file takes the part of the other copy of the game.
    auto otherStore = std::shared_ptr<services::LocalStore>(services::LocalStore::Open(StorePath(), error));
    ASSERT_TRUE(otherStore) << error;
    // Both databases share one sign-in, so both write to the document of the same player.
    auto& auth = services::App::DefaultInstance()->Auth();
    services::LocalDocumentDatabase other(otherStore, auth);
    auto written = std::make_shared<std::optional<services::Document>>();
    // The other copy sends pass 9 and a hint count, but neither the passes 1 to 8 nor an "Opened"
    // list.
    services::Document saved{{"Passed", engine::Value::FromList(std::vector<int32_t>{9})}, {"Hints", engine::Value("3")}};
    engine::StartTask(WriteMergedInto(&other, Player().userId, saved, written));
    Wait();
    ASSERT_TRUE(*written);
    // The lists are joined and not replaced: 1 to 8 from the store and 9 from the other copy make
    // nine passes. "Opened" was not sent and keeps its {40}.
    EXPECT_EQ(core::Utils::ObjectToListInt((*written)->at("Passed")), (List{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(core::Utils::ObjectToListInt((*written)->at("Opened")), (List{40}));
    // And this copy's next save keeps the other's pass.
    SaveProgress({1, 2, 3, 4, 5, 6, 7, 8, 10}, {40});
    auto doc = std::make_shared<std::optional<services::Document>>();
    engine::StartTask(ReadDocument(Player().userId, doc));
    Wait();
    ASSERT_TRUE(*doc);
    EXPECT_EQ(core::Utils::ObjectToListInt((*doc)->at("Passed")), (List{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The same ten passes in two orders. The stored list had 1 to 9 and gains 10 at its end; the
    // list in play had 1 to 8 and 10 and gains 9 at its end. A comparison that expects one order
    // for both would fail.
    EXPECT_EQ(Passes(), (List{1, 2, 3, 4, 5, 6, 7, 8, 10, 9})) << "the lists in play follow the merged document";
}

// The player's files are the player's: owner-only files in an owner-only folder.
TEST_F(FrontEnd, TheStoreAndItsFolderAreTheOwnersOnly) {
    Click(scenes::kGuestButton);
    SaveProgress({1}, {});
    namespace fs = std::filesystem;
    // The mask keeps the nine read, write and execute bits and drops the special ones. The file
    // must then be exactly 0600 and the folder 0700, whatever the umask of the machine is.
    EXPECT_EQ(fs::status(StorePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(StorePath().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // A store an older version left open to everyone is tightened at start.
    fs::permissions(StorePath(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    // The `add` option leaves the owner's bits in place: the file goes from 0600 to 0644 and the
    // folder from 0700 to 0705. The same two checks after the restart then show that both were
    // narrowed again.
    fs::permissions(StorePath().parent_path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    Restart();
    Launch();
    EXPECT_EQ(fs::status(StorePath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(StorePath().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The server is away: the box offers to try again or to play on this
// computer, never a screen with nothing to press.
TEST_F(FrontEnd, AServerThatDoesNotAnswerOffersTryAgainAndPlayingOnThisComputer) {
    // The first launch has already run on the default options, so the new ones take effect with
    // the Restart and Launch below.
    options.serverUrl = "http://127.0.0.1:9"; // nothing listens there
    // Kept short because the refusals are waited for in real time, more than once.
    options.serverTimeout = std::chrono::milliseconds(300);
    Restart();
    Launch();
    // Uses Until and not Wait, because the answer depends on the network and not on the number of
    // frames run.
    ASSERT_TRUE(Until([&] { return Box()->IsOpen(); }));
    EXPECT_EQ(BoxText(), CloudController::kCannotConnect);
    EXPECT_TRUE(Shown(scenes::kMessageChoiceButtons[0]));
    EXPECT_TRUE(Shown(scenes::kMessageChoiceButtons[1]));
    EXPECT_FALSE(Shown(scenes::kCloseMessageButton));
    Click(scenes::kMessageChoiceButtons[0]);
    ASSERT_TRUE(Until([&] { return Box()->IsOpen(); })) << "still away: asked again";
    // The second choice gives up on the server and goes on with the local store, which leads to
    // the ordinary sign-in panel.
    Click(scenes::kMessageChoiceButtons[1]);
    ASSERT_TRUE(Until([&] { return Shown(scenes::kSignInPanel); }));
    EXPECT_FALSE(Box()->IsOpen());
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_TRUE(Shown(scenes::kGuestButton));
    Click(scenes::kGuestButton);
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // The guest's account went into the file on this computer, so the choice changed where things
    // are kept and not just which panel is shown.
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
}

TEST_F(FrontEnd, RegisterSignOutAndSignInAgainWithTheDocumentFillingTheLists) {
    Register("ana@example.com", "secret12");
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "email: ana@example.com"));
    // A repeated pass and a list out of order, on purpose: the first save of a new account has
    // nothing to join with, so both must come back exactly as they were.
    SaveProgress({4, 4, 9}, {26, 11});
    Click(scenes::kSignOutButton);
    ASSERT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_TRUE(Passes().empty());
    SignIn("ana@example.com", "secret12");
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_EQ(Passes(), (List{4, 4, 9}));
    EXPECT_EQ(Opened(), (List{26, 11}));
    EXPECT_EQ(E().Settings().GetString("email"), "ana@example.com");
}

TEST_F(FrontEnd, ARestartWithARememberedPlayerLandsOnTheSceneSelection) {
    Register("ana@example.com", "secret12");
    SaveProgress({3}, {7});
    // Copied before the restart, which takes the controller and its user away.
    const std::string id = Player().userId;
    Restart();
    Launch();
    // No sign-in is typed after the restart: the player and both lists come from what the first
    // run stored.
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_FALSE(Shown(scenes::kSignInPanel));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Signed in " + id));
    EXPECT_EQ(Passes(), (List{3}));
    EXPECT_EQ(Opened(), (List{7}));
}

TEST_F(FrontEnd, ASaveWritesTheDocumentAndTheSettingsCopies) {
    Register("ana@example.com", "secret12");
    SaveProgress({5, 6}, {80});
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Write data completed"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "end save"));
    // The settings hold each list as text, the document holds it as a list value; that is why the
    // comparison here goes through ToText and the one below does not.
    EXPECT_EQ(E().Settings().GetString("Passed"), engine::Value::FromList(List{5, 6}).ToText());
    EXPECT_EQ(E().Settings().GetString("Opened"), engine::Value::FromList(List{80}).ToText());
    auto out = std::make_shared<std::optional<services::Document>>();
    engine::StartTask(ReadDocument(Player().userId, out));
    Wait();
    // `out` points to an optional, which is still empty if the read found nothing or has not
    // finished. It must be checked before the double dereference.
    ASSERT_TRUE(out->has_value());
    EXPECT_EQ((**out).at("Passed"), engine::Value::FromList(List{5, 6}));
}

TEST_F(FrontEnd, ChangeAccountThenAnotherAccountGivesThatAccountsLists) {
    Register("ana@example.com", "secret12");
    SaveProgress({1}, {11});
    Click(scenes::kSignOutButton);
    Register("ben@example.com", "secret34");
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_TRUE(Passes().empty()) << "ben has no document";
    EXPECT_TRUE(Opened().empty());
    // These lists share no number with ana's {1} and {11}, so a list from the wrong account would
    // be seen at once.
    SaveProgress({2, 3}, {26});
    Click(scenes::kSignOutButton);
    SignIn("ana@example.com", "secret12");
    EXPECT_EQ(Passes(), (List{1}));
    EXPECT_EQ(Opened(), (List{11}));
    Click(scenes::kSignOutButton);
    SignIn("ben@example.com", "secret34");
    EXPECT_EQ(Passes(), (List{2, 3}));
    EXPECT_EQ(Opened(), (List{26}));
}

// What the player is told, under which title, and where they are left.
TEST_F(FrontEnd, BadInputIsToldUnderItsTitleAndNoPasswordIsWrittenAnywhere) {
    Register("ana@example.com", "secret12");
    Click(scenes::kSignOutButton);
    struct Case {
        bool registering;
        const char* email;
        const char* password;
        const char* title;
        const char* message;
        // Where the player must still be once the box is up: a refusal does not move them to
        // another panel.
        const char* panel;
        const char* code; // kept in the log; null: refused before anything is sent
    };
    const Case cases[] = {
        {false, "ana@example.com", "wrong-pass1", "Login failed", "The password is not right", scenes::kSignInPanel, "WrongPassword"},
        {false, "nobody@example.com", "secret99", "Login failed", "No account uses this address", scenes::kSignInPanel, "UserNotFound"},
        {false, "not an address", "secret99", "Login failed", "This is not an e-mail address", scenes::kSignInPanel, "InvalidEmail"},
        {false, "ana@example.com", "", "Login failed", "Please enter an e-mail address and a password", scenes::kSignInPanel, nullptr},
        {true, "ana@example.com", "another1", "Register failed", "An account already uses this address", scenes::kRegisterPanel, "EmailAlreadyInUse"},
        {true, "ana@", "another1", "Register failed", "This is not an e-mail address", scenes::kRegisterPanel, "InvalidEmail"},
        {true, "", "another1", "Register failed", "Please enter an e-mail address and a password", scenes::kRegisterPanel, nullptr},
        {true, "cy@example.com", "abc", "Register failed", "The password must have at least 6 characters", scenes::kRegisterPanel, "WeakPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.message);
        // Marks where this case's lines begin. Without it a code logged by an earlier case would
        // satisfy a later one, as "InvalidEmail" is expected twice.
        const size_t before = log.Lines().size();
        if (c.registering) Register(c.email, c.password);
        else SignIn(c.email, c.password);
        ASSERT_TRUE(Box()->IsOpen());
        std::vector<std::string> said;
        for (size_t i = before; i < log.Lines().size(); ++i) said.push_back(log.Lines()[i].text);
        auto saidLine = [&](const std::string& prefix) {
            // Searching backwards from position 0 can match just the beginning of the line, which
            // makes this a test for a prefix.
            return std::any_of(said.begin(), said.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        // The code stays in the log; an empty form never reaches the services.
        if (c.code) EXPECT_TRUE(saidLine(std::string("shown to the player: ") + c.code));
        else EXPECT_FALSE(saidLine("email: "));
        // The keys stay in the box until it closes.
        auto* keys = E().FindObjectOfType<engine::ui::KeyboardFocus>();
        EXPECT_EQ(keys->Focused()->Name(), scenes::kCloseMessageButton);
        // The close button is the single stop in this box, so Tab has to come back to it and not
        // reach the form behind.
        Key("tab");
        EXPECT_EQ(keys->Focused()->Name(), scenes::kCloseMessageButton);
        EXPECT_EQ(BoxTitle(), c.title);
        EXPECT_EQ(BoxText(), c.message);
        EXPECT_TRUE(Shown(c.panel));
        // Neither a refused sign-in nor a refused registration may leave a user behind.
        EXPECT_FALSE(CloudController::Instance()->user.has_value());
        Key("escape");
        EXPECT_FALSE(Box()->IsOpen()) << "Escape closes the box";
        // Register begins with a button of the sign-in panel, so a refused registration has to be
        // left before the next case.
        if (c.registering) Click(scenes::kBackToSignInButton);
    }
    // Passwords that were accepted and passwords that were refused are both looked for, first in
    // the whole log and then in the files.
    for (const char* secret : {"secret12", "wrong-pass1", "another1", "secret99"}) {
        for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        // Goes through sub-folders too, so the settings, the store and whatever else is written
        // under the data folder are covered.
        for (const auto& file : std::filesystem::recursive_directory_iterator(dir.Path())) {
            if (!file.is_regular_file()) continue;
            // The file is searched as raw content, so a password would also be found in the middle
            // of a binary database.
            EXPECT_EQ(support::ReadAll(file.path()).find(secret), std::string::npos) << file.path();
        }
    }
}

TEST_F(FrontEnd, TheLabGoesBackToTheSceneSelectionNotTheSignIn) {
    Register("ana@example.com", "secret12");
    Click(scenes::kLabButton);
    Wait(1);
    ASSERT_NE(E().Find(scenes::kBurnerButtonName), nullptr) << "the lab is loaded";
    // The loading scene's objects are gone while the lab is in, so the panel seen after the way
    // back belongs to a new LoadingUI.
    EXPECT_EQ(E().FindObjectOfType<account::LoadingUI>(), nullptr);
    Click(scenes::kBackToMenuName);
    Wait(1);
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
    EXPECT_FALSE(Shown(scenes::kSignInPanel));
    // The GameManager must point to the LoadingUI of the scene just loaded, not to the one that
    // went away with the first loading scene.
    EXPECT_EQ(GameManager::Instance()->ui.Get(), E().FindObjectOfType<account::LoadingUI>());
}

TEST_F(FrontEnd, ALabStartedWithNobodySignedInGoesBackToTheSignIn) {
    // Leaves the loading scene without signing in, so the way back has no user from whom to choose
    // the selection panel.
    E().LoadScene(scenes::kLabScene);
    Wait(1);
    Click(scenes::kBackToMenuName);
    Wait(1);
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_FALSE(Shown(scenes::kSceneSelectionPanel));
}

TEST_F(FrontEnd, TheQuizButtonWithoutAQuizSceneLeavesThePlayerWhereTheyAre) {
    Click(scenes::kGuestButton);
    // Launch registers the lab and the loading scene but no quiz, so this press asks for a scene
    // that cannot be loaded. It must end in a logged error and not in an empty screen.
    Click(scenes::kQuizButton);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Error, "QuizScene"));
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
}

TEST_F(FrontEnd, TheLogOutMessageSignsOutAndShowsTheSignIn) {
    Click(scenes::kGuestButton);
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // Put in by hand, so that the check for an empty list at the end has something to see removed.
    GameManager::Instance()->passes = {1};
    // The message signs a guest out directly, without the box that the sign-out button shows them
    // first.
    core::Mediator::Instance()->Notify(core::MediatorMessage::LogOut);
    Wait();
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_FALSE(CloudController::Instance()->user.has_value());
    EXPECT_TRUE(Passes().empty());
}

TEST_F(FrontEnd, TheKeyboardAloneSignsIn) {
    Register("ana@example.com", "secret12");
    Click(scenes::kSignOutButton);
    auto* keys = E().FindObjectOfType<engine::ui::KeyboardFocus>();
    ASSERT_NE(keys->Focused(), nullptr);
    EXPECT_EQ(keys->Focused()->Name(), scenes::kEmailField) << "the sign-in panel starts in its first field";
    // No field is named here or below: the text goes where the keyboard focus is, so a wrong stop
    // would put it in the wrong field.
    engine::ui::UiDriver(E()).Type("", "ana@example.com");
    Key("return");
    EXPECT_EQ(keys->Focused()->Name(), scenes::kPasswordField);
    engine::ui::UiDriver(E()).Type("", "secret12");
    Key("return");
    EXPECT_EQ(keys->Focused()->Name(), scenes::kSignInButton);
    // The first two presses of Return moved from field to field; this third one lands on the
    // button and presses it.
    Key("return");
    Wait();
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // The focus has to move on with the panel, or the keyboard would be left on a control that is
    // no longer shown.
    EXPECT_EQ(keys->Focused()->Name(), scenes::kLabButton);
}

TEST_F(FrontEnd, ThePasswordIsDrawnAsDots) {
    Type(scenes::kPasswordField, "secret12");
    auto* field = E().Find(scenes::kPasswordField)->GetComponent<engine::ui::TextField>();
    // The real text stays in the field for the sign-in; just the shown text is replaced, with one
    // dot for each of the 8 characters.
    EXPECT_EQ(field->GetText(), "secret12");
    EXPECT_EQ(field->ShownText(), "••••••••");
    EXPECT_EQ(field->textComponent->text, "••••••••");
}

TEST_F(FrontEnd, AStoreThatCannotBeOpenedShowsTheErrorBox) {
    // The data folder is a file: nothing can be created under it.
    std::ofstream(dir.Path() / "blocked") << "not a folder";
    // Set after the first launch, which used the ordinary store; the Restart below is what makes
    // the game try this path.
    store = dir.Path() / "blocked" / "services.sqlite";
    Restart();
    Launch();
    ASSERT_TRUE(Box()->IsOpen());
    EXPECT_EQ(BoxTitle(), "Error");
    // What failed, with the folder and the reason, and a way on.
    EXPECT_NE(BoxText().find((dir.Path() / "blocked").string()), std::string::npos) << BoxText();
    EXPECT_FALSE(Shown(scenes::kProgressText));
    // There is nothing behind this box to go back to, so it has its two choices and no way to
    // close it. For the same reason Escape must leave it open.
    EXPECT_FALSE(Shown(scenes::kCloseMessageButton));
    auto* keys = E().FindObjectOfType<engine::ui::KeyboardFocus>();
    EXPECT_EQ(keys->Focused()->Name(), scenes::kMessageChoiceButtons[0]) << "Try again";
    Key("escape");
    EXPECT_TRUE(Box()->IsOpen()) << "a box with no way back stays";

    // Trying again fails the same way; playing for this session makes a guest
    // whose progress lives in memory, and says nothing is kept.
    Click(scenes::kMessageChoiceButtons[0]);
    // The box must be open again after the second failure, since the next press is on its other
    // choice.
    ASSERT_TRUE(Box()->IsOpen());
    Click(scenes::kMessageChoiceButtons[1]);
    Wait(1);
    ASSERT_TRUE(CloudController::Instance()->user) << "the guest plays";
    EXPECT_TRUE(Player().isAnonymous);
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
    Wait();
    auto* note = E().Find(scenes::kPlayerLabel)->GetComponent<engine::ui::Text>();
    EXPECT_NE(note->text.find("Nothing will be kept after this session."), std::string::npos) << note->text;
    SaveProgress({1, 2}, {55});
    // Saving has to work for the session as well: the lists in play must survive a save that
    // reaches no file.
    EXPECT_EQ(Passes(), (List{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "blocked.session"));
}

TEST_F(FrontEnd, ACorruptStoreIsMovedAsideAndTheGameGoesOn) {
    store = dir.Path() / "damaged" / "services.sqlite";
    std::filesystem::create_directories(StorePath().parent_path());
    // Text that is not an SQLite database. The temporary stream is closed at the end of this
    // statement, so the whole content is on the disk before the restart opens it.
    std::ofstream(StorePath()) << std::string(4096, 'x');
    Restart();
    Launch();
    EXPECT_TRUE(Shown(scenes::kSignInPanel));
    EXPECT_FALSE(Box()->IsOpen());
    // The end of the new name is not fixed, so any file in the folder whose name starts with
    // "services.sqlite.bad-" counts.
    bool kept = false;
    for (const auto& f : std::filesystem::directory_iterator(StorePath().parent_path()))
        kept |= f.path().filename().string().rfind("services.sqlite.bad-", 0) == 0;
    EXPECT_TRUE(kept) << "the corrupt file is kept beside the new one";
    // A registration has to be written, so this shows that the new store takes data and not just
    // that the game started.
    Register("ana@example.com", "secret12");
    EXPECT_TRUE(Shown(scenes::kSceneSelectionPanel));
}

TEST_F(FrontEnd, TheQualityButtonsStepTheLevelAndStoreIt) {
    Click(scenes::kGuestButton);
    Click(scenes::kSettingsButton);
    EXPECT_EQ(engine::Quality::Level(), 2);
    auto* label = E().Find(scenes::kQualityLabel)->GetComponent<engine::ui::Text>();
    EXPECT_EQ(label->text, "Quality 2 (medium)");
    // From level 2 the three presses give 1, 0 and 0 again: the last one has to stop at the end of
    // the range and not go to -1.
    for (int i = 0; i < 3; ++i) Click(scenes::kLowerQualityButton);
    EXPECT_EQ(engine::Quality::Level(), 0) << "kept at the lowest";
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(E().Settings().GetInt("Quality", -1), 0);
    EXPECT_EQ(label->text, "Quality 0 (lowest)");
    Click(scenes::kHigherQualityButton);
    EXPECT_EQ(E().Settings().GetInt("Quality", -1), 1);
}

TEST_F(FrontEnd, TheStoredQualityAppliesFromTheStart) {
    // Written straight to the settings and followed by a new load of the scene, so the level must
    // be applied without a press on the quality buttons.
    E().Settings().SetInt("Quality", 4);
    E().LoadScene(account::kLoadingScene);
    Wait();
    EXPECT_EQ(engine::Quality::Level(), 4);
}

} // namespace

namespace {

// The quality level changes what the lab's effects draw.
TEST(QualityLevels, FewerParticlesAtTheLowestLevelMoreAtTheHighest) {
    // This test does not use the fixture, so it makes an engine of its own.
    engine::Engine e;
    using lab::draw::ParticleStyle;
    // One place for each level from 0 to 5.
    int counts[6];
    for (int level = 0; level <= 5; ++level) {
        engine::Quality::SetLevel(level);
        counts[level] = lab::draw::ParticlesToDraw(ParticleStyle::Explosion, 1000);
    }
    EXPECT_EQ(counts[2], 160) << "the default level draws what the effects always drew";
    EXPECT_LT(counts[0], counts[2]);
    EXPECT_GT(counts[5], counts[2]);
    // Neighbouring levels may draw the same number, but a higher level must not draw fewer.
    for (int level = 1; level <= 5; ++level) EXPECT_GE(counts[level], counts[level - 1]);
    // The lowest level cuts the most, yet 3 particles alive must still give 3 drawn.
    engine::Quality::SetLevel(0);
    EXPECT_EQ(lab::draw::ParticlesToDraw(ParticleStyle::Gas, 3), 3) << "never more than are alive";
}

} // namespace

// The way in speaks the player's language: buttons, titles and the fields'
// hints switch to Vietnamese and back.
TEST_F(FrontEnd, TheLabelsAndHintsFollowTheLanguage) {
    auto* language = ui::LanguageController::Instance();
    ASSERT_NE(language, nullptr);
    // Hidden panels' controls too: looked for among every object.
    auto find = [&](const char* name) -> engine::SceneObject& {
        for (auto* obj : E().Objects())
            if (obj->Name() == name) return *obj;
        // Throws instead of giving back null, because the helper returns a reference; the test
        // then fails with the name that was not found.
        throw std::runtime_error(std::string("no object ") + name);
    };
    // The `true` takes inactive children in as well. Without it the labels on hidden panels could
    // not be read.
    auto label = [&](const char* name) { return find(name).GetComponentInChildren<engine::ui::Text>(true)->text; };
    auto hint = [&](const char* name) { return find(name).GetComponent<engine::ui::TextField>()->placeholder; };
    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(label(scenes::kGuestButton), "Chơi không cần tài khoản");
    EXPECT_EQ(label(scenes::kSignInButton), "Đăng nhập");
    EXPECT_EQ(label(scenes::kSignOutButton), "Đăng xuất") << "a hidden panel switches too";
    EXPECT_EQ(hint(scenes::kEmailField), "Địa chỉ email");
    EXPECT_EQ(hint(scenes::kRegisterPasswordField), "Mật khẩu (từ 6 ký tự)");
    // What the game writes itself: the wait, the boxes, the quality, the guest.
    Click(scenes::kGuestButton);
    EXPECT_EQ(E().Find(scenes::kPlayerLabel)->GetComponent<engine::ui::Text>()->text, "Người chơi: Khách");
    Click(scenes::kSettingsButton);
    EXPECT_EQ(E().Find(scenes::kQualityLabel)->GetComponent<engine::ui::Text>()->text, "Chất lượng 2 (trung bình)");
    // The refusal is provoked while Vietnamese is on, because its title and text are set when it
    // happens and not when the panels are built.
    Type(scenes::kGuestEmailField, "not an address");
    Type(scenes::kGuestPasswordField, "secret12");
    Click(scenes::kRegisterGuestButton);
    EXPECT_EQ(BoxTitle(), "Đăng ký thất bại");
    EXPECT_EQ(BoxText(), "Đây không phải là địa chỉ email");
    Click(scenes::kCloseMessageButton);
    GameManager::Instance()->ui->SetLoadingMessage("Loading");
    Wait(1.1);
    // Just the beginning is compared, so what the game adds after the translated word does not
    // matter.
    EXPECT_EQ(label(scenes::kProgressText).rfind("Đang tải", 0), 0u) << label(scenes::kProgressText);
    // Going back shows that the English texts were not lost in the change, on the panel in sight
    // and on hidden ones.
    language->ChangeLanguage("en-US");
    EXPECT_EQ(label(scenes::kGuestButton), "Play without an account");
    EXPECT_EQ(label(scenes::kSignOutButton), "Sign out");
    EXPECT_EQ(hint(scenes::kEmailField), "E-mail address");
}

TEST_F(FrontEnd, TheSelectionOffersAWayOutAndTheSettingsTheSpeechSwitch) {
    Click(scenes::kGuestButton);
    ASSERT_TRUE(Shown(scenes::kSceneSelectionPanel));
    // The keyboard reaches it as well: it is one of the panel's controls.
    auto* quit = E().Find(scenes::kQuitButton);
    ASSERT_NE(quit, nullptr);
    // Being on the screen is not enough: a control the focus cannot reach would leave a player
    // without a pointer no way out.
    EXPECT_TRUE(engine::ui::Focusable(*quit));
    Click(scenes::kSettingsButton);
    ASSERT_TRUE(Shown(scenes::kSettingsPanel));
    auto* speech = E().Find(ui::kSpeechButtonName);
    ASSERT_NE(speech, nullptr);
    EXPECT_EQ(speech->GetComponentInChildren<engine::ui::Text>()->text, "Speech off");
    Click(ui::kSpeechButtonName);
    EXPECT_EQ(speech->GetComponentInChildren<engine::ui::Text>()->text, "Speech on");
    // The label alone could change without being kept, so the stored setting is checked as well.
    EXPECT_EQ(E().Settings().GetInt(ui::kSpeechSettingKey), 1);
    Click(scenes::kBackToMenuButton);
    // Checked just before the press, so that the quitting seen afterwards comes from this button
    // and not from the one that leaves the settings.
    EXPECT_FALSE(E().IsQuitting());
    Click(scenes::kQuitButton);
    EXPECT_TRUE(E().IsQuitting());
}

// Saving and loading the progress, the account gateway's callbacks and
// document, the front-end controller's panels and dots, and the quality.
#include "account/CloudController.h"
#include "account/GameManager.h"
#include "account/LoadingUI.h"
#include "account/QualityController.h"
#include "account/SavingSystem.h"
#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/Quality.h"
#include "engine/SettingsStore.h"
#include "support/AccountWorld.h"

#include <gtest/gtest.h>

#include <charconv>

using account::CloudController;
using account::SaveData;
using account::StateMap;
using engine::LogLevel;
using engine::Value;

namespace {

using List = std::vector<int32_t>;
// Wraps a plain list in the shared pointer that SaveData keeps, so tests can write arrays inline.
// Array({}) is a non-null pointer to an empty list, which is not the same input as nullptr.
SaveData::IntArray Array(List l) { return std::make_shared<List>(std::move(l)); }

// CopyWith takes over only what it is given. A null or empty array and an empty optional all mean
// "keep the value of the base".
TEST(SaveData, CopyWithKeepsWhatIsNotGivenAndLeavesTheOriginal) {
    SaveData base;
    base.Hints = 3;
    base.Level = 2;
    base.Passed = Array({1, 2});
    base.Opened = Array({11});
    struct Case {
        const char* what;
        SaveData::IntArray pass, opened;
        std::optional<int32_t> hints, level;
        int32_t wantHints, wantLevel;
        List wantPassed, wantOpened;
    };
    // The last row separates zero from absent: an optional holding 0 replaces the 3 hints, while
    // {} keeps them. Arrays have no such distinction, so Array({}) yields {1, 2} just as nullptr
    // does, and a list cannot be emptied this way.
    const Case cases[] = {
        {"nothing given", nullptr, nullptr, {}, {}, 3, 2, {1, 2}, {11}},
        {"empty arrays", Array({}), Array({}), {}, {}, 3, 2, {1, 2}, {11}},
        {"everything given", Array({5}), Array({26, 80}), 9, 4, 9, 4, {5}, {26, 80}},
        {"zero hints is given", nullptr, nullptr, 0, {}, 0, 2, {1, 2}, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData copy = base.CopyWith(c.pass, c.opened, c.hints, c.level);
        EXPECT_EQ(copy.Hints, c.wantHints);
        EXPECT_EQ(copy.Level, c.wantLevel);
        EXPECT_EQ(*copy.Passed, c.wantPassed);
        EXPECT_EQ(*copy.Opened, c.wantOpened);
    }
    EXPECT_EQ(base.Hints, 3);
    EXPECT_EQ(*base.Passed, (List{1, 2}));
    // Compares the pointers themselves, not the contents: copying the record copies the shared
    // pointers, and no second list is made.
    SaveData shared(base);
    EXPECT_EQ(shared.Passed.get(), base.Passed.get()) << "a copy shares the arrays";
    SaveData empty;
    EXPECT_EQ(empty.Hints, 0);
    // In a fresh record the arrays are null rather than empty, so code that dereferences Passed
    // has to test it first.
    EXPECT_EQ(empty.Passed, nullptr);
}

// A participant with one key; "Hints" is read through its text form, as the
// hint counter reads it.
class Counter : public engine::Component, public account::ISaveable {
public:
    std::string key = "Hints";
    int value = 0;
    // Starts at -1, so a test can tell "never restored" from 0, which means RestoreState ran but
    // found no usable number. It is kept apart from value, so the load a saver makes at its start
    // cannot change what the next save captures.
    int restored = -1;
    // The number goes out as text, which is why a value of 7 is later expected in the document as
    // Value("7") and not Value(7).
    StateMap CaptureState() override { return {{key, Value(std::to_string(value))}}; }
    void RestoreState(const StateMap& state) override {
        restored = 0;
        auto it = state.find(key);
        if (it == state.end()) return;
        std::string text = it->second.ToText();
        int v = 0;
        // Only the error code is tested, not where the parsing stopped, so a text such as "12-40-"
        // would give 12. A text that does not start with a number leaves the 0 set above.
        if (std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc()) restored = v;
    }
};

// The account world with its cloud gateway ready. Nobody is signed in until a test calls SignUp,
// and Document needs that sign-in.
class Saving : public ::testing::Test, public support::AccountWorld {
protected:
    Saving() {
        cloud = CloudController::Instance();
        Await(cloud->Initialized());
    }

    // Runs a task to its end from ordinary test code: Keep stores the result in a shared slot
    // while the runner plays half a second. A slot still empty after that throws and so fails the
    // test. The slot is shared because a late task may still write into it after this function has
    // left.
    template <class T> T Await(engine::Task<T> task) {
        auto out = std::make_shared<std::optional<T>>();
        engine::StartTask(Keep<T>(std::move(task), out));
        Runner().RunFor(0.5);
        if (!out->has_value()) throw std::runtime_error("the task did not finish");
        return std::move(**out);
    }
    // With no result to look at, this overload cannot tell whether the task finished within its
    // half second; the checks after the call have to show it.
    void Await(engine::Task<void> task) {
        engine::StartTask(std::move(task));
        Runner().RunFor(0.5);
    }
    // Both parameters are taken by value, so the coroutine's own frame keeps the task and the slot
    // alive across the suspension. References would dangle if Await had already thrown.
    template <class T> static engine::Task<void> Keep(engine::Task<T> task, std::shared_ptr<std::optional<T>> out) {
        out->emplace(co_await task);
    }

    void SignUp(const std::string& email) { Await(cloud->Register(email, "secret12")); }
    // Reads the stored document straight from the database instead of through the gateway's
    // readers, so a test sees what was really written. It dereferences cloud->user, so somebody
    // must be signed in.
    std::optional<services::Document> Document() {
        return Await(services::App::DefaultInstance()->Database().Read("user", cloud->user->userId));
    }
    // Puts one Counter per pair on a single object beside one SaveableEntity. Repeating a key in
    // the list is how a test builds a clash.
    engine::SceneObject* Participants(std::vector<std::pair<std::string, int>> keys) {
        auto* obj = E().CreateObject("progress");
        obj->AddComponent<account::SaveableEntity>();
        for (auto& entry : keys)
            obj->AddComponent<Counter>([&entry](Counter& c) {
                c.key = entry.first;
                c.value = entry.second;
            });
        return obj;
    }
    account::SavingSystem* Saver() { return E().CreateObject("saver")->AddComponent<account::SavingSystem>(); }

    engine::LogCapture log;
    CloudController* cloud = nullptr;
};

TEST_F(Saving, ASaveReplacesTheDocumentAndCopiesEachKeyToTheSettings) {
    SignUp("ana@example.com");
    Participants({{"Hints", 7}, {"passed", 12}});
    auto* saver = Saver();
    // Lets the new components start before the save is asked for.
    Runner().Frames(2);
    saver->Save();
    Runner().RunFor(0.5);
    auto doc = Document();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at("Hints"), Value("7"));
    EXPECT_EQ(doc->at("passed"), Value("12"));
    EXPECT_EQ(E().Settings().GetString("Hints"), "7");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "end save"));

    // Without the participants there is nothing to save: an empty document
    // never goes over the player's progress.
    for (auto* c : E().FindObjectsOfType<account::SaveableEntity>()) E().Destroy(&c->Owner());
    Runner().Frames(1);
    saver->Save();
    Runner().RunFor(0.5);
    doc = Document();
    ASSERT_TRUE(doc);
    // Still the 7 of the first save: the second one neither emptied nor replaced the document.
    EXPECT_EQ(doc->at("Hints"), Value("7"));
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "nothing to save"));
}

// A clash of keys is found before anything is stored. Neither value of "Hints" reaches the
// document or the settings, and the closing "end save" is not logged.
TEST_F(Saving, TwoParticipantsWithOneKeyEndTheSaveWithNothingWritten) {
    SignUp("ana@example.com");
    Participants({{"Hints", 1}, {"Hints", 2}});
    auto* saver = Saver();
    Runner().Frames(2);
    saver->Save();
    Runner().RunFor(0.5);
    EXPECT_FALSE(Document().has_value());
    EXPECT_FALSE(E().Settings().HasKey("Hints"));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "end save"));
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Exception, "'Hints' is given twice"));
}

// Two saves close together land in the order made; a sign-out right after a
// save leaves the document with that save, and the next player's is untouched.
TEST_F(Saving, TwoSavesAndASignOutDuringASaveKeepTheLastWholeWrite) {
    SignUp("ben@example.com");
    // Ben's document is written through the gateway directly, before any participant or saver
    // exists, so its 1 can only change if a later save of Ana's lands in the wrong place.
    Await(cloud->WriteData(StateMap{{"Hints", Value("1")}}));
    const std::string ben = cloud->user->userId;
    cloud->Logout();
    Runner().RunFor(0.5);
    SignUp("ana@example.com");
    auto* obj = Participants({{"Hints", 3}});
    auto* saver = Saver();
    Runner().RunFor(0.5);
    saver->Save();
    // No frame runs between the two saves and the sign-out, so the second save and the sign-out
    // are asked for before the runner has moved the first one on. Ana's document must still end
    // with 4, the value at the second call, and not 3.
    obj->GetComponent<Counter>()->value = 4;
    saver->Save();
    cloud->Logout();
    Runner().RunFor(0.5);
    EXPECT_FALSE(cloud->user.has_value());
    // Document reads for the signed-in player only, so Ana has to come back before her document
    // can be checked.
    Await(cloud->LoginWithEmail("ana@example.com", "secret12"));
    auto doc = Document();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->at("Hints"), Value("4"));
    cloud->Logout();
    Runner().RunFor(0.5);
    Await(cloud->LoginWithEmail("ben@example.com", "secret12"));
    // The same id as before makes sure the document checked next is the one written at the top of
    // the test.
    ASSERT_EQ(cloud->user->userId, ben);
    EXPECT_EQ(Document()->at("Hints"), Value("1"));
}

TEST_F(Saving, ALoadHandsTheSameMapToEveryParticipantTextOrNumber) {
    SignUp("ana@example.com");
    // The same amount once as text and once as a number. Counter goes through ToText, so both
    // restore as 7.
    for (Value hints : {Value("7"), Value(7)}) {
        Await(cloud->WriteData(StateMap{{"Hints", hints}, {"passed", Value("12-40-")}}));
        auto* obj = Participants({{"Hints", 0}, {"Other", 0}});
        Saver();
        Runner().RunFor(0.5); // the saver loads when it starts
        auto counters = obj->GetComponents<Counter>();
        EXPECT_EQ(counters[0]->restored, 7) << hints.ToText();
        // The 0 instead of -1 also shows that RestoreState was called for this participant,
        // although the map has no "Other".
        EXPECT_EQ(counters[1]->restored, 0) << "a missing key leaves the default";
        // Without this the first round's participants would still be there during the second
        // round.
        E().Destroy(obj);
        Runner().Frames(1);
    }
    EXPECT_TRUE(log.Contains(LogLevel::Info, "saving system start"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "load saving data"));
}

// Having no user is no reason to stop. The participants are restored from a map without their
// keys, and a save reports the missing user for the document but still writes the settings and
// reaches its end.
TEST_F(Saving, NobodySignedInRestoresDefaultsAndStillWritesTheSettings) {
    auto* obj = Participants({{"Hints", 4}});
    auto* saver = Saver();
    Runner().RunFor(0.5);
    EXPECT_EQ(obj->GetComponent<Counter>()->restored, 0);
    saver->Save();
    Runner().RunFor(0.5);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "user is null"));
    EXPECT_EQ(E().Settings().GetString("Hints"), "4");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "end save"));
}

TEST_F(Saving, TheTypedReadAndWriteKeepIntegersAndArrays) {
    SignUp("ana@example.com");
    SaveData data;
    data.Hints = 5;
    data.Level = 3;
    data.Passed = Array({1, 2});
    data.Opened = Array({26});
    Await(cloud->WriteData(data));
    auto doc = Document();
    ASSERT_TRUE(doc);
    // The typed write stores a number, unlike the participants' saves, which store text.
    EXPECT_EQ(doc->at("Hints"), Value(5));
    auto back = Await(cloud->ReadData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Level, 3);
    EXPECT_EQ(*back->Opened, (List{26}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "level: 3, opened: [26]"));
    // A document in the map form ("Hints" as text) is not a typed record.
    Await(cloud->WriteData(StateMap{{"Hints", Value("5")}}));
    EXPECT_FALSE(Await(cloud->ReadData()).has_value());
}

class Callbacks : public Saving {
protected:
    // The base constructor has already waited for the gateway to initialize, so events raised
    // during that are not counted here.
    Callbacks() {
        cloud->OnLogout.Subscribe([this] { ++logouts; });
        cloud->OnLoginSuccessful.Subscribe([this] { ++successes; });
        cloud->OnLoginFailed.Subscribe([this](const std::string& m) { loginFailures.push_back(m); });
        cloud->OnRegisterFailed.Subscribe([this](const std::string& m) { registerFailures.push_back(m); });
        cloud->OnBeginProcess.Subscribe([this] { ++begun; });
    }
    int logouts = 0, successes = 0, begun = 0;
    std::vector<std::string> loginFailures, registerFailures;
};

TEST_F(Callbacks, ASignOutRaisesOnLogoutTwiceAndForgetsTheAddress) {
    SignUp("ana@example.com");
    // Registering signs the new player in as well. Two processes begin, but only the sign-in
    // counts as a successful login.
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(begun, 2) << "the registration and its sign-in";
    EXPECT_EQ(Await(cloud->CheckCurrentUser()).Email, "ana@example.com");
    // Cleared so that only the sign-out below is counted.
    logouts = 0;
    cloud->Logout();
    Runner().RunFor(0.5);
    EXPECT_EQ(logouts, 2);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Info, "Signed out "));
    EXPECT_EQ(Await(cloud->CheckCurrentUser()).Email, "");
}

TEST_F(Callbacks, AnAddressInUseIsARegisterFailureAndNoSignIn) {
    SignUp("ana@example.com");
    cloud->Logout();
    Runner().RunFor(0.5);
    // Drops the success of the first registration; any count after this would mean the refused one
    // had gone on to sign in.
    successes = 0;
    Await(cloud->Register("ana@example.com", "other-pass"));
    EXPECT_EQ(registerFailures, (std::vector<std::string>{"EmailAlreadyInUse"}));
    EXPECT_EQ(successes, 0);
}

TEST_F(Callbacks, GoogleAndGameServicesFailOnThisDeviceWithTheirMessages) {
    Await(cloud->LoginWithGoogle());
    ASSERT_EQ(loginFailures.size(), 1u);
    EXPECT_NE(loginFailures[0].find("not available on this device"), std::string::npos) << loginFailures[0];
    // This call is not awaited, so the half second after it gives its failure time to arrive.
    cloud->LoginWithGooglePlayGames();
    Runner().RunFor(0.5);
    ASSERT_EQ(loginFailures.size(), 2u);
    EXPECT_EQ(loginFailures[1], CloudController::kCannotAuthenticate);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "authenticate: NotAvailable"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "authenticate failed"));
}

// ReadKeyValueData also fills the game manager, list by list. The document here has only "Opened",
// so opened turns from {11} into {26, 80} while passes keeps its {1}.
TEST_F(Callbacks, ADocumentWithoutTheListsLeavesThemAsTheyAre) {
    SignUp("ana@example.com");
    auto* gm = account::GameManager::Instance();
    gm->passes = {1};
    gm->opened = {11};
    EXPECT_FALSE(Await(cloud->ReadKeyValueData()).has_value()) << "a new player has no document";
    EXPECT_EQ(gm->passes, (List{1}));
    Await(cloud->WriteData(StateMap{{"Opened", Value::FromList(List{26, 80})}}));
    EXPECT_TRUE(Await(cloud->ReadKeyValueData()).has_value());
    EXPECT_EQ(gm->passes, (List{1}));
    EXPECT_EQ(gm->opened, (List{26, 80}));
}

// The front-end controller without its scene: panels as plain objects.
class Screens : public Saving {
protected:
    // The setup lambdas read the local pointers, so whatever an object refers to is created before
    // it, and the controller comes last.
    Screens() {
        auto* text = E().CreateObject("text")->AddComponent<engine::ui::Text>();
        auto* effect = E().CreateObject("effect");
        auto* login = E().CreateObject("login")->AddComponent<account::LoginPresenter>();
        auto* registration = E().CreateObject("register")->AddComponent<account::RegisterPresenter>();
        auto* selection = E().CreateObject("selection");
        auto* settings = E().CreateObject("settings");
        auto* box = E().CreateObject("box");
        auto* group = box->AddComponent<engine::ui::CanvasGroup>();
        auto* title = E().CreateObject("title")->AddComponent<engine::ui::Text>();
        auto* message = E().CreateObject("message")->AddComponent<engine::ui::Text>();
        auto* presenter = box->AddComponent<account::MessagePresenter>([&](account::MessagePresenter& m) {
            m.canvas = group;
            m.titleUI = title;
            m.messageUI = message;
        });
        ui = E().CreateObject("front end")->AddComponent<account::LoadingUI>([&](account::LoadingUI& l) {
            l.loadingText = text;
            l.loadingEffect = effect;
            l.loginUI = login;
            l.registerUI = registration;
            l.sceneSelection = selection;
            l.settingUI = settings;
            l.messageBox = presenter;
        });
    }
    // One digit per panel, 1 for on, in the order text, effect, login, register, scene selection,
    // settings: "110000" is the loading text with its effect. The message box is not included, so
    // tests ask it through IsOpen.
    std::string Panels() {
        std::string out;
        for (engine::SceneObject* p : {&ui->loadingText->Owner(), ui->loadingEffect.Get(), &ui->loginUI->Owner(),
                                       &ui->registerUI->Owner(), ui->sceneSelection.Get(), ui->settingUI.Get()})
            out += p->ActiveSelf() ? '1' : '0';
        return out;
    }
    std::string Progress() { return ui->loadingText->text; }
    account::LoadingUI* ui = nullptr;
};

TEST_F(Screens, TheDotsCycleOnceASecondAndANewMessageShowsOnTheNextTick) {
    std::vector<std::string> seen;
    Runner().Frames(1);
    for (int i = 0; i < 5; ++i) {
        seen.push_back(Progress());
        Runner().RunFor(1.0);
    }
    // The cycle has four steps: one, two, three and no dots. The loop lets another second pass
    // after its fifth sample, so the text then stands at the sixth step, "Loading..".
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading", "Loading."}));
    ASSERT_EQ(Progress(), "Loading..");
    ui->SetLoadingMessage("Saving");
    EXPECT_EQ(Progress(), "Loading..");
    Runner().RunFor(1.0);
    // The new message takes over the running count of dots: two dots under the old text become
    // three under the new one, and then none.
    EXPECT_EQ(Progress(), "Saving...");
    Runner().RunFor(1.0);
    EXPECT_EQ(Progress(), "Saving");
}

TEST_F(Screens, EachOperationTurnsItsPanelsOnOffOrLeavesThem) {
    ui->ShowLoadingProgress();
    EXPECT_EQ(Panels(), "110000");
    ui->ShowLoginFailedMessage("WrongPassword");
    EXPECT_EQ(Panels(), "110000") << "only the box opens";
    EXPECT_TRUE(ui->messageBox->IsOpen());
    EXPECT_EQ(ui->messageBox->titleUI->text, "Login failed");
    ui->ShowRegisterFailedMessage("EmailAlreadyInUse");
    // Coming from "110000", this turns the effect off and the register panel on and leaves the
    // text alone.
    EXPECT_EQ(Panels(), "100100") << "the progress text is kept";
    EXPECT_EQ(ui->messageBox->titleUI->text, "Register failed");
    ui->ShowError("down");
    // An error turns the text off but leaves the register panel as it was, which is why the fourth
    // digit stays.
    EXPECT_EQ(Panels(), "000100");
    ui->messageBox->Close();
    EXPECT_FALSE(ui->messageBox->IsOpen());
    ui->ShowSceneSelection();
    EXPECT_EQ(Panels(), "000010");
    ui->ShowSettingsUI();
    EXPECT_EQ(Panels(), "000001");
    ui->ShowLoginUI();
    EXPECT_EQ(Panels(), "001000");
}

// With nothing stored the level is 2, and a stored "Quality" takes its place at the next
// LoadQuality.
TEST_F(Saving, TheQualityLevelComesFromTheBusTheSettingsOrTwo) {
    auto* quality = account::QualityController::Instance();
    Runner().Frames(1);
    quality->LoadQuality();
    EXPECT_EQ(engine::Quality::Level(), 2);
    E().Settings().SetInt("Quality", 4);
    quality->LoadQuality();
    EXPECT_EQ(engine::Quality::Level(), 4);
    // A bus value may be a number or a text holding one: Value("5") sets level 5.
    for (auto [arg, want] : std::vector<std::pair<Value, int>>{{Value(0), 0}, {Value("x"), 0}, {Value("5"), 5}}) {
        core::Mediator::Instance()->Notify(core::MediatorMessage::QualityLevel, arg);
        Runner().Frames(3);
        EXPECT_EQ(engine::Quality::Level(), want) << arg.ToText();
    }
    EXPECT_EQ(E().Settings().GetInt("Quality"), 4) << "a bus message is not stored";
}

TEST(Quality, TheLevelSetsWhatTheDrawingSpends) {
    engine::Engine e;
    // The level is static and not part of an engine object, yet the default is expected once an
    // engine has been made, whatever level an earlier test left.
    EXPECT_EQ(engine::Quality::Level(), engine::Quality::kDefault);
    engine::Quality::SetLevel(0);
    const float low = engine::Quality::ParticleShare();
    EXPECT_FALSE(engine::Quality::SoftGlows());
    engine::Quality::SetLevel(9);
    // A level above the range is cut to the highest instead of being refused.
    EXPECT_EQ(engine::Quality::Level(), engine::Quality::kHighest);
    EXPECT_GT(engine::Quality::ParticleShare(), low);
    EXPECT_GT(engine::Quality::CurveDetail(), 1.0f);
    EXPECT_TRUE(engine::Quality::SoftGlows());
}

} // namespace

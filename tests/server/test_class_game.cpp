// A class end to end: the teacher sets an assignment on the page's routes, a
// pupil joins with the code in the game's settings, the quiz shows the
// assignment and asks its question first, the pupil passes it, and the
// teacher's table read through the server shows the pass.
#include "ClassFixture.h"
#include "support/AccountWorld.h"
#include "support/RealTime.h"

#include "account/Classroom.h"
#include "account/CloudController.h"
#include "account/GameManager.h"
#include "core/Datas.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/QuizScene.h"

namespace server_test {
namespace {

class ClassGame : public ClassTest, public support::AccountWorld {
protected:
    ~ClassGame() override { account::Classroom::Current().Clear(); }
    bool Until(const std::function<bool()>& done, double seconds = 60) {
        return support::FramesUntil(Runner(), done, seconds);
    }
    bool Shown(const char* name) {
        auto* obj = E().Find(name);
        return obj && obj->ActiveInHierarchy();
    }
    std::string TextOf(const char* name) {
        auto* obj = E().Find(name);
        auto* text = obj ? obj->GetComponent<engine::ui::Text>() : nullptr;
        return text ? text->text : "";
    }
    void Click(const char* name) {
        ASSERT_TRUE(Until([&] { return Shown(name); })) << name;
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(name)) << name;
        Runner().Frame();
    }
    void Type(const char* field, const std::string& text) {
        Click(field);
        ASSERT_TRUE(engine::ui::UiDriver(E()).Type("", text));
    }
    quiz::QuestionController* Quiz() { return E().FindObjectOfType<quiz::QuestionController>(); }
};

TEST_P(ClassGame, APupilJoinsSeesTheAssignmentPassesItAndTheTeacherSeesIt) {
    auto serverOptions = Options();
    serverOptions.clock = nullptr; // the game's sessions run on the real clock
    int port = StartServer(serverOptions);
    Http http(port);
    Teacher(http, "teacher@school.example");
    PageClient page(port);
    ASSERT_EQ(page.SignIn("teacher@school.example").status, 200);
    Json made = MakeClass(page, "Chemistry 8A");
    const std::string classId = made["id"], code = made["code"];

    options.serverUrl = "http://127.0.0.1:" + std::to_string(port);
    Restart();
    scenes::RegisterLabScene();
    scenes::RegisterQuizScene();
    scenes::RegisterLoadingScene();
    E().LoadScene(account::kLoadingScene);

    // A new pupil registers and finds the class row in the settings.
    Click(scenes::kOpenRegisterButton);
    Type(scenes::kRegisterEmailField, "ann@school.example");
    Type(scenes::kRegisterPasswordField, "secret12");
    Click(scenes::kCreateAccountButton);
    Click(scenes::kSettingsButton);
    ASSERT_TRUE(Until([&] { return Shown(scenes::kClassCodeField); }));
    EXPECT_EQ(TextOf(scenes::kClassName), "Join your teacher's class with its code");
    Type(scenes::kClassCodeField, "zzzzzzz");
    Click(scenes::kJoinClassButton);
    ASSERT_TRUE(Until([&] { return TextOf(scenes::kClassName) == "No class has this code"; }))
        << TextOf(scenes::kClassName);
    E().Find(scenes::kClassCodeField)->GetComponent<engine::ui::TextField>()->SetText("");
    std::string typed = code;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Type(scenes::kClassCodeField, typed);
    Click(scenes::kJoinClassButton);
    ASSERT_TRUE(Until([&] { return TextOf(scenes::kClassName) == "Class: Chemistry 8A"; }))
        << TextOf(scenes::kClassName);

    // The teacher sets a question that is not the table's first open one.
    const auto& table = core::Datas::Instance()->allQuestions;
    core::QuestionPtr first, set;
    for (const auto& q : table) {
        if (!q->Reaction || q->Retired || q->Reaction->UseThermal) continue;
        bool free = std::all_of(q->Reaction->Inputs.begin(), q->Reaction->Inputs.end(),
                                [](const auto& i) { return i->Element->IsFree; });
        if (!free) continue;
        if (!first) first = q;
        else if (!set && q->Reaction->ID != first->Reaction->ID) set = q;
    }
    ASSERT_TRUE(first && set);
    SetAssignment(page, classId, "Homework", "2099-06-30", {set->Number});

    Click(scenes::kBackToMenuButton);
    Click(scenes::kQuizButton);
    ASSERT_TRUE(Until([&] { return Quiz() && Quiz()->QuestionOnShow(); }));
    ASSERT_TRUE(Until([&] { return Shown(scenes::kAssignmentName); }));
    EXPECT_EQ(TextOf(scenes::kAssignmentName), "Set by your teacher: 1 question, due 2099-06-30");
    ASSERT_EQ(Quiz()->CurrentQuestion(), set) << "the assignment's question comes first, not question "
                                              << first->Number;

    // The pupil makes it in the vessel.
    auto* menu = E().FindObjectOfType<lab::ElementListController>();
    ASSERT_NE(menu, nullptr);
    scenes::LabBench bench;
    bench.menuPanel = &menu->Owner();
    bench.search = menu->searchText.Get();
    bench.cards = menu->itemContainer.Get();
    for (auto& input : set->Reaction->Inputs) {
        ASSERT_TRUE(scenes::PressCard(E(), bench, input->Element->Symbol, input->State->ID)) << input->Element->Symbol;
        Runner().Frame();
    }
    Runner().RunFor(5);
    ASSERT_TRUE(Quiz()->PassedThisShowing());
    EXPECT_TRUE(Until([&] { return TextOf(scenes::kAssignmentName) == "Done: Homework"; }))
        << TextOf(scenes::kAssignmentName);

    // The teacher's table, through the server, shows the pass.
    Json row;
    ASSERT_TRUE(Until([&] {
        PageReply r = page.Get("/teach/api/classes/" + classId);
        if (r.status != 200 || r.body["students"].empty()) return false;
        row = r.body["students"][0];
        return !row["passed"].empty();
    }));
    EXPECT_EQ(row["email"], "ann@school.example");
    EXPECT_EQ(row["passed"], Json::array({set->Number}));
    EXPECT_EQ(row["done"].size(), 1u);

    // Back in the settings the pupil leaves the class; the teacher's table loses them.
    Click(scenes::kBackToMenuName);
    Click(scenes::kSettingsButton);
    Click(scenes::kLeaveClassButton);
    ASSERT_TRUE(Until([&] { return TextOf(scenes::kClassName) == "Join your teacher's class with its code"; }))
        << TextOf(scenes::kClassName);
    EXPECT_FALSE(Shown(scenes::kLeaveClassButton));
    EXPECT_EQ(page.Get("/teach/api/classes/" + classId).body["students"], Json::array());
}

INSTANTIATE_TEST_SUITE_P(Stores, ClassGame, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

// The assignment line for every kind of due date, and which assignment comes first.
TEST(AssignmentLine, SaysHowManyAndWhenInTheWeekOrByDate) {
    services::ClassAssignment a{"a", "Acids", "2027-01-08", {3, 1, 7, 9, 12}};
    const struct {
        const char* today;
        const char* line;
    } cases[] = {
        {"2027-01-04", "Set by your teacher: 5 questions, due Friday"}, // 2027-01-08 is a Friday
        {"2027-01-08", "Set by your teacher: 5 questions, due today"},
        {"2027-01-01", "Set by your teacher: 5 questions, due 2027-01-08"}, // a week or more ahead
        {"2027-01-09", "Set by your teacher: 5 questions, due 2027-01-08"}, // past
    };
    for (const auto& c : cases) EXPECT_EQ(account::Classroom::Banner(a, {}, c.today), c.line) << c.today;
    services::ClassAssignment one{"b", "Bases", "2027-01-10", {4}};
    EXPECT_EQ(account::Classroom::Banner(one, {}, "2027-01-05"), "Set by your teacher: 1 question, due Sunday");
    EXPECT_EQ(account::Classroom::Banner(one, {2, 4}, "2027-01-05"), "Done: Bases");
    EXPECT_FALSE(account::Classroom::Done(a, {3, 1, 7, 9}));
    EXPECT_TRUE(account::Classroom::Done(a, {12, 9, 7, 3, 1, 1}));
}

} // namespace
} // namespace server_test

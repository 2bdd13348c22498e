// The quiz end to end on the shipped database: a new player signs up, opens
// the quiz from the front end, answers question 1 in the vessel, sees the
// celebration and the rewards, and finds the progress in the document and
// again after a restart.
#include "account/CloudController.h"
#include "account/GameManager.h"
#include "core/Datas.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabScene.h"
#include "scenes/LoadingScene.h"
#include "ui/LanguageController.h"
#include "scenes/QuizScene.h"
#include "support/AccountWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using account::GameManager;
using List = std::vector<int32_t>;

// The id is taken by value and the result through a shared pointer, so both live in the coroutine
// while it is suspended, whatever the caller does meanwhile. The optional stays empty until the
// read completes, which is how Document() tells a finished read from a pending one.
engine::Task<void> Read(std::string id, std::shared_ptr<std::optional<services::Document>> out) {
    *out = co_await services::App::DefaultInstance()->Database().Read("user", id);
}

// Both bases are built before the constructor body runs, so Launch() can already use the engine
// and runner there.
class QuizFlow : public ::testing::Test, public support::AccountWorld {
protected:
    QuizFlow() { Launch(); }
    // Shared by the first start and the one after Restart(). The scenes are registered before
    // LoadScene asks for one by name.
    void Launch() {
        scenes::RegisterLabScene();
        scenes::RegisterQuizScene();
        scenes::RegisterLoadingScene();
        E().LoadScene(account::kLoadingScene);
        Runner().RunFor(0.6);
    }
    // An ASSERT that fails in here leaves only this helper, so the test body carries on to its
    // next line. The name is streamed out to show which click was missed.
    void Click(const std::string& name, double wait = 0.6) {
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(name)) << name;
        Runner().RunFor(wait);
    }
    // No time is run here, unlike in Click(); typed text is processed further during the wait of
    // the next click.
    void Type(const std::string& field, const std::string& text) {
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(field));
        ASSERT_TRUE(engine::ui::UiDriver(E()).Type("", text));
    }
    // The quiz scene's parts, once it is loaded.
    quiz::QuestionController* Quiz() { return E().FindObjectOfType<quiz::QuestionController>(); }
    // These lookups search afresh on each call. Pointers taken before a restart must not be used
    // after it, so the test asks again there.
    quiz::ProgressMap* Map() { return E().FindObjectOfType<quiz::ProgressMap>(); }
    quiz::HintController* Hints() { return E().FindObjectOfType<quiz::HintController>(); }
    // Needs a signed-in user, since the id is read from it. If the read has not finished in half a
    // second, the test records a failure and gets an empty document instead of reading an empty
    // optional.
    services::Document Document() {
        auto out = std::make_shared<std::optional<services::Document>>();
        engine::StartTask(Read(account::CloudController::Instance()->user->userId, out));
        Runner().RunFor(0.5);
        EXPECT_TRUE(out->has_value());
        return out->value_or(services::Document{});
    }
    // The rule of the next question, worked out apart from the quiz.
    core::QuestionPtr Expected() {
        // Takes the first question in table order that has a reaction, is not retired, is not yet
        // passed and whose inputs are all free or opened. Passes hold question numbers while
        // opened holds element IDs. With passes {1}, question 1 is skipped and the search goes on
        // down the table; null means nothing is open.
        auto* gm = GameManager::Instance();
        auto has = [](const List& l, int32_t v) { return std::find(l.begin(), l.end(), v) != l.end(); };
        for (auto& q : core::Datas::Instance()->allQuestions) {
            if (!q->Reaction || q->Retired || has(gm->passes, q->Number)) continue;
            bool open = true;
            for (auto& i : q->Reaction->Inputs) open = open && (i->Element->IsFree || has(gm->opened, i->Element->ID));
            if (open) return q;
        }
        return nullptr;
    }
};

TEST_F(QuizFlow, ANewPlayerAnswersTheFirstQuestionAndFindsItAfterARestart) {
    Click(scenes::kOpenRegisterButton);
    Type(scenes::kRegisterEmailField, "quiz@example.com");
    Type(scenes::kRegisterPasswordField, "secret12");
    Click(scenes::kCreateAccountButton, 1.5);
    Click(scenes::kQuizButton, 2);
    auto* quiz = Quiz();
    ASSERT_NE(quiz, nullptr) << "the quiz scene is loaded";
    auto q1 = core::Datas::Instance()->allQuestions.front();
    ASSERT_EQ(quiz->CurrentQuestion(), q1);
    EXPECT_EQ(E().Find("Quiz title")->GetComponent<engine::ui::Text>()->text, "Question 1");

    // The player answers in the vessel through the menu.
    auto* room = E().FindObjectOfType<lab::ElementListController>();
    ASSERT_NE(room, nullptr);
    scenes::LabBench bench;
    // The bench is filled from the quiz scene's own element list, so PressCard works on the menu
    // shown there.
    bench.menuPanel = &room->Owner();
    bench.search = room->searchText.Get();
    bench.cards = room->itemContainer.Get();
    // Heat comes before the substances, so the condition is already met when the last input lands.
    if (q1->Reaction->UseThermal) Click(scenes::kBurnerButtonName, 0.1);
    for (auto& input : q1->Reaction->Inputs) {
        // A card is picked by symbol and state together, as one element can be offered in several
        // states.
        ASSERT_TRUE(scenes::PressCard(E(), bench, input->Element->Symbol, input->State->ID)) << input->Element->Symbol;
        Runner().Frame();
    }
    // These waits bracket the celebration: it must have started and still be playing after 8
    // seconds, and be over after 6 more.
    Runner().RunFor(8);
    ASSERT_TRUE(quiz->PassedThisShowing());
    auto* celebration = E().Find(scenes::kPassEffectName);
    ASSERT_NE(celebration, nullptr);
    EXPECT_TRUE(celebration->ActiveInHierarchy()) << "the celebration plays";
    auto* fanfare = celebration->GetComponent<engine::AudioSource>();
    EXPECT_EQ(fanfare->PlayCount(), 1);
    Runner().RunFor(6);
    EXPECT_FALSE(quiz->Celebrating());
    EXPECT_FALSE(celebration->ActiveInHierarchy());
    const auto rewards = quiz->LastRewards();
    ASSERT_FALSE(rewards.empty());
    EXPECT_TRUE(E().Find(scenes::kRewardsPanelName)->GetComponent<ui::UIOpenClose_Alpha>()->show);
    auto stages = Map()->Stages();
    const auto& all = core::Datas::Instance()->allQuestions;
    // Retired questions get no stage: a table of 10 with 2 retired gives 8.
    ASSERT_EQ(stages.size(),
              static_cast<size_t>(std::count_if(all.begin(), all.end(), [](auto& q) { return !q->Retired; })))
        << "a stage for each question in the course";
    EXPECT_TRUE(stages[0]->IsPassed());
    EXPECT_FALSE(stages[1]->IsPassed());

    // The document holds the lists, the map's text and the hints.
    Hints()->AddHint(2);
    // Lets the added hints be saved before the document is read.
    Runner().RunFor(0.5);
    // A copy, because the list is compared again after the restart.
    const List opened = GameManager::Instance()->opened;
    auto doc = Document();
    EXPECT_EQ(doc.at("Passed"), engine::Value::FromList(List{1}));
    EXPECT_EQ(doc.at("Opened"), engine::Value::FromList(opened));
    EXPECT_EQ(doc.at("Hints").ToText(), "2");
    // This key differs from the one above only in its case. It holds text, each reaction ID
    // followed by a dash, so ID 7 alone gives "7-".
    EXPECT_EQ(doc.at("passed").ToText(), std::to_string(q1->Reaction->ID) + "-");
    for (auto& r : rewards) EXPECT_NE(std::find(opened.begin(), opened.end(), r->ID), opened.end());

    // The next question follows the table-order rule.
    auto next = Expected();
    ASSERT_NE(next, nullptr);
    // The wait is built on the controller's own delay, so it stays long enough if that constant
    // changes.
    Click(scenes::kNextQuestionName, quiz::QuestionController::kNextWait + 0.5);
    EXPECT_EQ(quiz->CurrentQuestion(), next);

    // A restart: the remembered player, the quiz restored from the document.
    Restart();
    Launch();
    Runner().RunFor(1.5);
    Click(scenes::kQuizButton, 2);
    ASSERT_NE(Quiz(), nullptr);
    EXPECT_EQ(GameManager::Instance()->passes, List{1});
    EXPECT_EQ(GameManager::Instance()->opened, opened);
    EXPECT_EQ(Hints()->hint, 2);
    EXPECT_EQ(Hints()->hintNumber->text, "2");
    ASSERT_FALSE(Map()->Stages().empty());
    EXPECT_TRUE(Map()->Stages()[0]->IsPassed());
    // Compared by number, not by pointer as before the restart, so it holds even if the table is
    // loaded anew.
    EXPECT_EQ(Quiz()->CurrentQuestion()->Number, next->Number);
    // Back to the front end.
    Click(scenes::kBackToMenuName, 1.5);
    EXPECT_EQ(Quiz(), nullptr);
    EXPECT_NE(E().FindObjectOfType<account::LoadingUI>(), nullptr);
}

} // namespace

// The quiz speaks the player's language too, and back again.
TEST_F(QuizFlow, TheQuizLabelsFollowTheLanguage) {
    Click(scenes::kGuestButton, 1.5);
    Click(scenes::kQuizButton, 2);
    ASSERT_NE(Quiz(), nullptr);
    auto label = [&](const char* name) { return E().Find(name)->GetComponentInChildren<engine::ui::Text>()->text; };
    auto* language = ui::LanguageController::Instance();
    ASSERT_NE(language, nullptr);
    // The header and the Goal box of question 1, whatever its substances.
    auto q1 = core::Datas::Instance()->allQuestions.front();
    // The source indexes the reaction's inputs and the destination its outputs. Building the text
    // from the data keeps the test true if question 1 changes.
    const std::string start = core::Utils::GetElementSymbol(q1->Reaction->Inputs[q1->SourceElement]->Element->Symbol);
    const std::string wanted =
        core::Utils::GetElementSymbol(q1->Reaction->Outputs[q1->DestinationElement]->Element->Symbol);
    auto* box = E().FindObjectOfType<quiz::HelpController>()->helpBox.Get();
    // The box is closed again so that the next case opens it anew and reads text in its own
    // language.
    auto goal = [&] {
        Click(scenes::kQuizHelpName, 0.3);
        EXPECT_TRUE(box->IsOpen());
        std::string text = box->titleUI->text + " / " + box->messageUI->text;
        box->Close();
        return text;
    };
    struct Case {
        const char* code;
        std::string map, help, title, goal;
    };
    // With H2 as start and H2O as wanted, the English goal reads "Goal / Make H2O from H2".
    const Case cases[] = {
        {"vi-VN", "Bản đồ", "Mục tiêu", "Câu hỏi 1", "Mục tiêu / Điều chế " + wanted + " từ " + start},
        {"en-US", "Map", "Goal", "Question 1", "Goal / Make " + wanted + " from " + start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        language->ChangeLanguage(c.code);
        // No frame runs after the language change, so the labels must be updated within that call.
        EXPECT_EQ(label(scenes::kMapButtonName), c.map);
        EXPECT_EQ(label(scenes::kQuizHelpName), c.help);
        EXPECT_EQ(E().Find("Quiz title")->GetComponent<engine::ui::Text>()->text, c.title);
        EXPECT_EQ(goal(), c.goal);
    }
    // The loop ends in English, so this is a real change back.
    language->ChangeLanguage("vi-VN");
    EXPECT_EQ(label(scenes::kBurnerButtonName), "Đèn cồn") << "the bench it shares with the lab too";
}

// The quiz on a small database: checking a question, passing it once per
// showing, rewards, the next question's rule, hints, the progress map, the
// panels, the audit, and bad questions.
#include "account/CloudController.h"
#include "account/GameManager.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Accessibility.h"
#include "engine/Log.h"
#include "engine/RecordingCanvas.h"
#include "engine/Random.h"
#include "engine/SettingsStore.h"
#include "lab/ElementAvatar.h"
#include "quiz/PassEffect.h"
#include "quiz/TestScript.h"
#include "scenes/AdsScene.h"
#include "scenes/HeadlessLab.h"
#include "scenes/QuizScene.h"
#include "support/AccountWorld.h"
#include "support/ChemFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::LogLevel;
using engine::Value;

namespace {

// The state in which nearly all substances of these small tables exist. It is printed as "liquid",
// and the 3 used in the twin test as "gas".
constexpr int L = 2;

// Counts the Info lines that read exactly "end save", so it sees the saves since the capture was
// created. A test that wants an exact number creates the capture after the scene has loaded.
size_t Saves(const engine::LogCapture& log) {
    auto lines = log.Texts(LogLevel::Info);
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), "end save"));
}

// Four free or locked starting substances, two products, and the questions:
// 1 Aa + Bb → Pp; 2 Aa + Cc → Qq (Cc not free); 3 Dd + Bb → Qq;
// 4 an unknown reaction; 5 reaction 10 with a position outside its inputs.
void QuizDatabase(chemtest::ChemFixture& f, bool withQuestions = true) {
    // The last argument makes a substance free from the start. Cc is not, so question 2 stays
    // locked until ID 3 stands in the game's opened list.
    f.Substance(1, "Aa", {L}, false, true);
    f.Substance(2, "Bb", {L}, false, true);
    f.Substance(3, "Cc", {L}, false, false);
    f.Substance(4, "Dd", {L}, false, true);
    f.Substance(5, "Pp", {L});
    f.Substance(6, "Qq", {L});
    f.Reaction(10, {{1, L}, {2, L}}, {{5, L}});
    f.Reaction(11, {{1, L}, {3, L}}, {{6, L}});
    f.Reaction(12, {{4, L}, {2, L}}, {{6, L}});
    // The same substances as reaction 10, but only with heat: another reaction.
    f.Reaction(13, {{1, L}, {2, L}}, {{5, L}}, ">=500");
    if (withQuestions) {
        // A question names its reaction and then a position among that reaction's inputs, counted
        // from 0: for reaction 11 position 1 is Cc. Questions are numbered by the order of these
        // calls, so one put in between would shift the numbers that the tests use.
        f.Question(10, 0, 0);
        f.Question(11, 1, 0);
        f.Question(12, 0, 0);
        f.Question(99, 0, 0);
        f.Question(10, 5, 0);
    }
    // The tables go in before a scene is built on them; the tests read them back through
    // core::Datas.
    f.Install();
}

// Each test fills db, builds the scene into room, and then moves simulated time with Runner(), so
// the waits cost no real seconds. AccountWorld supplies the engine and the runner. GoogleTest
// makes a new fixture for each test, but progress lives in the GameManager instance, which tests
// reach through Game().
class Quiz : public ::testing::Test, public support::AccountWorld {
protected:
    void Build(bool withQuestions = true) {
        QuizDatabase(db, withQuestions);
        room = scenes::BuildQuizScene(E());
        // Until this has run no question is on show, which
        // AHintIsNeverSpentOnAQuestionBeforeOneIsShown depends on by leaving the wait out.
        Runner().RunFor(0.5); // the saving system loads (nobody signed in: nothing saved)
    }
    // Adds a substance through the menu, as a player.
    void Add(const std::string& formula) {
        // An ASSERT in a helper leaves just the helper; the test itself goes on, with the failure
        // recorded.
        ASSERT_TRUE(scenes::PressCard(E(), room.bench, formula, L)) << formula;
        Runner().Frame();
    }
    // Numbers count from 1 as on the screen, the table from 0. The number has to lie within the
    // table, as nothing checks it here.
    core::QuestionPtr Question(int number) { return core::Datas::Instance()->allQuestions[number - 1]; }
    account::GameManager& Game() { return *account::GameManager::Instance(); }
    quiz::QuestionController& Q() { return *room.quiz; }
    // A whole pass of the current question: the reaction, the celebration, the rewards.
    void Solve(const std::string& a, const std::string& b) {
        Add(a);
        Add(b);
        // The phases one after another: up to 4 seconds for the reaction and its pass, the wait
        // before the effect, the celebration, its closing, and half a second to spare. Afterwards
        // the rewards panel is open, and the next question has not been asked for.
        Runner().RunFor(4 + quiz::QuestionController::kPassWait + quiz::QuestionController::kCelebration +
                        quiz::QuestionController::kClose + 0.5);
    }

    chemtest::ChemFixture db;
    // Holds the controllers and panels of the scene built last. It is empty until Build, or a test
    // that brings its own tables, assigns it.
    scenes::QuizRoom room;
};

TEST_F(Quiz, ANewPlayerGetsTheFirstQuestionAndItsHeader) {
    Build();
    EXPECT_EQ(Q().CurrentQuestion(), Question(1));
    // The help box keeps a question of its own, so it is checked apart from the controller's.
    EXPECT_EQ(room.help->question, Question(1));
    auto* title = room.header->quizTitle.Get();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Question 1");
    EXPECT_EQ(room.hints->hintNumber->text, "0");
}

TEST_F(Quiz, SolvingTheQuestionCelebratesRecordsRewardsAndMarksTheMap) {
    Build();
    // Created after Build so that the lines of the first load are not among those checked at the
    // end.
    engine::LogCapture log;
    Add("Aa");
    Add("Bb");
    Runner().RunFor(4);
    EXPECT_TRUE(Q().PassedThisShowing());
    EXPECT_TRUE(Q().Celebrating());
    // Two records are kept in different numbers: passes holds the question's number, 1, while the
    // map's text further down holds the reaction's, "10-".
    EXPECT_EQ(Game().passes, (std::vector<int32_t>{1}));
    EXPECT_FALSE(room.pass->Owner().ActiveInHierarchy()) << "the celebration waits 5 seconds";
    Runner().RunFor(quiz::QuestionController::kPassWait);
    EXPECT_TRUE(room.pass->Owner().ActiveInHierarchy());
    EXPECT_TRUE(room.pass->Trigger("pass"));
    Runner().RunFor(quiz::QuestionController::kCelebration + quiz::QuestionController::kClose + 0.5);
    EXPECT_FALSE(Q().Celebrating());
    EXPECT_FALSE(room.pass->Owner().ActiveInHierarchy());
    EXPECT_TRUE(room.rewardsPanel->show);
    // The rewards are random, so the test checks their number, one or two, and that each ID was
    // entered among the opened substances, not which ones they are.
    const auto& rewards = Q().LastRewards();
    ASSERT_FALSE(rewards.empty());
    EXPECT_LE(rewards.size(), 2u);
    for (auto& r : rewards)
        EXPECT_NE(std::find(Game().opened.begin(), Game().opened.end(), r->ID), Game().opened.end());
    auto stages = room.map->Stages();
    // One stage for each question, the two bad ones included.
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_TRUE(stages[0]->IsPassed());
    EXPECT_TRUE(stages[4]->IsPassed()) << "stage 5 carries the same reaction";
    EXPECT_FALSE(stages[1]->IsPassed());
    // Each passed reaction is written as its number and a dash, the form that
    // ProgressMap::GetPassedStage reads back.
    EXPECT_EQ(room.map->passed, "10-");
    EXPECT_TRUE(chemtest::InfoInOrder(log, {"pass", "passed: 10-", "end save"}));
}

TEST_F(Quiz, AQuestionPassesOncePerShowingWhateverUpdatesFollow) {
    Build();
    Add("Aa");
    Add("Bb");
    Runner().RunFor(4);
    ASSERT_TRUE(Q().Celebrating());
    // More results arrive during the celebration: the question is not passed again.
    room.bench.container->OnUpdateResult.Raise();
    Add("Dd");
    Runner().RunFor(3);
    room.bench.container->OnUpdateResult.Raise();
    // Long enough for the celebration to run out, so the count below also covers its end.
    Runner().RunFor(12);
    EXPECT_EQ(Game().passes, (std::vector<int32_t>{1}));
    EXPECT_EQ(room.map->passed, "10-");
}

TEST_F(Quiz, TheNextQuestionWaitsForTheCelebrationToEnd) {
    Build();
    Add("Aa");
    Add("Bb");
    Runner().RunFor(6);
    ASSERT_TRUE(Q().Celebrating());
    // A request during the celebration is dropped, not put off: after the full wait, and again
    // once the celebration is over, question 1 is still there until the button is pressed.
    Q().NextQuestion();
    Runner().RunFor(quiz::QuestionController::kNextWait + 0.5);
    EXPECT_EQ(Q().CurrentQuestion(), Question(1)) << "asked for during the celebration";
    Runner().RunFor(8);
    ASSERT_FALSE(Q().Celebrating());
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(scenes::kNextQuestionName));
    EXPECT_FALSE(room.rewardsPanel->show);
    EXPECT_TRUE(room.bench.container->elements.empty()) << "the vessel is emptied at once";
    // Stops half a second short of the wait to show that the old question still stands; the next
    // second carries the clock half a second past it.
    Runner().RunFor(quiz::QuestionController::kNextWait - 0.5);
    EXPECT_EQ(room.help->question, Question(1)) << "3 seconds before the next question";
    Runner().RunFor(1);
    // Question 2 needs Cc, neither free nor opened by the rewards of this seed unless drawn.
    const bool cOpened = std::count(Game().opened.begin(), Game().opened.end(), 3) > 0;
    EXPECT_EQ(room.help->question, Question(cOpened ? 2 : 3));
    EXPECT_EQ(room.header->quizTitle->text, "Question " + std::to_string(cOpened ? 2 : 3));
}

TEST_F(Quiz, TheNextQuestionIsTheFirstOpenOneInTableOrder) {
    Build();
    auto& game = Game();
    struct Case {
        const char* what;
        std::vector<int32_t> passes, opened;
        int want; // 0: none
    };
    // Traced for the second row: question 1 is passed, 2 needs the locked Cc, 3 needs Dd and Bb,
    // both free, so 3 is found. In the last row question 4 is not among the passes and still
    // nothing is found, because its reaction is unknown.
    const Case cases[] = {
        {"nothing passed", {}, {}, 1},        {"1 passed, 2 locked", {1}, {}, 3},
        {"1 passed, Cc opened", {1}, {3}, 2}, {"1 and 3 passed, 2 locked: the bad questions are left", {1, 3}, {}, 5},
        {"all passed", {1, 2, 3, 5}, {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.passes = c.passes;
        game.opened = c.opened;
        // A successful search moves this index, so it is set back before each case.
        Q().currentQuestionIndex = 0;
        auto q = Q().FindNextAvaiableQuestion();
        if (c.want == 0) {
            EXPECT_EQ(q, nullptr);
            EXPECT_EQ(Q().currentQuestionIndex, 0) << "unchanged";
        } else {
            EXPECT_EQ(q, Question(c.want));
            // The index counts from 0: finding question 3 leaves it at 2. When nothing is found it
            // stays where it was.
            EXPECT_EQ(Q().currentQuestionIndex, c.want - 1);
        }
    }
}

TEST_F(Quiz, CheckWantsTheQuestionsOwnReaction) {
    Build();
    // A reference to the reactor's own list. The test writes the done reactions straight into it,
    // so Check is tried without pouring anything or waiting.
    auto& done = room.bench.reactor->doneReactions;
    auto reaction = [](int id) {
        for (auto& r : core::Datas::Instance()->allReactions)
            if (r->ID == id) return r;
        return core::ReactionPtr();
    };
    struct Case {
        const char* what;
        int question;
        std::vector<int> done;
        bool want;
    };
    // Reaction 13 has the same inputs and product as 10 and differs in its condition alone, so
    // comparing substances would accept it wrongly. The last row refuses question 5 although its
    // reaction 10 did run, because position 5 lies beyond the two inputs.
    const Case cases[] = {
        {"nothing done", 1, {}, false},
        {"its reaction", 1, {10}, true},
        {"its reaction among others", 1, {12, 10}, true},
        {"same substances, another reaction", 1, {13}, false},
        {"a reaction without its substances", 1, {12}, false},
        {"unknown reaction", 4, {10, 11, 12, 13}, false},
        {"position outside the inputs", 5, {10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Q().currentQuestionIndex = c.question - 1;
        done.clear();
        for (int id : c.done) done.push_back(reaction(id));
        EXPECT_EQ(Q().Check(), c.want);
    }
    // Far beyond the five questions: Check has to answer false instead of reading outside the
    // table.
    Q().currentQuestionIndex = 99;
    EXPECT_FALSE(Q().Check()) << "no such question";
}

TEST_F(Quiz, BadQuestionsAreShownButNeverPassedAndDoNotCrash) {
    Build();
    engine::LogCapture log;
    for (int number : {4, 5}) {
        SCOPED_TRACE(number);
        // Shows the question directly, without the search for an open one, which would not arrive
        // at question 4.
        Q().SelectQuestion(Question(number));
        Runner().RunFor(0.5);
        EXPECT_EQ(room.help->question, Question(number));
        room.help->ShowHelp();
        EXPECT_FALSE(room.helpBox->IsOpen());
        // A hint is added first so that UseHint has one to work with and gets as far as the
        // question's reaction.
        room.hints->AddHint(1);
        room.hints->UseHint();
        Runner().RunFor(1.5);
        // Aa and Bb run reaction 10, the very reaction of question 5, so in that round it is the
        // bad position alone that holds back the pass.
        Add("Aa");
        Add("Bb");
        Runner().RunFor(6);
        EXPECT_FALSE(Q().PassedThisShowing());
        EXPECT_TRUE(Game().passes.empty());
    }
    size_t helpErrors = 0;
    // Finding the prefix at position 0 picks the errors that begin with "help: ", and each match
    // adds 1. Two in all means one for each question, with no repeats.
    for (auto& l : log.Lines()) helpErrors += l.level == LogLevel::Error && l.text.rfind("help: ", 0) == 0;
    EXPECT_EQ(helpErrors, 2u) << "the help of each bad question";
}

TEST_F(Quiz, AnEmptyQuestionTableSaysSo) {
    Build(false);
    EXPECT_EQ(room.header->quizTitle->text, "No questions");
    EXPECT_EQ(Q().CurrentQuestion(), nullptr);
    EXPECT_FALSE(Q().Check());
    EXPECT_TRUE(room.map->Stages().empty());
    // The reactions are still in the table, so this pair does react; there is just no question for
    // it to pass.
    Add("Aa");
    Add("Bb");
    Runner().RunFor(6);
    EXPECT_FALSE(Q().Celebrating());
    Q().NextQuestion();
    Runner().RunFor(4);
    EXPECT_EQ(room.help->question, nullptr);
}

TEST_F(Quiz, PressingAStageShowsThatQuestionPassedOrNot) {
    Build();
    Solve("Aa", "Bb");
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(scenes::kMapButtonName));
    Runner().RunFor(0.5);
    EXPECT_TRUE(room.mapPanel->show);
    auto stages = room.map->Stages();
    ASSERT_EQ(stages.size(), 5u);
    // Stage 3 shows question 3 whatever reaction its button carries.
    stages[2]->reactionID = 77;
    stages[2]->Owner().GetComponent<engine::ui::Button>()->Press();
    Runner().RunFor(0.5);
    EXPECT_FALSE(room.mapPanel->show);
    EXPECT_EQ(Q().CurrentQuestion(), Question(3));
    EXPECT_EQ(room.header->quizTitle->text, "Question 3");
    EXPECT_TRUE(room.bench.container->elements.empty());
    // A passed stage shows its question again, to be passed again.
    ASSERT_TRUE(driver.Click(scenes::kMapButtonName));
    Runner().RunFor(0.5);
    room.map->Stages()[0]->Owner().GetComponent<engine::ui::Button>()->Press();
    Runner().RunFor(0.5);
    EXPECT_EQ(Q().CurrentQuestion(), Question(1));
    EXPECT_FALSE(Q().PassedThisShowing());
    Solve("Aa", "Bb");
    // Showing a question again permits another pass, and each pass is appended. The list can
    // therefore hold duplicates, and code that reads it must not take its length for the number of
    // questions passed.
    EXPECT_EQ(Game().passes, (std::vector<int32_t>{1, 1}));
}

TEST_F(Quiz, AHintShowsTheReactionAndThePassClosesIt) {
    Build();
    engine::LogCapture log;
    // With a count of 0 nothing may happen: no step to -1, no save, and no panel after the wait.
    room.hints->UseHint();
    EXPECT_EQ(room.hints->hint, 0);
    EXPECT_EQ(Saves(log), 0u);
    Runner().RunFor(2);
    EXPECT_FALSE(room.hintPanel->show) << "no hints, no panel";
    room.hints->AddHint(3);
    EXPECT_EQ(room.hints->hintNumber->text, "3");
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(scenes::kHintButtonName));
    // The count falls at the press, while the panel opens after kHintWait.
    EXPECT_EQ(room.hints->hintNumber->text, "2");
    Runner().RunFor(quiz::QuestionController::kHintWait + 0.5);
    EXPECT_TRUE(room.hintPanel->show);
    auto* eq = room.hintUI->text.Get();
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(core::Utils::StripTags(eq->inputsText->text), "Aa + Bb");
    // Adding three hints at once is one save and using one is another; the refused use at the
    // start adds none.
    EXPECT_EQ(Saves(log), 2u) << "AddHint and UseHint save";
    Solve("Aa", "Bb");
    EXPECT_FALSE(room.hintPanel->show);
}

TEST_F(Quiz, HintCountsRestoreFromNumbersAndTextsAndNothingElse) {
    Build();
    struct Case {
        const char* what;
        account::StateMap state;
        int want;
    };
    // The whole text has to be a number: "7x" gives 0 and not 7. A list gives 0 even when its one
    // entry is a number.
    const Case cases[] = {
        {"no entry", {}, 0},
        {"text", {{"Hints", Value("7")}}, 7},
        {"number", {{"Hints", Value(7)}}, 7},
        {"not a number", {{"Hints", Value("seven")}}, 0},
        {"a number and more", {{"Hints", Value("7x")}}, 0},
        {"a list", {{"Hints", Value(Value::List{Value(7)})}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A start value that no case expects, so a result of 0 proves that the count was
        // overwritten and not just left alone.
        room.hints->hint = 42;
        room.hints->RestoreState(c.state);
        EXPECT_EQ(room.hints->hint, c.want);
        EXPECT_EQ(room.hints->hintNumber->text, std::to_string(c.want));
    }
    // The last case left the count at 0. Capturing uses the same key, "Hints", that restoring
    // reads.
    EXPECT_EQ(room.hints->CaptureState().at("Hints").ToText(), "0");
}

TEST_F(Quiz, ShowHintWithoutAReactionLeavesThePanel) {
    Build();
    core::Mediator::Instance()->Notify(core::MediatorMessage::ShowHint, Value("not a reaction"));
    Runner().RunFor(0.5);
    EXPECT_FALSE(room.hintPanel->show);
}

TEST(ProgressMapText, PassedStagesFromText) {
    struct Case {
        std::string text;
        std::vector<int32_t> want;
    };
    // The text is cut at the dashes. Pieces that are empty or not a number are dropped without
    // losing those after them, so "12--x-40" still gives 12 and 40, and a last number without its
    // dash counts too.
    const Case cases[] = {{"12-40-", {12, 40}}, {"", {}}, {"12--x-40", {12, 40}}, {"-", {}}, {"7", {7}}};
    for (const Case& c : cases) EXPECT_EQ(quiz::ProgressMap::GetPassedStage(c.text), c.want) << c.text;
}

TEST_F(Quiz, RestoringPassedStagesGreensEveryStageOfThatReaction) {
    db.Substance(1, "Aa", {L}, false, true);
    db.Substance(2, "Bb", {L}, false, true);
    db.Substance(5, "Pp", {L});
    // Questions 1 and 3 share reaction 12 and question 2 has reaction 13, so restoring "12-" must
    // mark the outer two and leave the middle one.
    db.Reaction(12, {{1, L}, {2, L}}, {{5, L}});
    db.Reaction(13, {{2, L}}, {{5, L}});
    db.Question(12, 0, 0);
    db.Question(13, 0, 0);
    db.Question(12, 1, 0);
    db.Install();
    room = scenes::BuildQuizScene(E());
    Runner().RunFor(0.5);
    room.map->RestoreState({{"passed", Value("12-")}});
    auto stages = room.map->Stages();
    // Stages 0 to 2 come from the load and 3 to 5 from the call above, which is why the checks
    // below begin at 3.
    ASSERT_EQ(stages.size(), 6u) << "restored once by the load, once here: buttons are not removed first";
    EXPECT_TRUE(stages[3]->IsPassed());
    EXPECT_FALSE(stages[4]->IsPassed());
    EXPECT_TRUE(stages[5]->IsPassed());
    // Green marks a passed stage and white one still to pass. The colour is set on the stage's
    // text.
    EXPECT_EQ(stages[3]->text->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(stages[4]->text->color, (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(stages[5]->GetText(), "3");
}

TEST_F(Quiz, RewardsAreOneOrTwoAndOpenEachSubstanceOnce) {
    db.Substance(1, "Aa", {L}, false, true);
    db.Substance(7, "Zz", {L});
    db.Install();
    room = scenes::BuildQuizScene(E());
    Runner().RunFor(0.5);
    // Maps the number of rewards in one draw to how often it occurred. The sum of 40 further down
    // shows that no draw gave none or more than two.
    std::map<size_t, int> counts;
    for (int i = 0; i < 40; ++i) {
        auto rewards = Q().GetRewards();
        ++counts[rewards.size()];
        for (auto& r : rewards) EXPECT_TRUE(r->ID == 1 || r->ID == 7);
    }
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    EXPECT_EQ(counts[1] + counts[2], 40);
    // A sorted copy, since the order in which the random draws opened the two substances does not
    // matter. After 40 draws from two substances a list that took repeats would be far longer than
    // two.
    std::vector<int32_t> opened = Game().opened;
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<int32_t>{1, 7})) << "each ID once";
    // A substance without states gets a card in a random half-clear colour.
    auto bare = std::make_shared<core::Element>();
    bare->ID = 70;
    bare->Symbol = "Zz2";
    room.rewards->Show({bare});
    Runner().Frame();
    ASSERT_FALSE(room.rewards->rewardsPanel->transform.Children().empty());
    // The last child is the card just added.
    auto* card = room.rewards->rewardsPanel->transform.Children().back()->Owner().GetComponent<lab::ElementAvatar>();
    ASSERT_NE(card, nullptr);
    card->MakeContents(); // as when it first shows
    EXPECT_EQ(card->elementName->text, "Zz<sub>2</sub>");
    EXPECT_EQ(card->element->ID, 70);
    EXPECT_NE(card->element, bare) << "a copy";
    // The colour itself is random, so the test looks at the transparency alone.
    EXPECT_FLOAT_EQ(card->solid_image->color.a, 0.5f);
    room.rewards->Show({});
    Runner().Frame();
    size_t live = 0;
    // A destroyed card can still be among the children for a while, so those on their way out are
    // left uncounted.
    for (auto* child : room.rewards->rewardsPanel->transform.Children()) live += !child->Owner().IsDestroying();
    EXPECT_EQ(live, 0u);
    EXPECT_TRUE(room.rewardsPanel->show);
}

TEST_F(Quiz, HelpNamesTheSubstancesOrLogsAnError) {
    Build();
    // Without a question there is nothing to explain: the help logs an error and the box stays
    // shut.
    room.help->question = nullptr;
    engine::LogCapture log;
    room.help->ShowHelp();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "help: no question"));
    EXPECT_FALSE(room.helpBox->IsOpen());
    room.help->question = Question(1);
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(scenes::kQuizHelpName));
    EXPECT_TRUE(room.helpBox->IsOpen());
    EXPECT_EQ(room.helpBox->titleUI->text, "Goal");
    EXPECT_EQ(room.helpBox->messageUI->text, "Make Pp from Aa");
}

TEST_F(Quiz, TheAuditCountsFreeQuestionsAndFreesAtMostTwoAStep) {
    Build();
    // Questions 1 and 3 are free from the start (2 needs Cc, 4 has no reaction, 5 is reaction 10).
    auto free = quiz::TestScript::findAllFreeQuestions();
    ASSERT_EQ(free.size(), 3u);
    EXPECT_EQ(free[0], Question(1));
    auto* script = E().CreateObject("audit")->AddComponent<quiz::TestScript>();
    engine::LogCapture log;
    script->StartRoutine(script->testQuestion());
    Runner().RunFor(1);
    auto lines = log.Texts(LogLevel::Info);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "6");
    // Three substances are free at the start: Aa, Bb and Dd. The first progress line is measured
    // against this number as well.
    int steps = 0, lastFree = 3;
    for (auto& l : lines) {
        int q = 0, step = 0, f = 0;
        // All three numbers must be read for a line to count as progress; other Info lines are
        // passed over.
        if (std::sscanf(l.c_str(), "there are %d free question after %d loop with %d free elements", &q, &step, &f) !=
            3)
            continue;
        // Steps are numbered from 0 without gaps, and between two lines the number of free
        // substances grows by 0, 1 or 2, the most a pass can open.
        EXPECT_EQ(step, steps++);
        EXPECT_GE(f - lastFree, 0);
        EXPECT_LE(f - lastFree, 2);
        lastFree = f;
    }
    EXPECT_GE(steps, 3);
}

} // namespace

namespace {

TEST_F(Quiz, AWatchedRewardedAdPaysAHintAndTheOfferFollowsTheAllowance) {
    Build();
    Runner().RunFor(1); // the house ads load
    ASSERT_TRUE(room.adOffer->Owner().ActiveInHierarchy()) << "an ad is ready and the day has ads left";
    engine::ui::UiDriver driver(E());
    ASSERT_TRUE(driver.Click(scenes::kAdOfferName));
    Runner().Frame();
    ASSERT_TRUE(room.adPanel->Showing());
    EXPECT_FALSE(room.adOffer->Owner().ActiveInHierarchy()) << "no second offer while one shows";
    EXPECT_FALSE(driver.Click(ads::kAdCloseName)) << "not before the countdown";
    // The close button answers once the countdown is over; half a second is added so that the test
    // does not sit on the boundary.
    Runner().RunFor(room.adPanel->countdownSeconds + 0.5);
    // Created before the closing click, since the save for the earned hint follows from it.
    engine::LogCapture log;
    ASSERT_TRUE(driver.Click(ads::kAdCloseName));
    Runner().RunFor(1);
    EXPECT_EQ(room.hints->hint, 1);
    EXPECT_EQ(room.hints->hintNumber->text, "1");
    EXPECT_GE(Saves(log), 1u) << "the new count is saved";
    EXPECT_EQ(room.daily->dailyAdsCount, ads::DailyAdsReward::kDailyAds - 1);
    EXPECT_TRUE(room.adOffer->Owner().ActiveInHierarchy()) << "the next ad is ready";
    // With the day's allowance spent, the offer stays away.
    room.daily->dailyAdsCount = 0;
    ASSERT_TRUE(driver.Click(scenes::kAdOfferName));
    Runner().RunFor(room.adPanel->countdownSeconds + 0.5);
    driver.Click(ads::kAdCloseName);
    Runner().RunFor(1);
    EXPECT_FALSE(room.adOffer->Owner().ActiveInHierarchy());
}

} // namespace

namespace {

TEST_F(Quiz, TheKeyboardReachesEveryQuizControlAndTheRewardsTakeTheFocus) {
    Build();
    auto* keys = room.bench.keys;
    ASSERT_NE(keys, nullptr);
    std::vector<std::string> names;
    // Collects the names in order to look for five of them; further controls in the list do no
    // harm.
    for (auto* w : keys->Focusables()) names.push_back(w->Name());
    for (const char* name : {scenes::kQuizHelpName, scenes::kHintButtonName, scenes::kMapButtonName,
                             scenes::kBackToMenuName, scenes::kBurnerButtonName})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    Solve("Aa", "Bb");
    ASSERT_NE(keys->Focused(), nullptr);
    EXPECT_EQ(keys->Focused()->Name(), scenes::kNextQuestionName);
    E().PressKey("return");
    Runner().RunFor(quiz::QuestionController::kNextWait + 0.5);
    // Which question follows depends on the random rewards, so the test asks just that it is no
    // longer the first.
    EXPECT_NE(Q().CurrentQuestion(), Question(1)) << "Enter asked for the next question";
}

} // namespace

namespace {

// Two free substances and three locked ones: question 1 (Aa + Bb → Pp) is
// open, question 2 (Cc + Dd + Ee → Qq) needs three substances, more than the
// rewards of one pass can open.
void ShortTable(chemtest::ChemFixture& f, bool withLockedQuestion) {
    f.Substance(1, "Aa", {L}, false, true);
    f.Substance(2, "Bb", {L}, false, true);
    f.Substance(3, "Cc", {L});
    f.Substance(4, "Dd", {L});
    f.Substance(5, "Ee", {L});
    f.Substance(6, "Pp", {L});
    f.Substance(7, "Qq", {L});
    f.Reaction(10, {{1, L}, {2, L}}, {{6, L}});
    f.Reaction(11, {{3, L}, {4, L}, {5, L}}, {{7, L}});
    f.Question(10, 0, 0);
    // Without the second question the table ends after one pass; with it the quiz has to stop at a
    // question that cannot be opened yet.
    if (withLockedQuestion) f.Question(11, 0, 0);
    f.Install();
}

class QuizStop : public Quiz {
protected:
    void BuildShort(bool withLockedQuestion) {
        ShortTable(db, withLockedQuestion);
        room = scenes::BuildQuizScene(E());
        Runner().RunFor(0.5);
    }
    void Next() {
        // Needs the rewards panel open, as Solve leaves it, because that is where the button is.
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kNextQuestionName));
        Runner().RunFor(quiz::QuestionController::kNextWait + 0.5);
    }
    // What the screen says once no question is left: the header, the map,
    // the focus, and a hint that is not spent.
    void ExpectStopShown(const std::string& why) {
        // Looks the controllers up in the engine instead of using room, because the same checks
        // run after OpenAgain, when the scene in room has been replaced.
        auto* header = E().FindObjectOfType<quiz::CurrentQuestionUI>();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(core::Utils::StripTags(header->quizTitle->text), why);
        EXPECT_FALSE(header->text->Owner().ActiveSelf()) << "no question's substances beside it";
        EXPECT_EQ(core::Utils::StripTags(header->stopNote->text), why) << "the map says it too";
        auto* quiz = E().FindObjectOfType<quiz::QuestionController>();
        EXPECT_FALSE(quiz->QuestionOnShow());
        EXPECT_EQ(E().FindObjectOfType<quiz::HelpController>()->question, nullptr) << "the Goal box forgets";
        auto* map = E().Find(scenes::kMapPanelName)->GetComponent<ui::UIOpenClose_Alpha>();
        EXPECT_TRUE(map->show) << "the map is offered";
        ASSERT_NE(room.bench.keys, nullptr);
        auto* hints = E().FindObjectOfType<quiz::HintController>();
        // Puts a hint in the player's hands, so that an unchanged count after the click means the
        // quiz refused to spend it, not that there was nothing to spend.
        hints->AddHint(1);
        ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kHintButtonName));
        Runner().RunFor(quiz::QuestionController::kHintWait + 0.5);
        EXPECT_EQ(hints->hint, 1) << "no hint spent on a question not shown";
        EXPECT_FALSE(E().Find(scenes::kHintPanelName)->GetComponent<ui::UIOpenClose_Alpha>()->show);
    }
    // The quiz opened again: the same progress lists, a new scene.
    void OpenAgain() {
        // The scene has to be registered under its name before LoadScene can find it. The wait
        // that follows covers the loading of the saved progress too.
        scenes::RegisterQuizScene();
        E().LoadScene(scenes::kQuizScene);
        Runner().RunFor(0.6);
    }
};

TEST_F(QuizStop, TheEndOfTheTableIsSaidAndOpeningTheQuizAgainSaysTheSame) {
    BuildShort(false);
    Solve("Aa", "Bb");
    Next();
    ExpectStopShown("All questions passed");
    EXPECT_EQ(room.bench.keys->Focused(), E().Find(scenes::kCloseMapName)) << "the map takes the keys";
    // The passes outlive the scene, so a quiz opened afresh must come to the same end and not show
    // question 1 again.
    OpenAgain();
    ExpectStopShown("All questions passed");
}

TEST_F(Quiz, ARetiredQuestionKeepsItsNumberButHasNoStageAndIsNotAsked) {
    db.Substance(1, "Aa", {L}, false, true);
    db.Substance(2, "Bb", {L}, false, true);
    db.Substance(5, "Pp", {L});
    db.Reaction(10, {{1, L}, {2, L}}, {{5, L}});
    // The last argument retires the question. It keeps its place in the table, so the one after it
    // is still number 2, though it is the first one asked and the only one with a stage.
    db.Question(10, 0, 0, true);
    db.Question(10, 1, 0);
    db.Install();
    room = scenes::BuildQuizScene(E());
    Runner().RunFor(0.5);
    ASSERT_TRUE(Question(1)->Retired);
    EXPECT_EQ(Q().CurrentQuestion(), Question(2));
    EXPECT_EQ(room.header->quizTitle->text, "Question 2");
    auto stages = room.map->Stages();
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_EQ(stages[0]->GetText(), "2");
    Solve("Aa", "Bb");
    ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kNextQuestionName));
    Runner().RunFor(quiz::QuestionController::kNextWait + 0.5);
    EXPECT_EQ(core::Utils::StripTags(room.header->quizTitle->text), "All questions passed");
}

TEST_F(QuizStop, AQuestionThatWaitsNamesTheSubstanceItLacks) {
    BuildShort(true);
    Solve("Aa", "Bb");
    const auto& opened = Game().opened;
    ASSERT_FALSE(opened.empty());
    // Draws are limited to Cc, Dd and Ee, the inputs of question 2. That leaves Pp and Qq, which
    // are locked as well, out of the rewards.
    for (int32_t id : opened) EXPECT_TRUE(id >= 3 && id <= 5) << "rewards go to what question 2 lacks: " << id;
    // Two rewards at most against three locked inputs: at least one stays locked, so the search
    // below finds a symbol.
    ASSERT_LT(opened.size(), 3u);
    // The first of Cc, Dd, Ee that no reward opened.
    std::string missing;
    // Follows the order of the reaction's inputs. With 3 opened it stops at Dd, with 4 and 5
    // opened at Cc, and the screen has to name the same one.
    for (auto [id, symbol] : {std::pair{3, "Cc"}, {4, "Dd"}, {5, "Ee"}})
        if (missing.empty() && std::count(opened.begin(), opened.end(), id) == 0) missing = symbol;
    Next();
    ExpectStopShown("Question 2 needs " + missing + ": no reward has opened it yet");
    OpenAgain();
    ExpectStopShown("Question 2 needs " + missing + ": no reward has opened it yet");
}

TEST_F(Quiz, APassFollowsTheReactionWhenTheProductIsAlreadyThere) {
    Build();
    // Opening the product gives it a card in the menu, so that it can be poured in by hand.
    Game().opened.push_back(5); // Pp, question 1's product, in the menu
    Add("Pp");
    Runner().RunFor(3);
    // Holding the product does not pass the question; the reaction itself has to run, which the
    // second half shows.
    ASSERT_FALSE(Q().PassedThisShowing());
    Add("Aa");
    Add("Bb");
    Runner().RunFor(4);
    EXPECT_TRUE(Q().PassedThisShowing()) << "the vessel held Pp, the reaction still ran";
    EXPECT_EQ(Game().passes, (std::vector<int32_t>{1}));
}

TEST_F(Quiz, APassIsSavedWhenItIsEarnedNotAfterTheCelebration) {
    Build();
    Add("Aa");
    Add("Bb");
    Runner().RunFor(4);
    ASSERT_TRUE(Q().Celebrating());
    // The setting is compared with the text form of the list {1}, built by the same conversion, so
    // the test does not depend on how a list is written out.
    EXPECT_EQ(E().Settings().GetString("Passed"), Value::FromList(std::vector<int32_t>{1}).ToText());
    // Leaving for the menu now keeps it.
    ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kBackToMenuName));
    // Time for the change of scene. The setting must read the same afterwards, so leaving neither
    // loses the pass nor writes an older state over it.
    Runner().RunFor(1);
    EXPECT_EQ(E().Settings().GetString("Passed"), Value::FromList(std::vector<int32_t>{1}).ToText());
}

TEST_F(Quiz, AHintIsNeverSpentOnAQuestionBeforeOneIsShown) {
    // Build is not used here, as it runs the half second in which the first question appears.
    QuizDatabase(db);
    room = scenes::BuildQuizScene(E());
    // Before the saving system has loaded, no question is on show.
    room.hints->AddHint(1);
    ASSERT_FALSE(Q().QuestionOnShow());
    ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kHintButtonName));
    EXPECT_EQ(room.hints->hint, 1);
}

} // namespace

namespace {

bool IsUnder(const engine::SceneObject& obj, const engine::SceneObject& root) {
    // Climbs from the object's own transform to the top, so an object counts as being under
    // itself. The addresses are compared, not the names, and an object without a parent ends the
    // climb.
    for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (&t->Owner() == &root) return true;
    return false;
}

// The widget must have a RectTransform, as the pointer is used without a check. A rectangle at x
// 100 with width 40 gives 120.
engine::Vec2 Centre(const engine::SceneObject& widget) {
    auto r = widget.GetComponent<engine::ui::RectTransform>()->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Each panel of the quiz as a dialog: it takes the focus, keeps Tab inside,
// takes the pointer and the typing from the lab behind it, and Escape closes it.
TEST_F(Quiz, EachPanelIsADialogThatEscapeCloses) {
    Build();
    struct Case {
        const char* what;
        const char* root;  // the dialog's object
        const char* first; // the control that takes the focus
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    // The rewards stand last because closing them moves the quiz to the next question, which would
    // disturb the other cases. An ASSERT inside one of these lambdas leaves just the lambda, so
    // the loop checks isOpen again itself.
    const Case cases[] = {
        {"the Goal box", scenes::kHelpBoxName, "OK",
         [&] { ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kQuizHelpName)); },
         [&] { return room.helpBox->IsOpen(); }},
        {"the hint panel", scenes::kHintPanelName, scenes::kCloseHintName,
         [&] {
             room.hints->AddHint(1);
             ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kHintButtonName));
             Runner().RunFor(quiz::QuestionController::kHintWait + 0.2);
         },
         [&] { return room.hintPanel->show; }},
        {"the map", scenes::kMapPanelName, scenes::kCloseMapName,
         [&] { ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kMapButtonName)); },
         [&] { return room.mapPanel->show; }},
        {"the rewards", scenes::kRewardsPanelName, scenes::kNextQuestionName, [&] { Solve("Aa", "Bb"); },
         [&] { return room.rewardsPanel->show; }},
    };
    auto* keys = room.bench.keys;
    auto* menu = room.bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>();
    engine::ui::UiDriver driver(E());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a control behind the dialog, so that the focus found afterwards must have
        // been taken by the dialog.
        keys->SetFocus(E().Find(scenes::kBurnerButtonName));
        c.open();
        Runner().RunFor(0.4);
        ASSERT_TRUE(c.isOpen());
        auto* root = E().Find(c.root);
        ASSERT_NE(keys->Focused(), nullptr);
        EXPECT_EQ(keys->Focused()->Name(), c.first);
        // Six presses, to go round a dialog with few controls more than once; the focus must not
        // slip out at the point where it wraps.
        for (int i = 0; i < 6; ++i) {
            E().PressKey("tab");
            Runner().Frame();
            ASSERT_NE(keys->Focused(), nullptr);
            EXPECT_TRUE(IsUnder(*keys->Focused(), *root)) << keys->Focused()->Name() << " after " << i + 1 << " tabs";
        }
        // The pointer on the controls behind finds the dialog's veil.
        for (const char* behind : {scenes::kBurnerButtonName, scenes::kHintButtonName, scenes::kBackToMenuName}) {
            // Asks which button a click at that spot would reach. It has to be some button, and
            // another than the one behind, so the click neither falls through nor reaches the lab.
            auto* hit = driver.ButtonAt(Centre(*E().Find(behind)));
            EXPECT_TRUE(hit && hit->Owner().Name() != behind) << behind;
        }
        E().PressKey("n"); // would open the substance menu
        Runner().Frame();
        EXPECT_FALSE(menu->show) << "typing goes nowhere behind a dialog";
        E().PressKey("escape");
        Runner().RunFor(0.4);
        EXPECT_FALSE(c.isOpen());
        // Clearing the modal gives the keys back to the lab; left set, it would hold the focus of
        // a dialog no longer on screen.
        EXPECT_EQ(keys->modal.Get(), nullptr);
    }
    // Escape on the rewards went on to the next question.
    Runner().RunFor(quiz::QuestionController::kNextWait);
    EXPECT_NE(Q().CurrentQuestion(), Question(1));
}

TEST_F(Quiz, EnterSkipsTheCelebrationToTheRewards) {
    Build();
    Add("Aa");
    Add("Bb");
    Runner().RunFor(4);
    ASSERT_TRUE(Q().Celebrating());
    EXPECT_EQ(room.bench.keys->Focused(), nullptr) << "the pass lets the focus go";
    E().PressKey("return");
    // Well below the length of the celebration, so the rewards can be up by now just because the
    // key cut it short.
    Runner().RunFor(0.3);
    EXPECT_FALSE(Q().Celebrating());
    EXPECT_TRUE(room.rewardsPanel->show);
    EXPECT_FALSE(Q().LastRewards().empty());
    Runner().RunFor(0.3);
    // Skipping drops the show but not the result: the rewards are drawn and the map is marked as
    // after a full celebration.
    EXPECT_EQ(room.map->passed, "10-");
    EXPECT_EQ(room.bench.keys->Focused(), E().Find(scenes::kNextQuestionName));
}

TEST_F(Quiz, SpaceOnAFocusedButtonPressesItAndShowsNoAd) {
    Build();
    Runner().RunFor(1); // the house ads load
    ASSERT_TRUE(room.adOffer->Owner().ActiveInHierarchy());
    room.bench.keys->SetFocus(E().Find(scenes::kMapButtonName));
    E().PressKey("space");
    Runner().RunFor(0.3);
    EXPECT_TRUE(room.mapPanel->show);
    // Space has two uses, and a focused button comes first. The second half lets the focus go and
    // finds the same key opening the ad.
    EXPECT_FALSE(room.adPanel->Showing());
    E().PressKey("escape");
    Runner().RunFor(0.3);
    // With no button focused, Space is the ad's key.
    room.bench.keys->SetFocus(nullptr);
    E().PressKey("space");
    Runner().RunFor(0.3);
    EXPECT_TRUE(room.adPanel->Showing());
}

} // namespace

namespace {

// The arguments are taken by value because the coroutine can be suspended after the caller's full
// expression has ended; references to temporaries would then dangle.
engine::Task<void> WriteDocument(std::string id, services::Document fields) {
    co_await services::App::DefaultInstance()->Database().Write("user", std::move(id), std::move(fields));
}

// The result goes into an object shared with the caller, which can look at it after running the
// clock; until the read has finished the optional is empty.
engine::Task<void> ReadDocument(std::string id, std::shared_ptr<std::optional<services::Document>> out) {
    *out = co_await services::App::DefaultInstance()->Database().Read("user", std::move(id));
}

// A hint paid for in the quiz's first moments, while the player's document is
// still being read, adds to the saved count instead of being written over it
// (or writing the defaults over the document).
TEST_F(Quiz, AHintEarnedBeforeTheLoadAddsToTheSavedCount) {
    auto* cloud = account::CloudController::Instance();
    engine::StartTask(cloud->Register("ann@example.com", "secret12"), cloud);
    Runner().RunFor(1);
    ASSERT_TRUE(cloud->user);
    const std::string id = cloud->user->userId;
    // Puts a saved state into the store before the quiz exists: five hints and question 1 passed.
    engine::StartTask(WriteDocument(id, {{"Hints", Value("5")}, {"Passed", Value::FromList(std::vector<int32_t>{1})}}));
    Runner().RunFor(0.5);
    QuizDatabase(db);
    room = scenes::BuildQuizScene(E());
    // No time has passed since the scene was built, so the count on hand is still the default and
    // not the saved 5.
    room.hints->AddHint(1); // before the saving system has read anything
    Runner().RunFor(1);
    // 5 saved and 1 earned give 6. A result of 1 would mean that the load was lost, and 5 that the
    // earned hint was.
    EXPECT_EQ(room.hints->hint, 6);
    auto doc = std::make_shared<std::optional<services::Document>>();
    engine::StartTask(ReadDocument(id, doc));
    Runner().RunFor(0.5);
    ASSERT_TRUE(*doc);
    EXPECT_EQ((*doc)->at("Hints"), Value("6"));
    EXPECT_EQ(Game().passes, (std::vector<int32_t>{1})) << "the saved passes stay";
}

} // namespace

namespace {

// A question whose reaction has a twin with the same substances in other
// states (NH3 gas or its solution): the hint says the states it needs.
class QuizTwin : public ::testing::Test, public support::AccountWorld {
protected:
    chemtest::ChemFixture db;
    scenes::QuizRoom room;
};

TEST_F(QuizTwin, TheHintNamesTheStatesWhereATwinCouldMislead) {
    constexpr int G = 3;
    db.Substance(1, "Aa", {L, G}, false, true);
    db.Substance(2, "Bb", {L}, false, true);
    db.Substance(5, "Pp", {L});
    db.Substance(6, "Qq", {L});
    db.Reaction(10, {{1, G}, {2, L}}, {{5, L}});
    // Equal to reaction 10 in substances and product, differing just in the state of Aa: a player
    // who poured the liquid would run this one and not pass.
    db.Reaction(14, {{1, L}, {2, L}}, {{5, L}}); // the twin: Aa as a liquid
    db.Reaction(15, {{2, L}}, {{6, L}});
    db.Question(10, 0, 0);
    db.Question(15, 0, 0);
    db.Install();
    room = scenes::BuildQuizScene(E());
    Runner().RunFor(0.5);
    const auto& table = core::Datas::Instance()->allReactions;
    auto reaction = [&](int id) {
        for (auto& r : table)
            if (r->ID == id) return r;
        return core::ReactionPtr();
    };
    // Once a twin exists all inputs are listed with their states, Bb too, although it is the same
    // in both reactions.
    EXPECT_EQ(core::Utils::StripTags(quiz::NeededStates(*reaction(10), table)), "In these states: Aa (gas), Bb (liquid)");
    // Reaction 15 shares Bb with the others but not the whole set of inputs, so nothing could be
    // mistaken for it.
    EXPECT_EQ(quiz::NeededStates(*reaction(15), table), "") << "no twin, no states";

    room.hints->AddHint(1);
    ASSERT_TRUE(engine::ui::UiDriver(E()).Click(scenes::kHintButtonName));
    Runner().RunFor(quiz::QuestionController::kHintWait + 0.5);
    ASSERT_TRUE(room.hintPanel->show);
    EXPECT_NE(core::Utils::StripTags(room.hintUI->text->seenText->text).find("Aa (gas)"), std::string::npos)
        << room.hintUI->text->seenText->text;
}

} // namespace

// With less motion the celebration's rays stand still and fewer confetti fly.
TEST(PassCelebration, LessMotionStillsTheRaysAndThrowsFewerConfetti) {
    engine::Engine e;
    auto* obj = e.CreateObject("celebration");
    auto* pass = obj->AddComponent<quiz::PassEffect>();
    pass->SetTrigger("pass");
    engine::HeadlessRunner run(e, 1.0 / 60);
    // Half a second of the effect, so that confetti are in the air and the rays have begun to
    // turn.
    run.Frames(30);
    // Sets the motion setting, runs the given frames and draws into a new recording canvas, so
    // that each call returns the shapes of one picture.
    auto draw = [&](bool calm, int frames) {
        engine::Accessibility::SetReducedMotion(calm);
        run.Frames(frames);
        engine::RecordingCanvas canvas(1280, 720);
        engine::DrawContext context;
        context.rect = {0, 0, 1280, 720};
        pass->Draw(canvas, context);
        std::vector<engine::RecordingCanvas::Command> rays, confetti;
        for (auto& c : canvas.commands) {
            if (c.kind != engine::RecordingCanvas::Kind::Shape) continue;
            // Tells the shapes apart by how they are drawn: additive triangles are rays, and
            // normally blended four-cornered shapes narrower than 40 are confetti, which leaves
            // out larger panels.
            if (c.blend == engine::Blend::Additive && c.points.size() == 3) rays.push_back(c);
            else if (c.blend == engine::Blend::Normal && c.points.size() == 4 && c.Bounds().width < 40) confetti.push_back(c);
        }
        return std::pair{rays, confetti};
    };
    // No frames run for the first two pictures, so they show the same moment and can differ
    // through the setting alone. The third is taken ten frames later to see whether the calm rays
    // move.
    auto [movingRays, fullConfetti] = draw(false, 0);
    auto [calmRays, calmConfetti] = draw(true, 0);
    auto [laterRays, laterConfetti] = draw(true, 10);
    // The setting is static and would outlive this test, so it is put back before the checks,
    // where a failing ASSERT could leave early.
    engine::Accessibility::SetReducedMotion(false);
    EXPECT_EQ(calmRays.size(), 16u);
    EXPECT_LT(calmConfetti.size(), fullConfetti.size() / 2);
    EXPECT_GT(calmConfetti.size(), 0u);
    // ASSERT, because the first ray of each list is read below.
    ASSERT_EQ(laterRays.size(), calmRays.size());
    ASSERT_EQ(movingRays.size(), calmRays.size());
    // A ray's direction: from the centre to its first far corner.
    auto angle = [](const engine::RecordingCanvas::Command& ray) {
        // Gives the direction in radians, measured from the first point as the centre.
        return std::atan2(ray.points[1].y - ray.points[0].y, ray.points[1].x - ray.points[0].x);
    };
    EXPECT_NEAR(angle(laterRays[0]), angle(calmRays[0]), 1e-3) << "the rays stand still";
    // At one and the same moment the turning ray is more than 0.1 radian away from the still one,
    // far above the 0.001 allowed between the two calm pictures.
    EXPECT_GT(std::abs(angle(movingRays[0]) - angle(calmRays[0])), 0.1) << "they turn with full motion";
}

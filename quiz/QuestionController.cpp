/*
 * Runs the quiz loop from one question to the next. A question is searched for in the table and
 * announced on the message bus; each reaction result is then checked against it, and the first
 * match starts a timed celebration that ends in the rewards. The flags for showing, passing,
 * celebrating and skipping are shared by the event handlers and the routines, and they decide
 * which calls are ignored. The lists of passed questions and opened substances belong to the game
 * manager; this code adds to the passes, searches by both lists and hands them over for saving.
 */
#include "quiz/QuestionController.h"

#include "account/Classroom.h"
#include "account/GameManager.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "core/QuizProgress.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageElement.h"
#include "ui/Speech.h"

#include <algorithm>

namespace quiz {

using core::MediatorMessage;

namespace {
// Without a bus the message is dropped, so the routines below run on to their end either way.
void Send(MediatorMessage message, engine::Value args) {
    if (auto* bus = core::Mediator::Instance()) bus->Notify(message, std::move(args));
}
} // namespace

void QuestionController::Awake() {
    CreateQuestion();
    if (auto* c = mainContainer.Get()) c->OnUpdateResult.Subscribe(this, [this] { MainContainer_OnUpdateResult(); });
    // The vessel reports a result only when it brings a new substance; a
    // question whose product is already in the vessel passes on the reaction.
    if (auto* r = mainReactor.Get()) r->OnReactionsDone.Subscribe(this, [this] { MainContainer_OnUpdateResult(); });
    if (auto* h = hintController.Get()) h->OnUseHint.Subscribe(this, [this] { UseHint(); });
}

// The list holds the same question pointers as the data store, not copies of the questions. The
// searches by pointer in FindNextAvaiableQuestion and SelectQuestion rely on that.
void QuestionController::CreateQuestion() {
    questions.clear();
    if (auto* datas = core::Datas::Instance()) questions = datas->allQuestions;
}

// Null for an index outside the list; with an empty table the starting index 0 is already outside,
// since 0 >= 0.
core::QuestionPtr QuestionController::CurrentQuestion() const {
    if (currentQuestionIndex < 0 || static_cast<size_t>(currentQuestionIndex) >= questions.size()) return nullptr;
    return questions[static_cast<size_t>(currentQuestionIndex)];
}

void QuestionController::MainContainer_OnUpdateResult() {
    // One pass per question per showing: later results of the same showing
    // (a second drop, the products reacting on) do not pass it again.
    if (!onShow_ || passedThisShowing_ || !Check()) return;
    // Set before the routine starts, so a second result arriving right after this one is already
    // turned away.
    passedThisShowing_ = true;
    StartRoutine(PassRoutine());
}

// Looks for one finished reaction that has both the question's input entry and its output entry.
// The two must come from the same reaction: one that only uses the input and another that only
// yields the output do not pass together.
bool QuestionController::Check() const {
    auto q = CurrentQuestion();
    if (!q || !q->Reaction) return false;
    const auto& r = *q->Reaction;
    // The two positions count from 0 into different lists: with two inputs, source 1 is the last
    // valid one and 2 fails the check.
    if (q->SourceElement < 0 || q->DestinationElement < 0 || static_cast<size_t>(q->SourceElement) >= r.Inputs.size() ||
        static_cast<size_t>(q->DestinationElement) >= r.Outputs.size())
        return false;
    const auto& input = r.Inputs[static_cast<size_t>(q->SourceElement)];
    const auto& output = r.Outputs[static_cast<size_t>(q->DestinationElement)];
    auto* reactor = mainReactor.Get();
    if (!reactor || !input || !output) return false;
    for (const auto& done : reactor->doneReactions) {
        if (!done) continue;
        const bool in = std::find(done->Inputs.begin(), done->Inputs.end(), input) != done->Inputs.end();
        const bool out = std::find(done->Outputs.begin(), done->Outputs.end(), output) != done->Outputs.end();
        if (in && out) return true;
    }
    return false;
}

// The end time is fixed when this is called, so it belongs directly in the co_await. Called at 12
// with 5 seconds, it lets go at 17, or at the first test after skip_ is set.
engine::WaitUntil QuestionController::PassWait(double seconds) {
    // As a wait of seconds ends: a clock that sums frame times lands a hair short.
    const double end = engine::Time::Now() + seconds - 1e-9;
    return engine::WaitUntil{[this, end] { return skip_ || engine::Time::Now() >= end; }};
}

// Only raises a flag. PassRoutine still goes through all its steps, with each remaining wait
// ending at once, so the effect is closed and the rewards are drawn as usual.
void QuestionController::SkipCelebration() {
    if (celebrating_) skip_ = true;
}

// Unskipped, the waits add up to 5 + 5 + 1 = 11 seconds. Clearing skip_ at the start keeps a skip
// of the previous celebration from cutting this one short.
engine::Routine QuestionController::PassRoutine() {
    celebrating_ = true;
    skip_ = false;
    engine::Log::Info("pass");
    // Taken once and kept across the waits, so the reaction ID sent at the end belongs to the
    // question that was passed even if the index has moved by then.
    auto question = CurrentQuestion();
    auto* game = account::GameManager::Instance();
    // No test for a number already in the list: a passed question shown again through
    // SelectQuestion and solved again is added a second time.
    if (question && game) game->passes.push_back(question->Number);
    if (OnPass.HasSubscribers()) OnPass.Raise();
    // Saved now: leaving during the celebration must not lose the pass.
    SaveProgress();
    co_await PassWait(kPassWait);
    if (auto* effect = passEffect.Get()) {
        effect->Owner().SetActive(true);
        effect->SetTrigger("pass");
    }
    // Said as the celebration shows, after the equation that earned it.
    ui::Speaker::Say(ui::LocalText("quiz_passed_title", "Passed!") + " " +
                     ui::LocalText("quiz_passed_text", "You made it. Well done!"));
    co_await PassWait(kCelebration);
    if (auto* effect = passEffect.Get()) {
        effect->ResetTrigger("pass");
        effect->SetTrigger("close");
    }
    Send(MediatorMessage::HideHint, engine::Value(std::string()));
    if (auto* h = hintEffect.Get()) h->Stop();
    co_await PassWait(kClose);
    if (auto* effect = passEffect.Get()) {
        effect->ResetTrigger("close");
        effect->Owner().SetActive(false);
    }
    if (question && question->Reaction) Send(MediatorMessage::PassQuestion, engine::Value(question->Reaction->ID));
    GetRewards();
    // Cleared last, so NextQuestion and SelectQuestion are still ignored when called from a
    // listener of OnRewardsShown.
    celebrating_ = false;
}

std::vector<core::ElementPtr> QuestionController::GetRewards() {
    std::vector<core::ElementPtr> rewards;
    auto* datas = core::Datas::Instance();
    auto* game = account::GameManager::Instance();
    if (datas) {
        std::vector<int32_t> none, unsaved;
        rewards = core::DrawRewards(datas->allQuestions, datas->allElements, game ? game->passes : none,
                                    game ? game->opened : unsaved, [] { return engine::Random::Value(); });
        for (const auto& s : rewards) engine::Log::Info("get reward: " + s->Symbol);
    }
    lastRewards_ = rewards;
    // A second save after the one in PassRoutine, which ran before these rewards were drawn.
    SaveProgress();
    if (auto* ui = rewardUI.Get()) ui->Show(rewards);
    if (OnRewardsShown.HasSubscribers()) OnRewardsShown.Raise();
    return rewards;
}

// More than a lookup: it also moves currentQuestionIndex to the question found. When nothing is
// open the index stays where it was.
core::QuestionPtr QuestionController::FindNextAvaiableQuestion() {
    auto* datas = core::Datas::Instance();
    auto* game = account::GameManager::Instance();
    if (!datas || !game) return nullptr;
    // A teacher's assignment comes first, by the same rule over its own
    // questions; once none of them is open the table goes on as usual.
    core::QuestionPtr q;
    if (auto assignment = account::Classroom::Current().Assignment(game->passes);
        assignment && !account::Classroom::Done(*assignment, game->passes)) {
        // Filled by walking the whole table, so the assigned questions are tried in table order,
        // whatever order the assignment lists them in.
        std::vector<core::QuestionPtr> set;
        for (const auto& question : datas->allQuestions)
            if (question && std::find(assignment->questions.begin(), assignment->questions.end(), question->Number) !=
                                assignment->questions.end())
                set.push_back(question);
        q = core::FirstOpenQuestion(set, game->passes, game->opened);
    }
    if (!q) q = core::FirstOpenQuestion(datas->allQuestions, game->passes, game->opened);
    if (!q) return nullptr;
    engine::Log::Info("found question: " + std::to_string(q->Number));
    auto it = std::find(questions.begin(), questions.end(), q);
    if (it != questions.end()) currentQuestionIndex = static_cast<int32_t>(it - questions.begin());
    return q;
}
void QuestionController::RefreshContainer() {
    if (auto* r = mainReactor.Get()) r->Refresh();
    if (auto* c = mainContainer.Get()) c->Refresh();
}

void QuestionController::NextQuestion() {
    if (celebrating_) return;
    StartRoutine(NextRoutine());
}

// The search comes after the wait and so goes by the progress lists as they are then. Until Show
// runs, the showing flags still describe the previous question.
engine::Routine QuestionController::NextRoutine() {
    RefreshContainer();
    Send(MediatorMessage::HideEquation, engine::Value(std::string()));
    co_await engine::WaitSeconds{kNextWait};
    if (auto q = FindNextAvaiableQuestion())
        Show(q);
    else
        ShowNoQuestion();
}

// currentQuestionIndex must already point at this question, because Check and the hint read it
// from there. The flags are set before the message goes out, so a listener finds the new showing
// begun.
void QuestionController::Show(const core::QuestionPtr& question) {
    passedThisShowing_ = false;
    onShow_ = true;
    Send(MediatorMessage::ShowQuestion, QuestionArgument(question));
}

// Clearing onShow_ stops results and hints from counting for the question the index still points
// at.
void QuestionController::ShowNoQuestion() {
    onShow_ = false;
    if (questions.empty()) return; // the scene says the table is empty
    Stop stop;
    auto* datas = core::Datas::Instance();
    auto* game = account::GameManager::Instance();
    if (datas && game) {
        stop.waiting = core::FirstUnpassedQuestion(datas->allQuestions, game->passes);
        if (stop.waiting) {
            auto missing = core::MissingSubstances(*stop.waiting, game->opened);
            // Only the first missing substance is reported, even when the question waits for
            // several.
            if (!missing.empty()) stop.missing = missing.front();
            engine::Log::Warning("question " + std::to_string(stop.waiting->Number) + " waits for " +
                                 (stop.missing ? stop.missing->Symbol : std::string("a substance")));
        } else {
            engine::Log::Info("all questions passed");
        }
    }
    if (OnNoQuestion.HasSubscribers()) OnNoQuestion.Raise(stop);
}

// The index is moved before Show, and unlike NextQuestion there is no wait. A pointer that is not
// in the list is ignored.
void QuestionController::SelectQuestion(core::QuestionPtr question) {
    if (!question || celebrating_) return;
    auto it = std::find(questions.begin(), questions.end(), question);
    if (it == questions.end()) return;
    currentQuestionIndex = static_cast<int32_t>(it - questions.begin());
    RefreshContainer();
    Send(MediatorMessage::HideEquation, engine::Value(std::string()));
    Send(MediatorMessage::HideHint, engine::Value(std::string()));
    Show(question);
}

void QuestionController::UseHint() { StartRoutine(HintRoutine()); }

// The question is looked up after the wait, so if another one came on show meanwhile, the hint is
// for that one.
engine::Routine QuestionController::HintRoutine() {
    if (auto* h = hintEffect.Get()) h->Play();
    co_await engine::WaitSeconds{kHintWait};
    // Only the question on show: at the end of the table the index still
    // points at the last one.
    if (auto q = CurrentQuestion(); onShow_ && q && q->Reaction)
        Send(MediatorMessage::ShowHint, engine::Value::FromObject(q->Reaction, std::to_string(q->Reaction->ID)));
}

void QuestionController::SaveProgress() {
    if (auto* s = saving.Get()) s->Save();
}

void QuestionController::Update() {
    engine::Engine& e = engine::Engine::Current();
    // Enter skips the celebration, unless it presses a focused button.
    if (celebrating_ && e.GetKeyDown("return") && !engine::ui::FocusedButtonTakesPresses(e)) SkipCelebration();
    // A development shortcut; a Q typed into a text field is only a letter.
    if (!e.GetKeyDown("q")) return;
    for (auto* field : engine::FindObjectsOfType<engine::ui::TextField>())
        if (field->HasKeyboard()) return;
    GetRewards();
}

// Without a game manager the map has no keys at all, rather than two empty lists.
account::StateMap QuestionController::CaptureState() {
    auto* game = account::GameManager::Instance();
    if (!game) return {};
    return {{account::SaveKey::Passed, engine::Value::FromList(game->passes)},
            {account::SaveKey::Opened, engine::Value::FromList(game->opened)}};
}

// The map passed in is not read: the search goes by the game manager's lists, so those must hold
// the loaded progress before this runs. An exception is logged here and does not reach the caller.
void QuestionController::RestoreState(const account::StateMap&) {
    try {
        if (auto q = FindNextAvaiableQuestion()) {
            Show(q);
            RefreshContainer();
            auto it = std::find(questions.begin(), questions.end(), q);
            if (it != questions.end()) currentQuestionIndex = static_cast<int32_t>(it - questions.begin());
        } else {
            ShowNoQuestion();
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("restore quiz: ") + e.what());
    }
}

} // namespace quiz

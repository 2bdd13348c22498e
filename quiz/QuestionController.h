#pragma once
// The quiz: walks the question table, watches the vessel for the question's
// reaction, celebrates a pass, hands out rewards, and saves the progress
// lists of the game manager.
#include "account/SavingSystem.h"
#include "chemistry/ReactController.h"
#include "core/Question.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Visuals.h"
#include "lab/ContainerController.h"
#include "quiz/HintController.h"
#include "quiz/PassEffect.h"
#include "quiz/QuizPanels.h"

#include <vector>

namespace quiz {

class QuestionController : public engine::Component, public account::ISaveable {
public:
    engine::Ref<account::SavingSystem> saving;
    engine::Ref<engine::SceneObject> timeFieldEffect;
    engine::Ref<chemistry::ReactController> mainReactor;
    engine::Ref<lab::ContainerController> mainContainer;
    engine::Ref<PassEffect> passEffect;
    engine::Ref<engine::ParticleEffect> hintEffect;
    engine::Ref<engine::SceneObject> hintContainer;
    engine::Ref<RewardsPresenter> rewardUI;
    engine::Ref<HintController> hintController;
    // Raised once the rewards panel shows the rewards of a pass.
    engine::Event<> OnRewardsShown;
    // Raised at the moment a question is passed, before the celebration.
    engine::Event<> OnPass;
    // Why no question is on show: every question passed (`waiting` null), or
    // the first question left waits for `missing`, which no reward opened.
    struct Stop {
        core::QuestionPtr waiting;
        core::ElementPtr missing;
    };
    // Raised when Next or the load finds no question to show.
    engine::Event<const Stop&> OnNoQuestion;
    std::vector<core::QuestionPtr> questions;
    int32_t currentQuestionIndex = 0;

    // Pass routine step times, in seconds.
    static constexpr double kPassWait = 5, kCelebration = 5, kClose = 1, kNextWait = 3, kHintWait = 1;

    core::QuestionPtr FindNextAvaiableQuestion();
    void RefreshContainer();
    // Ignored while a celebration runs: the next question waits for its end.
    void NextQuestion();
    void UseHint();
    void SaveProgress();
    // Shows this question now, passed or not (a stage of the map was pressed).
    void SelectQuestion(core::QuestionPtr question);
    // Straight to the rewards: the rest of a running celebration is skipped.
    void SkipCelebration();

    bool Check() const;
    std::vector<core::ElementPtr> GetRewards();
    core::QuestionPtr CurrentQuestion() const;
    // A question is on show (not the end of the table nor a question that waits).
    bool QuestionOnShow() const { return onShow_; }
    // A pass routine is running (from the pass until the rewards are shown).
    bool Celebrating() const { return celebrating_; }
    // The question on show has been passed while on show.
    bool PassedThisShowing() const { return passedThisShowing_; }
    // Rewards of the last GetRewards.
    const std::vector<core::ElementPtr>& LastRewards() const { return lastRewards_; }

    account::StateMap CaptureState() override;
    void RestoreState(const account::StateMap& state) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void CreateQuestion();
    void MainContainer_OnUpdateResult();
    void Show(const core::QuestionPtr& question);
    void ShowNoQuestion();
    engine::Routine PassRoutine();
    engine::Routine NextRoutine();
    engine::Routine HintRoutine();
    // Waits this long, or less once the celebration is skipped.
    engine::WaitUntil PassWait(double seconds);

    bool celebrating_ = false;
    bool passedThisShowing_ = false;
    bool onShow_ = false;
    bool skip_ = false;
    std::vector<core::ElementPtr> lastRewards_;
};

} // namespace quiz

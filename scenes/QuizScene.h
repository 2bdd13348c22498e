#pragma once
// "QuizScene": the lab's bench and room with the quiz round it: the question
// header, help and hints, the pass celebration, the rewards, the progress map.
#include "account/LoadingUI.h"
#include "account/SavingSystem.h"
#include "ads/AdPanel.h"
#include "ads/AdsController.h"
#include "ads/DailyAdsReward.h"
#include "engine/Engine.h"
#include "quiz/AssignmentBanner.h"
#include "quiz/HintController.h"
#include "quiz/PassEffect.h"
#include "quiz/ProgressMap.h"
#include "quiz/QuestionController.h"
#include "quiz/QuizPanels.h"
#include "scenes/LabBench.h"
#include "scenes/LabScene.h"
#include "ui/UIOpenClose_Alpha.h"

namespace scenes {

inline constexpr const char* kQuizScene = "QuizScene";
// Controls and panels scripts and tests reach, by object name.
inline constexpr const char* kQuizHelpName = "Quiz help";
inline constexpr const char* kHintButtonName = "Hint";
inline constexpr const char* kMapButtonName = "Map";
inline constexpr const char* kNextQuestionName = "Next question";
inline constexpr const char* kCloseMapName = "Close map";
inline constexpr const char* kCloseHintName = "Close hint";
inline constexpr const char* kQuizHeaderName = "Question";
inline constexpr const char* kAssignmentName = "Assignment";
inline constexpr const char* kHintPanelName = "Hint panel";
inline constexpr const char* kRewardsPanelName = "Rewards";
// Where the ad offer stood once the day's ads are spent: when the next comes.
inline constexpr const char* kNextAdNoteName = "Next ad";
inline constexpr const char* kMapPanelName = "Progress map";
inline constexpr const char* kPassEffectName = "Pass celebration";
inline constexpr const char* kHelpBoxName = "Help box";
inline constexpr const char* kStageTemplate = "Quiz/Stage";

struct QuizRoom {
    LabBench bench;
    LabRoom room;
    account::SavingSystem* saving = nullptr;
    quiz::QuestionController* quiz = nullptr;
    quiz::HintController* hints = nullptr;
    quiz::HintUI* hintUI = nullptr;
    quiz::ProgressMap* map = nullptr;
    quiz::RewardsPresenter* rewards = nullptr;
    quiz::CurrentQuestionUI* header = nullptr;
    quiz::AssignmentBanner* assignment = nullptr;
    quiz::HelpController* help = nullptr;
    quiz::PassEffect* pass = nullptr;
    account::MessagePresenter* helpBox = nullptr;
    ui::UIOpenClose_Alpha* mapPanel = nullptr;
    ui::UIOpenClose_Alpha* rewardsPanel = nullptr;
    ui::UIOpenClose_Alpha* hintPanel = nullptr;
    // The rewarded ad that pays hints: its offer, the allowance, the panel.
    ads::AdsController* ads = nullptr;
    ads::DailyAdsReward* daily = nullptr;
    ads::AdPanel* adPanel = nullptr;
    engine::ui::Button* adOffer = nullptr;
};

// Builds the quiz in the active scene; the saving system loads the player's
// progress when it starts (the next frame).
QuizRoom BuildQuizScene(engine::Engine& engine);

void RegisterQuizScene();

} // namespace scenes

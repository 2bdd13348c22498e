/*
 * Pairs a button component with the map that creates and tracks such buttons. A StageAvatar knows
 * its number, its reaction and whether it is passed, and reports presses without knowing the
 * questions. ProgressMap subscribes to each stage it makes and turns a press into a question for
 * its own subscribers.
 */
#pragma once
// The progress map: one numbered stage button per question, green once its
// question's reaction has been passed; pressing a stage asks for its question.
#include "account/SavingSystem.h"
#include "core/Question.h"
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/Value.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

#include <string>
#include <vector>

namespace quiz {

class StageAvatar : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::ui::Image> pass;
    engine::Event<int32_t> OnClick;
    int32_t reactionID = 0;
    // Counts from 1 and gives the question's place in the full list when the stage is pressed.
    int32_t number = 0;

    void SetText(const std::string& t);
    std::string GetText() const;
    void SetPass(bool p);
    bool IsPassed() const { return passed_; }
    void Click();

private:
    bool passed_ = false;
};

class ProgressMap : public engine::Component, public account::ISaveable {
public:
    engine::Ref<engine::SceneObject> content;
    engine::ObjectTemplate stageTemplate;
    engine::Ref<account::SavingSystem> saving;
    engine::Event<core::QuestionPtr> OnSelectQuiz;
    // The saved state: reaction IDs in the order they were passed, each followed by a dash.
    std::string passed;

    void GenerateMap(const std::vector<int32_t>& passStage);
    static std::vector<int32_t> GetPassedStage(const std::string& text);
    void Pass(int32_t stageNumber);
    std::vector<StageAvatar*> Stages() const;

    account::StateMap CaptureState() override;
    void RestoreState(const account::StateMap& state) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnPassQuestion(const engine::Value& args);
};

} // namespace quiz

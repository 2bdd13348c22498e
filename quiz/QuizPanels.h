#pragma once
// The quiz's small panels: the rewards handed out after a pass, the question
// header, and the help box that names the substances of the question.
#include "account/LoadingUI.h"
#include "chemistry/ReactEquationText.h"
#include "core/Element.h"
#include "core/Question.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/Value.h"
#include "engine/ui/Text.h"
#include "ui/LanguageController.h"

#include <optional>
#include <string>
#include <vector>

namespace quiz {

class RewardsPresenter : public engine::Component {
public:
    engine::Ref<engine::SceneObject> rewardsPanel;
    engine::ObjectTemplate avatarTemplate;

    void Show(const std::vector<core::ElementPtr>& rewards);
};

// The header: "Question N" and the question's start → wanted, in the
// player's language; or, with no question on show, why (ShowStop).
class CurrentQuestionUI : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<chemistry::ReactEquationText> text;
    engine::Ref<engine::ui::Text> quizTitle;
    // Says the same where the player looks then (the map); empty while a question is on show.
    engine::Ref<engine::ui::Text> stopNote;

    // The end of the table (`waiting` null) or the question that waits for `missing`.
    void ShowStop(const core::QuestionPtr& waiting, const core::ElementPtr& missing);
    void OnLanguageChanged(const ui::LanguageController& language) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnShowQuestion(const engine::Value& args);
    void Write();

    core::QuestionPtr question_;
    bool stopped_ = false;
    core::QuestionPtr waiting_;
    core::ElementPtr missing_;
    std::optional<float> titleWidth_; // the title's right anchor beside a question
};

class HelpController : public engine::Component {
public:
    engine::Ref<account::MessagePresenter> helpBox;
    core::QuestionPtr question;

    void ShowHelp();
    // No question is on show any more: the box no longer tells the last one.
    void Forget() { question = nullptr; }

protected:
    void Awake() override;

private:
    void OnShowQuestion(const engine::Value& args);
};

// The texts, in the language chosen last.
std::string QuestionTitle(int32_t number);                                     // "Question 7"
std::string GoalText(const core::Element& wanted, const core::Element& start); // "Make H2 from Zn"
std::string AllPassedText();                                                   // "All questions passed"
std::string QuestionWaitsText(int32_t number, const core::Element* missing);   // "Question 39 needs Na2O: ..."

// A question as a bus argument, and back.
engine::Value QuestionArgument(const core::QuestionPtr& question);
core::QuestionPtr QuestionOf(const engine::Value& args);

} // namespace quiz

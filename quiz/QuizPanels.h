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

#include <vector>

namespace quiz {

class RewardsPresenter : public engine::Component {
public:
    engine::Ref<engine::SceneObject> rewardsPanel;
    engine::ObjectTemplate avatarTemplate;

    void Show(const std::vector<core::ElementPtr>& rewards);
};

class CurrentQuestionUI : public engine::Component {
public:
    engine::Ref<chemistry::ReactEquationText> text;
    engine::Ref<engine::ui::Text> quizTitle;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnShowQuestion(const engine::Value& args);
};

class HelpController : public engine::Component {
public:
    engine::Ref<account::MessagePresenter> helpBox;
    core::QuestionPtr question;

    void ShowHelp();

protected:
    void Awake() override;

private:
    void OnShowQuestion(const engine::Value& args);
};

// A question as a bus argument, and back.
engine::Value QuestionArgument(const core::QuestionPtr& question);
core::QuestionPtr QuestionOf(const engine::Value& args);

} // namespace quiz

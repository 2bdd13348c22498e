/*
 * Carries questions over the mediator as engine values and fills the quiz's panels from them. The
 * question header and the help controller both register for ShowQuestion and unpack its argument
 * with QuestionOf; the header writes the question out at once, while the help controller only
 * keeps it until ShowHelp is called. The rewards panel listens to no message: its caller hands it
 * the substances directly.
 */
#include "quiz/QuizPanels.h"

#include "core/Mediator.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "lab/ElementAvatar.h"
#include "ui/IToggleBehaviour.h"

#include <stdexcept>

namespace quiz {

using core::MediatorMessage;

// The number goes along as a string; a null question passes an empty string in its place.
engine::Value QuestionArgument(const core::QuestionPtr& question) {
    return engine::Value::FromObject(question, question ? std::to_string(question->Number) : std::string());
}

// Gives null when the argument holds something other than a question, so the handlers need to test
// only the result.
core::QuestionPtr QuestionOf(const engine::Value& args) {
    if (auto* q = args.AsObject<core::QuestionPtr>()) return *q;
    return nullptr;
}

// Builds the cards afresh on each call, so those of an earlier pass do not pile up. The toggle is
// opened at the end even when no panel is set or the list is empty.
void RewardsPresenter::Show(const std::vector<core::ElementPtr>& rewards) {
    auto* panel = rewardsPanel.Get();
    if (panel) {
        core::Utils::DestroyAllChildren(panel->transform);
        for (const auto& substance : rewards) {
            if (!substance) continue;
            engine::SceneObject* card = avatarTemplate.Instantiate(&panel->transform);
            auto* avatar = card ? card->GetComponent<lab::ElementAvatar>() : nullptr;
            if (!avatar) continue;
            if (auto* name = avatar->elementName.Get()) name->text = core::Utils::GetElementSymbol(substance->Symbol);
            // The avatar gets an Element object of its own, so a field set through it does not
            // change the one in the rewards list.
            avatar->SetElement(std::make_shared<core::Element>(*substance));
            // The first listed state gives the card its colour; without one the card gets a
            // random, half-transparent colour.
            if (!substance->AvaiableStateDetails.empty() && substance->AvaiableStateDetails.front())
                avatar->SetColor(substance->AvaiableStateDetails.front()->Color);
            else
                avatar->SetColor({engine::Random::Value(), engine::Random::Value(), engine::Random::Value(), 0.5f});
        }
    }
    if (auto* toggle = Owner().GetComponent<ui::IToggleBehaviour>()) toggle->Open();
}

void CurrentQuestionUI::Awake() {
    if (auto* bus = core::Mediator::Instance())
        bus->Register(MediatorMessage::ShowQuestion, core::MediatorHandler(this, &CurrentQuestionUI::OnShowQuestion));
}

void CurrentQuestionUI::OnDestroy() {
    if (auto* bus = core::Mediator::Instance())
        bus->Unregister(MediatorMessage::ShowQuestion, core::MediatorHandler(this, &CurrentQuestionUI::OnShowQuestion));
}

void CurrentQuestionUI::OnShowQuestion(const engine::Value& args) {
    auto question = QuestionOf(args);
    // A message without a question leaves the previous header standing.
    if (!question) return;
    if (auto* t = text.Get()) t->ProcessQuestion(*question);
    if (auto* title = quizTitle.Get()) title->text = "测验 " + std::to_string(question->Number);
}

void HelpController::Awake() {
    // Kept for the scene's life; the bus drops the delivery once this is destroyed.
    if (auto* bus = core::Mediator::Instance())
        bus->Register(MediatorMessage::ShowQuestion, core::MediatorHandler(this, &HelpController::OnShowQuestion));
}

void HelpController::OnShowQuestion(const engine::Value& args) {
    // An argument without a question keeps the earlier one, so help goes on answering for the last
    // question received.
    if (auto q = QuestionOf(args)) question = q;
}

void HelpController::ShowHelp() {
    // Each failed check throws and the catch turns it into one error line, so a bad question costs
    // the player the box but does not stop the game.
    try {
        if (!question || !question->Reaction) throw std::runtime_error("help: no question");
        const auto& r = *question->Reaction;
        const int src = question->SourceElement, dst = question->DestinationElement;
        // Positions count from zero: with two inputs, a source of 2 is refused. The sign is tested
        // before the cast, which would turn -1 into a huge number.
        if (src < 0 || dst < 0 || static_cast<size_t>(src) >= r.Inputs.size() ||
            static_cast<size_t>(dst) >= r.Outputs.size())
            throw std::out_of_range("help: question " + std::to_string(question->Number) +
                                    " names a position outside its reaction");
        const auto& input = r.Inputs[static_cast<size_t>(src)];
        const auto& output = r.Outputs[static_cast<size_t>(dst)];
        if (!input || !input->Element || !output || !output->Element)
            throw std::runtime_error("help: question " + std::to_string(question->Number) + " has no substance");
        const std::string message = "得到: " + core::Utils::GetElementSymbol(output->Element->Symbol) +
                                    " 需要用到: " + core::Utils::GetElementSymbol(input->Element->Symbol);
        auto* box = helpBox.Get();
        if (!box) throw std::runtime_error("help: no message box");
        box->ShowMessage("得到方式", message);
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

} // namespace quiz

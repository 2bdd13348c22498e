/*
 * Puts the state of the quiz into words and cards for the player. The header and the help box each
 * listen for the ShowQuestion message and keep the question it carries, while the rewards and the
 * stop reason come in by direct calls. The header redraws from what it has kept, so a language
 * change needs no new message. The text builders are shared, so the goal in the help box and the
 * reasons in the header use the same table entries wherever they appear.
 */
#include "quiz/QuizPanels.h"

#include "core/Mediator.h"
#include "core/SpokenText.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "lab/ElementAvatar.h"
#include "ui/IToggleBehaviour.h"
#include "ui/LanguageElement.h"
#include "ui/Speech.h"

#include <stdexcept>

namespace quiz {

using core::MediatorMessage;

// A null question is packed with an empty text instead of a number.
engine::Value QuestionArgument(const core::QuestionPtr& question) {
    return engine::Value::FromObject(question, question ? std::to_string(question->Number) : std::string());
}

// Null both for an argument that holds no question and for one that holds a null pointer, so the
// handlers need a single test.
core::QuestionPtr QuestionOf(const engine::Value& args) {
    if (auto* q = args.AsObject<core::QuestionPtr>()) return *q;
    return nullptr;
}

// Null entries are skipped. The panel is opened even when the list is empty or no card could be
// made.
void RewardsPresenter::Show(const std::vector<core::ElementPtr>& rewards) {
    auto* panel = rewardsPanel.Get();
    if (panel) {
        // Cards of the previous pass go first, otherwise the new ones would be added after them.
        core::Utils::DestroyAllChildren(panel->transform);
        for (const auto& substance : rewards) {
            if (!substance) continue;
            engine::SceneObject* card = avatarTemplate.Instantiate(&panel->transform);
            auto* avatar = card ? card->GetComponent<lab::ElementAvatar>() : nullptr;
            if (!avatar) continue;
            avatar->SetName(core::Utils::GetElementSymbol(substance->Symbol));
            // The card gets its own copy, so replacing a field of the element there does not touch
            // the entry in the substance table.
            avatar->SetElement(std::make_shared<core::Element>(*substance));
            // The first state's colour stands for the substance; one without such details gets a
            // random colour at half opacity.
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

// Must name the same message, object and method as Awake, since the handler is built anew here and
// not kept.
void CurrentQuestionUI::OnDestroy() {
    if (auto* bus = core::Mediator::Instance())
        bus->Unregister(MediatorMessage::ShowQuestion, core::MediatorHandler(this, &CurrentQuestionUI::OnShowQuestion));
}

std::string QuestionTitle(int32_t number) {
    return ui::LocalText("quiz_question_title", "Question") + " " + std::to_string(number);
}

namespace {
// A table text with {0} and {1} in it.
std::string Fill(std::string text, const std::string& first, const std::string& second = {}) {
    // Replaces the first occurrence of each mark; 3 is the length of "{0}". "Make {0} from {1}"
    // with H2 and Zn becomes "Make H2 from Zn". A mark the text lacks is passed over, so a
    // translation may leave one out.
    for (auto [mark, value] : {std::pair<const char*, const std::string*>{"{0}", &first}, {"{1}", &second}})
        if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 3, *value);
    return text;
}
} // namespace

// The product goes in first and the starting substance second. As the marks are numbered, a
// translation can put them in the other order.
std::string GoalText(const core::Element& wanted, const core::Element& start) {
    return Fill(ui::LocalText("quiz_make_from", "Make {0} from {1}"), core::Utils::GetElementSymbol(wanted.Symbol),
                core::Utils::GetElementSymbol(start.Symbol));
}

std::string AllPassedText() { return ui::LocalText("quiz_all_passed", "All questions passed"); }

// A null substance is written as "?", so the sentence still reads when the missing one is not
// known.
std::string QuestionWaitsText(int32_t number, const core::Element* missing) {
    return Fill(ui::LocalText("quiz_question_waits", "Question {0} needs {1}: no reward has opened it yet"),
                std::to_string(number), missing ? core::Utils::GetElementSymbol(missing->Symbol) : std::string("?"));
}

// A message without a question leaves the header as it is. A valid one also ends a stop shown
// before, which brings back the substance row and the title's width.
void CurrentQuestionUI::OnShowQuestion(const engine::Value& args) {
    auto question = QuestionOf(args);
    if (!question) return;
    question_ = question;
    stopped_ = false;
    Write();
    // Read out once, as it comes: the number and the goal, by the names.
    std::string said = QuestionTitle(question->Number);
    const auto& r = question->Reaction;
    const int src = question->SourceElement, dst = question->DestinationElement;
    // With a position outside the reaction, only the question's number is spoken.
    if (r && src >= 0 && dst >= 0 && static_cast<size_t>(src) < r->Inputs.size() &&
        static_cast<size_t>(dst) < r->Outputs.size()) {
        const auto& input = r->Inputs[static_cast<size_t>(src)];
        const auto& output = r->Outputs[static_cast<size_t>(dst)];
        if (input && input->Element && output && output->Element) {
            const auto language = core::CurrentNameLanguage();
            said +=
                ". " + Fill(ui::LocalText("quiz_make_from", "Make {0} from {1}"),
                            core::SpokenName(*output->Element, language), core::SpokenName(*input->Element, language));
        }
    }
    ui::Speaker::Say(said);
}

void CurrentQuestionUI::ShowStop(const core::QuestionPtr& waiting, const core::ElementPtr& missing) {
    stopped_ = true;
    waiting_ = waiting;
    missing_ = missing;
    Write();
    // Write has just put the reason into the title, so this must follow it; before it, the old
    // title would be read out.
    if (auto* title = quizTitle.Get()) ui::Speaker::Say(title->text);
}

// Redraws without speaking, so changing the language does not read the question out again.
void CurrentQuestionUI::OnLanguageChanged(const ui::LanguageController&) { Write(); }

// Draws one of two layouts from the kept fields. While stopped, a null waiting_ means that every
// question is passed; while a question is on show, the reason is empty and so clears the note.
void CurrentQuestionUI::Write() {
    const std::string why = !stopped_  ? ""
                            : waiting_ ? QuestionWaitsText(waiting_->Number, missing_.get())
                                       : AllPassedText();
    if (auto* note = stopNote.Get()) note->text = why;
    // Without a question the title says why across the whole header, and
    // the row of the question's substances steps aside.
    if (auto* t = text.Get()) t->Owner().SetActive(!stopped_);
    auto* title = quizTitle.Get();
    if (auto* rect = title ? title->Owner().GetComponent<engine::ui::RectTransform>() : nullptr) {
        // Remembered on the first call, before the next line changes it, because that call may
        // already be a stop. With a left anchor of 0.1 a stop stretches the title to 0.9, and the
        // next question sets the remembered value again.
        if (!titleWidth_) titleWidth_ = rect->anchorMax.x;
        rect->anchorMax.x = stopped_ ? 1 - rect->anchorMin.x : *titleWidth_;
    }
    if (stopped_) {
        if (title) title->text = why;
        return;
    }
    // A language change can come before the first question, when there is nothing to write yet.
    if (!question_) return;
    // Again on a language change: the symbols' words are translated.
    if (auto* t = text.Get()) t->ProcessQuestion(*question_);
    if (title) title->text = QuestionTitle(question_->Number);
}

void HelpController::Awake() {
    // Kept for the scene's life; the bus drops the delivery once this is destroyed.
    if (auto* bus = core::Mediator::Instance())
        bus->Register(MediatorMessage::ShowQuestion, core::MediatorHandler(this, &HelpController::OnShowQuestion));
}

// A message without a question keeps the last one; Forget is what clears it.
void HelpController::OnShowQuestion(const engine::Value& args) {
    if (auto q = QuestionOf(args)) question = q;
}

void HelpController::ShowHelp() {
    try {
        // Each failed condition throws to the handler below, so the cause ends up as one line in
        // the error log and the box is not opened.
        if (!question || !question->Reaction) throw std::runtime_error("help: no question");
        const auto& r = *question->Reaction;
        const int src = question->SourceElement, dst = question->DestinationElement;
        if (src < 0 || dst < 0 || static_cast<size_t>(src) >= r.Inputs.size() ||
            static_cast<size_t>(dst) >= r.Outputs.size())
            throw std::out_of_range("help: question " + std::to_string(question->Number) +
                                    " names a position outside its reaction");
        const auto& input = r.Inputs[static_cast<size_t>(src)];
        const auto& output = r.Outputs[static_cast<size_t>(dst)];
        if (!input || !input->Element || !output || !output->Element)
            throw std::runtime_error("help: question " + std::to_string(question->Number) + " has no substance");
        auto* box = helpBox.Get();
        if (!box) throw std::runtime_error("help: no message box");
        box->ShowMessage(ui::LocalText("quiz_goal", "Goal"), GoalText(*output->Element, *input->Element));
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
    }
}

} // namespace quiz

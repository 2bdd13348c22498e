/*
 * Counts the player's hints and shows the answer's reaction when one is asked for. The controller
 * changes the count, updates its label and asks the saving system to save, which reads and writes
 * the count through CaptureState and RestoreState. The panel does not know the controller: it
 * opens and closes on mediator messages. Before it shows a reaction, it checks the whole table for
 * another with the same substances in other states, and if there is one it names the states
 * needed.
 */
#include "quiz/HintController.h"

#include "core/Datas.h"
#include "core/Mediator.h"
#include "core/SubstanceNames.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "ui/IToggleBehaviour.h"
#include "ui/LanguageElement.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quiz {

using core::MediatorMessage;

// With no hints left nothing changes and no event is raised. Otherwise the count goes down first,
// so subscribers to OnUseHint and the save both see the new number.
void HintController::UseHint() {
    if (hint > 0) {
        --hint;
        ShowCount();
        if (OnUseHint.HasSubscribers()) OnUseHint.Raise();
        Save();
    }
    engine::Log::Info("use hint");
}

void HintController::AddHint(int32_t amount) {
    auto* s = saving.Get();
    // RestoreState will overwrite `hint`, so an amount earned before the load is also noted apart.
    // It still counts in `hint` at once, and the player sees it straight away.
    if (s && !s->Loaded()) earnedBeforeLoad_ += amount;
    hint += amount;
    ShowCount();
    Save();
}

account::StateMap HintController::CaptureState() {
    return {{account::SaveKey::Hints, engine::Value(std::to_string(hint))}};
}

void HintController::RestoreState(const account::StateMap& state) {
    // Starting from zero means that a state without the key gives no saved hints, not the count
    // from before.
    hint = 0;
    if (auto it = state.find(account::SaveKey::Hints); it != state.end()) {
        // A number or its decimal text; anything else is no hints.
        const std::string text = it->second.ToText();
        int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: "12" is taken, while "12a", an empty text or a value
        // too large for 32 bits leaves zero.
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
            engine::Log::Info("cloud hint: " + text);
            hint = value;
        }
    }
    // With 5 saved and 2 earned early the count becomes 7. The exchange clears the note, so a
    // second restore does not add the 2 again.
    hint += std::exchange(earnedBeforeLoad_, 0);
    ShowCount();
}

void HintController::OnDestroy() { engine::Log::Info("hint controller destroyed"); }

void HintController::ShowCount() {
    if (auto* t = hintNumber.Get()) t->text = std::to_string(hint);
}

void HintController::Save() {
    if (auto* s = saving.Get()) s->Save();
}

namespace {

// The substances of each side, sorted, and the inputs' states beside them.
struct Shape {
    std::vector<int32_t> inputs, outputs;
    std::vector<std::pair<int32_t, int32_t>> inputStates;
};

// Sorting makes two reactions comparable whatever order their substances are listed in. An input
// without a state is given state 0, and entries without an element are left out.
Shape ShapeOf(const core::Reaction& r) {
    Shape s;
    for (auto& in : r.Inputs) {
        if (!in || !in->Element) continue;
        s.inputs.push_back(in->Element->ID);
        s.inputStates.emplace_back(in->Element->ID, in->State ? in->State->ID : 0);
    }
    for (auto& out : r.Outputs)
        if (out && out->Element) s.outputs.push_back(out->Element->ID);
    std::sort(s.inputs.begin(), s.inputs.end());
    std::sort(s.outputs.begin(), s.outputs.end());
    std::sort(s.inputStates.begin(), s.inputStates.end());
    return s;
}

} // namespace

std::string NeededStates(const core::Reaction& reaction, const std::vector<core::ReactionPtr>& table) {
    const Shape own = ShapeOf(reaction);
    // A twin has equal inputs and outputs but different input states. The reaction itself is
    // skipped by its ID, as the table normally holds it too.
    const bool twin = std::any_of(table.begin(), table.end(), [&](const core::ReactionPtr& other) {
        if (!other || other->ID == reaction.ID) return false;
        const Shape s = ShapeOf(*other);
        return s.inputs == own.inputs && s.outputs == own.outputs && s.inputStates != own.inputStates;
    });
    if (!twin) return {};
    const auto language = core::CurrentNameLanguage();
    std::string out;
    for (auto& in : reaction.Inputs) {
        if (!in || !in->Element) continue;
        core::Element card(*in->Element); // the table's record stays as it is
        card.CurrentState = in->State;
        const std::string state = core::StateWord(card, language);
        out += (out.empty() ? "" : ", ") + core::Utils::GetElementSymbol(in->Element->Symbol) +
               (state.empty() ? "" : " (" + state + ")");
    }
    return ui::LocalText("quiz_hint_states", "In these states:") + " " + out;
}

void HintUI::Awake() {
    if (auto* bus = core::Mediator::Instance()) {
        bus->Register(MediatorMessage::ShowHint, core::MediatorHandler(this, &HintUI::OnShowHint));
        bus->Register(MediatorMessage::HideHint, core::MediatorHandler(this, &HintUI::OnHideHint));
    }
}

// The handlers must go before the component does, or the bus would keep calling into a destroyed
// panel.
void HintUI::OnDestroy() {
    if (auto* bus = core::Mediator::Instance()) {
        bus->Unregister(MediatorMessage::ShowHint, core::MediatorHandler(this, &HintUI::OnShowHint));
        bus->Unregister(MediatorMessage::HideHint, core::MediatorHandler(this, &HintUI::OnHideHint));
    }
}

void HintUI::OnShowHint(const engine::Value& args) {
    const auto* reaction = args.AsObject<core::ReactionPtr>();
    if (!reaction || !*reaction) return;
    if (auto* toggle = Owner().GetComponent<ui::IToggleBehaviour>()) toggle->Open();
    if (auto* t = text.Get()) {
        t->ProcessReaction(**reaction);
        auto* datas = core::Datas::Instance();
        const std::string states = datas ? NeededStates(**reaction, datas->allReactions) : std::string();
        // This runs after ProcessReaction, so the states go in front of the text that is there by
        // then and are not overwritten by it.
        if (auto* line = t->seenText.Get(); line && !states.empty())
            line->text = line->text.empty() ? states : states + "\r\n" + line->text;
    }
    engine::ui::RebuildLayoutImmediate(Owner());
}

void HintUI::OnHideHint(const engine::Value&) {
    if (auto* toggle = Owner().GetComponent<ui::IToggleBehaviour>()) toggle->Close();
}

} // namespace quiz

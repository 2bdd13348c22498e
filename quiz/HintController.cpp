#include "quiz/HintController.h"

#include "core/Mediator.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "ui/IToggleBehaviour.h"

#include <charconv>
#include <utility>

namespace quiz {

using core::MediatorMessage;

void HintController::UseHint() {
    if (hint > 0) {
        --hint;
        ShowCount();
        if (OnUseHint.HasSubscribers()) OnUseHint.Raise();
        Save();
    }
    engine::Log::Info("use hint");
}

void HintController::CancelHint() { engine::Log::Info("cancel hint"); }

void HintController::AddHint(int32_t amount) {
    auto* s = saving.Get();
    if (s && !s->Loaded()) earnedBeforeLoad_ += amount;
    hint += amount;
    ShowCount();
    Save();
}

account::StateMap HintController::CaptureState() {
    return {{account::SaveKey::Hints, engine::Value(std::to_string(hint))}};
}

void HintController::RestoreState(const account::StateMap& state) {
    hint = 0;
    if (auto it = state.find(account::SaveKey::Hints); it != state.end()) {
        // A number or its decimal text; anything else is no hints.
        const std::string text = it->second.ToText();
        int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
            engine::Log::Info("cloud hint: " + text);
            hint = value;
        }
    }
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

void HintUI::Awake() {
    if (auto* bus = core::Mediator::Instance()) {
        bus->Register(MediatorMessage::ShowHint, core::MediatorHandler(this, &HintUI::OnShowHint));
        bus->Register(MediatorMessage::HideHint, core::MediatorHandler(this, &HintUI::OnHideHint));
    }
}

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
    if (auto* t = text.Get()) t->ProcessReaction(**reaction);
    engine::ui::RebuildLayoutImmediate(Owner());
}

void HintUI::OnHideHint(const engine::Value&) {
    if (auto* toggle = Owner().GetComponent<ui::IToggleBehaviour>()) toggle->Close();
}

} // namespace quiz

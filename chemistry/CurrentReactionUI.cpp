#include "chemistry/CurrentReactionUI.h"

#include "chemistry/ReactEquationText.h"
#include "core/Mediator.h"
#include "core/SpokenText.h"
#include "core/Utils.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "ui/Speech.h"

namespace chemistry {

using core::MediatorMessage;
using ReactionVector = std::vector<core::ReactionPtr>;

engine::Value CurrentReactionUI::ReactionListArgument(std::shared_ptr<const ReactionVector> list) {
    // Counted before the call, because argument order is unspecified and the move could empty list
    // first; a null list counts as 0.
    const size_t n = list ? list->size() : 0;
    return engine::Value::FromObject(std::move(list), std::to_string(n) + " reactions");
}

// Accepts a shared list of either constness. The pointer is borrowed, so use it only while the
// list is still owned elsewhere.
const ReactionVector* CurrentReactionUI::ReactionList(const engine::Value& args) {
    if (auto p = args.AsObject<std::shared_ptr<const ReactionVector>>()) return p->get();
    if (auto p = args.AsObject<std::shared_ptr<ReactionVector>>()) return p->get();
    return nullptr;
}

void CurrentReactionUI::Awake() {
    if (auto* bus = core::Mediator::Instance()) {
        bus->Register(MediatorMessage::ShowEquation, core::MediatorHandler(this, &CurrentReactionUI::OnShowEquation));
        bus->Register(MediatorMessage::HideEquation, core::MediatorHandler(this, &CurrentReactionUI::OnHideEquation));
    }
}

void CurrentReactionUI::OnDestroy() {
    if (auto* bus = core::Mediator::Instance()) {
        bus->Unregister(MediatorMessage::ShowEquation);
        bus->Unregister(MediatorMessage::HideEquation);
    }
}

void CurrentReactionUI::OnShowEquation(const engine::Value& args) {
    const auto* list = ReactionList(args);
    if (!list) return;
    engine::Log::Info("show equation for " + std::to_string(list->size()) + " reactions");
    // The reactions done accumulate until the vessel is emptied: only the
    // ones not on the panel yet are read out.
    std::vector<core::ReactionPtr> fresh;
    for (auto& reaction : *list)
        if (reaction && !core::Contains(shown_, reaction) && !core::Contains(fresh, reaction))
            fresh.push_back(reaction);
    Show(*list);
    const auto language = core::CurrentNameLanguage();
    for (auto& reaction : fresh) ui::Speaker::Say(core::SpokenEquationAndSeen(*reaction, language));
}

void CurrentReactionUI::OnLanguageChanged(const ui::LanguageController&) {
    if (shown_.empty()) return;
    // A copy is needed: Show clears shown_ first, so passing shown_ itself would leave nothing to
    // loop over.
    auto reactions = shown_;
    Show(reactions);
}

void CurrentReactionUI::Show(const std::vector<core::ReactionPtr>& reactions) {
    ClearAll();
    for (auto& reaction : reactions) {
        // Nulls and repeats get no label: A, A, null, B gives two.
        if (!reaction || core::Contains(shown_, reaction)) continue;
        shown_.push_back(reaction);
        engine::SceneObject* label = labelTemplate.Instantiate(&GetTransform());
        if (!label) continue;
        if (auto* eq = label->GetComponent<ReactEquationText>()) {
            eq->ProcessReaction(*reaction);
            if (auto* names = eq->namesText.Get()) names->Owner().SetActive(showNames_);
        }
    }
    engine::ui::RebuildLayoutImmediate(Owner());
}

void CurrentReactionUI::OnHideEquation(const engine::Value&) { ClearAll(); }

void CurrentReactionUI::SetShowNames(bool on) {
    showNames_ = on;
    // Labels are found through the children, since no list of them is kept.
    for (auto* child : GetTransform().Children())
        if (auto* eq = child->Owner().GetComponent<ReactEquationText>())
            if (auto* names = eq->namesText.Get()) names->Owner().SetActive(on);
    engine::ui::RebuildLayoutImmediate(Owner());
}

void CurrentReactionUI::ClearAll() {
    shown_.clear();
    core::Utils::DestroyAllChildren(GetTransform());
}

} // namespace chemistry

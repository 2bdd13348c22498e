#pragma once
// The player's hints: the count, spending one to see the question's reaction,
// hints earned elsewhere (the rewarded ad), and the hint panel.
#include "account/SavingSystem.h"
#include "chemistry/ReactEquationText.h"
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "engine/Value.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace quiz {

class HintController : public engine::Component, public account::ISaveable {
public:
    engine::Ref<account::SavingSystem> saving;
    engine::Ref<engine::ui::Text> hintNumber;
    engine::Event<> OnUseHint;
    int32_t hint = 0;

    void UseHint();
    void AddHint(int32_t amount);

    account::StateMap CaptureState() override;
    void RestoreState(const account::StateMap& state) override;

protected:
    void OnDestroy() override;

private:
    void ShowCount();
    void Save();
    // Hints earned before the saving system has read the player's document
    // (a rewarded ad paid while the read is slow): added to what it reads.
    int32_t earnedBeforeLoad_ = 0;
};

// The states a reaction takes its inputs in, when another reaction of the
// table has the same substances in other states (NH3 gas or its solution):
// "In these states: NH3 (gas), HCl (gas)"; empty when it has no such twin.
std::string NeededStates(const core::Reaction& reaction, const std::vector<core::ReactionPtr>& table);

// The hint panel: opens on ShowHint with the reaction's equation (and the
// states it needs where a twin could mislead), closes on HideHint.
class HintUI : public engine::Component {
public:
    engine::Ref<chemistry::ReactEquationText> text;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnShowHint(const engine::Value& args);
    void OnHideHint(const engine::Value& args);
};

} // namespace quiz

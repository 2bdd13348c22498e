#pragma once
// The line under the question header while the player's class has an
// assignment: "Set by your teacher: 5 questions, due Friday", then that it is
// done. Hidden without one. The classes are read again when the quiz opens.
#include "engine/SceneObject.h"
#include "engine/Task.h"
#include "engine/ui/Text.h"
#include "ui/LanguageController.h"

#include <cstdint>
#include <string>

namespace quiz {

class AssignmentBanner : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<engine::ui::Text> text;
    void Show();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnLanguageChanged(const ui::LanguageController&) override { Show(); }

private:
    engine::Task<void> RefreshTask();
    uint64_t revision_ = ~uint64_t(0);
    size_t passes_ = 0;
};

} // namespace quiz

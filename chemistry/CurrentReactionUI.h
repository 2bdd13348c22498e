#pragma once
// The equation panel: one equation label per reaction done in the vessel,
// rebuilt whenever the reaction engine reports the reactions done.
#include "core/Reaction.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/Value.h"
#include "ui/LanguageController.h"

#include <memory>
#include <vector>

namespace chemistry {

class CurrentReactionUI : public engine::Component, public ui::ILanguageListener {
public:
    engine::ObjectTemplate labelTemplate;

    void ClearAll();
    // Shows or hides the names line of every equation label, now and for the
    // labels to come.
    void SetShowNames(bool on);
    bool ShowNames() const { return showNames_; }
    // The equations shown are written again from the records, in the new
    // words and names.
    void OnLanguageChanged(const ui::LanguageController& language) override;

    // The bus argument of ShowEquation: the list of reactions done, carried
    // as a shared list; null for any other argument.
    static engine::Value ReactionListArgument(std::shared_ptr<const std::vector<core::ReactionPtr>> list);
    static const std::vector<core::ReactionPtr>* ReactionList(const engine::Value& args);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnShowEquation(const engine::Value& args);
    void OnHideEquation(const engine::Value& args);
    void Show(const std::vector<core::ReactionPtr>& reactions);
    bool showNames_ = false;
    std::vector<core::ReactionPtr> shown_;
};

} // namespace chemistry

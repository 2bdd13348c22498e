#pragma once
// A substance card: its formula and a picture of its state (a flask for a
// liquid, wax or glue, a lump for a solid, a cloud for a gas) in its colour.
#include "core/Element.h"
#include "engine/Event.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageController.h"
#include "ui/Speech.h"

#include <optional>
#include <string>
#include <vector>

namespace lab {

class ElementAvatar : public engine::Component, public ui::ILanguageListener, public ui::ISpokenControl {
public:
    engine::Ref<engine::ui::Text> elementName;
    // Under the formula: the substance's name and its state, in the player's
    // language (optional labels).
    engine::Ref<engine::ui::Text> substanceName;
    engine::Ref<engine::ui::Text> stateName;
    engine::Ref<engine::ui::Image> liquid_outerImage;
    engine::Ref<engine::ui::Image> liquid_insideImage;
    engine::Ref<engine::ui::Image> solid_image;
    engine::Ref<engine::ui::Image> air_image;
    std::vector<std::string> solid_sprites;
    core::ElementPtr element;
    engine::Event<> OnClick;

    void SetName(const std::string& name);
    void SetElement(core::ElementPtr ele);
    void SetColor(engine::Color color);
    void Click();

    // A name as the card shows it: on two lines of about equal length when
    // it is too long for one.
    static std::string CardNameText(const std::string& name);

    // The card's own symbol takes the new symbol words, and the formula,
    // name and state labels show the new language.
    void OnLanguageChanged(const ui::LanguageController& language) override;
    // With the focus, the card says its substance's name and state
    // ("Sodium, solid").
    std::string SpokenText() const override;

private:
    void ShowNames();
    std::optional<std::string> ownSprite_; // the solid picture's sprite before any was chosen
};

} // namespace lab

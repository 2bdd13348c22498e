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
    // The labels and pictures. A card may make them only when it first
    // shows (engine::ui::MadeWhenShown): until then they are empty, and what
    // the card is given is kept for them.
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
    // Makes the labels and pictures now if the card makes them when shown.
    void MakeContents();
    // The labels and pictures have just been made: they show what the card
    // was given.
    void ContentsMade();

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
    void ShowState();
    std::string name_;
    std::optional<engine::Color> color_;
    int sprite_ = 0;                       // the solid picture's, drawn when the element is set; 0 is its own
    std::optional<std::string> ownSprite_; // the solid picture's sprite before any was chosen
};

} // namespace lab

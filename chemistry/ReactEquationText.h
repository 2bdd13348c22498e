#pragma once
// One equation label of the equation panel: inputs, arrow, outputs, and the
// temperature, light and catalyst annotations.
#include "core/Question.h"
#include "core/Reaction.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace chemistry {

class ReactEquationText : public engine::Component {
public:
    engine::Ref<engine::ui::Text> inputsText;
    engine::Ref<engine::ui::Text> outputText;
    engine::Ref<engine::ui::Text> arrowText; // comes with the scene; never changed
    engine::Ref<engine::ui::Text> temperatureText;
    engine::Ref<engine::ui::Text> lightText;
    engine::Ref<engine::ui::Text> text; // the component's own label
    // Optional lines under the equation: what is seen (from the reaction's
    // phenomena) and the names of its substances, in the player's language.
    engine::Ref<engine::ui::Text> seenText;
    engine::Ref<engine::ui::Text> namesText;
    float showTime = 0;

    void ProcessReaction(const core::Reaction& reaction);
    void ProcessQuestion(const core::Question& question);
    void HideEquation();

    // The annotation of a reaction's temperature range; false when the
    // bounds make no sense and the label should stay as it is.
    static bool TemperatureLabel(const core::Reaction& reaction, std::string& out);
    // The catalyst (by its formula) and light, in the player's language.
    static std::string LightLabel(const core::Reaction& reaction);
    // The left side, without the catalyst.
    static std::string InputsLabel(const core::Reaction& reaction);
    // The right side, with arrows and the line breaks the label uses; the
    // down arrow only for what comes out of a liquid, no catalyst.
    static std::string OutputsLabel(const core::Reaction& reaction);
    // One line per substance of the equation, each once, in its order: the
    // formula text and the name ("CuSO<sub>4</sub>  Copper(II) sulfate");
    // substances without a name are left out.
    static std::string NamesLabel(const core::Reaction& reaction);

protected:
    void Awake() override;
};

} // namespace chemistry

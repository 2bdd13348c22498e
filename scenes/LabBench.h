#pragma once
// The lab bench as scene objects: the glass vessel with its reaction engine,
// sounds, liquid and gas visuals and contents label, and the equation panel.
// The lab scene and the headless lab build it the same way.
#include "chemistry/CurrentReactionUI.h"
#include "chemistry/ReactController.h"
#include "chemistry/ReactionSoundController.h"
#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "lab/ContainerController.h"
#include "lab/ElementListController.h"
#include "lab/draw/LabDrawables.h"
#include "ui/WidgetBuilder.h"

namespace scenes {

struct LabBench {
    engine::SceneObject* vessel = nullptr;
    lab::ContainerController* container = nullptr;
    chemistry::ReactController* reactor = nullptr;
    chemistry::ReactionSoundController* sound = nullptr;
    chemistry::CurrentReactionUI* equations = nullptr;
    engine::ui::Text* contents = nullptr;
    // The burner's own flame under the vessel: lit while the burner is on.
    engine::ParticleEffect* burnerFlame = nullptr;
    // The lamp over the vessel, drawn shining while it is lit.
    lab::draw::LampDrawable* lamp = nullptr;
    // The substance menu, its panel and the button that opens it.
    lab::ElementListController* menu = nullptr;
    engine::SceneObject* menuPanel = nullptr;
    engine::ui::TextField* search = nullptr;
    engine::ui::ScrollView* scroll = nullptr;
    engine::SceneObject* cards = nullptr;
    // Tab, Enter and the arrows through the canvas's controls.
    engine::ui::KeyboardFocus* keys = nullptr;
};

inline constexpr const char* kMenuButtonName = "Open menu";
inline constexpr const char* kSearchFieldName = "Search";
inline constexpr const char* kSearchNoteName = "Search note";
// The × at the end of the search field that empties it.
inline constexpr const char* kClearSearchName = "Clear search";
inline constexpr const char* kSafeAreaName = "Safe area";
inline constexpr const char* kCardTemplate = "Lab/ElementCard";
inline constexpr const char* kPowderTemplate = "Lab/Powder";

// Where the open menu starts across a landscape screen (a fraction of the
// safe area): room for three cards, and for the vessel left of it.
inline constexpr float kMenuLeft = 0.58f;

inline constexpr const char* kPrecipitateTemplate = "Lab/Precipitate";
inline constexpr const char* kEquationLabelTemplate = "Lab/EquationLabel";

// A widget object under `parent`, anchored to those fractions of it.
using ::ui::Widget;

// The bench's templates: precipitate heap, equation label, custom effects.
void RegisterLabTemplates();
// Builds the bench in the active scene (registers the templates first).
LabBench BuildLabBench(engine::Engine& engine);

// What the lab's Empty control does: the engine forgets its reactions, the
// equations go and the vessel empties.
void EmptyVessel(chemistry::ReactController* reactor, lab::ContainerController* vessel,
                 chemistry::CurrentReactionUI* equations);

// The button of the first card in the menu that shows this formula in this
// state (any state when stateID is 0); null when the menu shows none. The
// formula's symbol words may be English whatever the language. With `grid`,
// only its cards count (not, say, the cards of the quiz's rewards).
engine::ui::Button* FindCardButton(engine::Engine& engine, const std::string& formula, int stateID,
                                   const engine::SceneObject* grid = nullptr);

} // namespace scenes

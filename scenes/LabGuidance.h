#pragma once
// What tells a new player what to do and what happened: the first-run hint
// and the help button that shows it again, the note by the vessel when a run
// finds nothing ("No reaction", "Needs heating"), and the taps that show the
// names of the contents and of the equations' substances.
#include "chemistry/ReactController.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "lab/ContainerController.h"
#include "scenes/LabBench.h"

#include <string>

namespace scenes {

inline constexpr const char* kHintName = "First-run hint";
inline constexpr const char* kHelpButtonName = "Help";
inline constexpr const char* kReactionNoteName = "Reaction note";
inline constexpr const char* kEquationPanelName = "Equation panel";
inline constexpr const char* kNoReactionText = "No reaction";
inline constexpr const char* kNeedsHeatingText = "Needs heating";
inline constexpr const char* kAddSubstanceText = "+ Add substance";
inline constexpr const char* kHintText =
    "1. Pick a substance from the menu\r\n2. Add another one\r\n3. Light the burner to heat them";
// Their keys in the language table.
inline constexpr const char* kNoReactionKey = "lab_no_reaction";
inline constexpr const char* kNeedsHeatingKey = "lab_needs_heating";
inline constexpr const char* kNeedsLightKey = "lab_needs_light";
inline constexpr const char* kNeedsLightText = "Needs light";
inline constexpr const char* kAddSubstanceKey = "lab_add_substance";
inline constexpr const char* kHintKey = "lab_hint";
// Settings-store key: 1 once the player has seen a first reaction through,
// after which the hint no longer opens by itself.
inline constexpr const char* kHintDoneKey = "lab.firstReactionDone";
// Says what the vessel holds and what is happening in it (with speech on).
inline constexpr const char* kDescribeVesselKey = "f4";

class LabGuidance : public engine::Component {
public:
    engine::Ref<engine::SceneObject> hint;
    engine::Ref<engine::ui::Text> note;
    engine::Ref<chemistry::ReactController> reactor;
    engine::Ref<lab::ContainerController> vessel;
    float noteSeconds = 3;

    void ToggleHint();
    // The note's key in the language table and its English text.
    void ShowNote(const char* key, const char* english);
    // What the run that found nothing tells the player: "Needs heating" when
    // reactions wait for the burner; "No reaction" when the vessel holds two
    // substances or more (one on its own is no experiment yet).
    void OnNoReaction(bool needsHeat);
    // The vessel now, as said aloud: its contents, what is happening, the
    // burner and the lamp ("In the vessel: water, liquid; sodium, solid.
    // Happening now: ...").
    std::string DescribeVessel() const;
    // The reactions whose phenomena are playing, for the description.
    void OnPhenomena(const std::vector<core::ReactionPtr>& reactions);

protected:
    void Start() override;
    void Update() override;

private:
    bool done_ = false;
    double noteUntil_ = 0;
    std::string noteKey_; // the key of the note on show
    std::vector<core::ReactionPtr> playing_;
};

// Adds the guidance to the lab scene's canvas area and puts the equation
// panel in a scroll view of its own; returns that view's object, which the
// layout places.
engine::SceneObject* AddLabGuidance(engine::Engine& engine, LabBench& bench, engine::Transform* area);

} // namespace scenes

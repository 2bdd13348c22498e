#pragma once
// "LabScene": the bench, a camera looking at it, and the lab's controls
// (burner, empty the vessel, the substance menu and the equation panel).
// The quiz scene stands in the same room.
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabBench.h"

namespace scenes {

inline constexpr const char* kLabScene = "LabScene";
inline constexpr const char* kBurnerButtonName = "Burner";
inline constexpr const char* kLampButtonName = "Lamp";
// The key that switches the lamp (letters and digits go to the search).
inline constexpr const char* kLampKey = "f2";
inline constexpr const char* kEmptyButtonName = "Empty vessel";
inline constexpr const char* kBackToMenuName = "Back to the menu";

// Where the panels go, so that none lies over a control. Lying, the menu
// stands at the right of the bench, the equations (when there are any)
// above it while it is open; standing, everything runs down the screen in bands: the top row of
// buttons, the equations, the hint, the contents, the menu while it is
// open, and the rows of buttons at the bottom. The buttons keep their size
// in either, pinned to corners.
class LabLayout : public engine::Component {
public:
    engine::Ref<engine::SceneObject> menuPanel, equations, contents, hint, note;
    // A header over the equations (the quiz's question): they move below it.
    engine::Ref<engine::SceneObject> header;
    // How high the rows of buttons at the bottom reach, in canvas units,
    // lying and standing (the quiz has more of them): the open menu stays above.
    float bottomRows = 0, bottomRowsStanding = 184;

    static bool Portrait();

protected:
    void Start() override { Apply(); }
    void Update() override;

private:
    bool MenuOpen() const;
    bool ShowsEquations() const;
    void Apply();
    bool portrait_ = false, menuOpen_ = false, showsEquations_ = false;
};

// The room round the bench: the camera, the panels' layout, the keys, and the
// burner, lamp, empty and back-to-the-menu buttons.
struct LabRoom {
    engine::SceneObject* area = nullptr; // the safe area of the canvas
    LabLayout* layout = nullptr;
    engine::ui::Button* burner = nullptr;
    engine::ui::Button* lamp = nullptr;
    engine::ui::Button* empty = nullptr;
    engine::ui::Button* back = nullptr;
};
LabRoom BuildLabRoom(engine::Engine& engine, LabBench& bench);

// Widget placement by anchors, and pinned to one corner of its parent with
// its size in canvas units.
engine::ui::RectTransform* Place(engine::SceneObject* obj, engine::Vec2 anchorMin, engine::Vec2 anchorMax);
void Pin(engine::SceneObject* obj, engine::Vec2 corner, engine::Vec2 offsetMin, engine::Vec2 offsetMax);

// Registers the scene builder (once per process is enough; later calls replace it).
void RegisterLabScene();

} // namespace scenes

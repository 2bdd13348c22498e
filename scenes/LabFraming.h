#pragma once
// Frames the bench for the window's shape. In a portrait window the camera
// stands back, so that the vessel, its stand and the burner fit between the
// panels at the top and the buttons at the bottom; in a landscape one it pans
// while the substance menu is open, so that the vessel stays in sight left of
// the menu instead of behind it. On the main camera.
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "ui/UIOpenClose_Alpha.h"

namespace scenes {

class LabFraming : public engine::Component {
public:
    engine::Ref<ui::UIOpenClose_Alpha> menu;
    engine::Vec3 landscape{0, 1.0f, -4.2f};
    engine::Vec3 portrait{0, 1.0f, -5.9f};
    // How far the camera moves right (world units) while the menu is open in
    // landscape: the vessel and its stand then stand between the buttons and
    // the menu.
    float menuPan = 0.65f;
    // Where the camera is heading now.
    engine::Vec3 Target() const;
    // Goes there at once (a new window, a test).
    void Snap();

protected:
    void Start() override { Snap(); }
    void Update() override;
};

} // namespace scenes

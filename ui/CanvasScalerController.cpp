/*
 * Picks the canvas layout at start and again when the reported orientation changes.
 */
#include "ui/CanvasScalerController.h"

#include "core/Utils.h"
#include "engine/ui/Widgets.h"

namespace ui {

using engine::ui::Screen;
using engine::ui::ScreenOrientation;

void CanvasScalerController::Start() {
    orientation = Screen::Current().orientation;
    Apply(orientation);
}

// On Windows the shape test runs last in each update, so it overrides the reported orientation; a
// square window counts as portrait.
void CanvasScalerController::Update() {
    const Screen& screen = Screen::Current();
    if (screen.orientation != orientation) {
        orientation = screen.orientation;
        Apply(orientation);
    }
    // A desktop window reports no orientation of its own: its shape decides.
    if (screen.operatingSystemFamily == "Windows")
        Apply(screen.width > screen.height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait);
}

void CanvasScalerController::Apply(ScreenOrientation o) const {
    // Without a CanvasScaler on this object nothing happens.
    if (auto* scaler = GetComponent<engine::ui::CanvasScaler>()) core::Utils::ChangeScaler(*scaler, o);
}

} // namespace ui

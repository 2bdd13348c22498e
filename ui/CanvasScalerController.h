#pragma once
// Switches the canvas scaler on this object between the portrait and the
// landscape layout as the screen turns.
#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"

namespace ui {

class CanvasScalerController : public engine::Component {
public:
    engine::ui::ScreenOrientation orientation = engine::ui::ScreenOrientation::Unknown; // last seen

protected:
    void Start() override;
    void Update() override;

private:
    void Apply(engine::ui::ScreenOrientation o) const;
};

} // namespace ui

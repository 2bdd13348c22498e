#pragma once
// Fits a panel's anchors to the screen's safe area, away from notches and
// rounded corners, and again whenever the screen turns.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Widgets.h"

namespace ui {

class SafeArea : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> rect; // this object's, taken at creation
    engine::ui::Rect safeArea{};                  // pixels, at the last fit
    engine::Vec2 minAnchor{};
    engine::Vec2 maxAnchor{};
    engine::ui::ScreenOrientation orientation = engine::ui::ScreenOrientation::Unknown; // last seen

    // Reads the screen's safe area and sets the anchors from it.
    void Fit();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
};

} // namespace ui

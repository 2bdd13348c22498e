#pragma once
// The part of a canvas scaler the game touches: the layout is designed at a
// reference resolution and scaled to the screen, matching its width (0), its
// height (1) or a blend of the two.
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"

namespace engine::ui {

class CanvasScaler : public engine::Component {
public:
    Vec2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;
};

} // namespace engine::ui

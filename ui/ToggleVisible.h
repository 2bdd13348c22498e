#pragma once
// Shows and hides its scene object, for buttons bound to Toggle.
#include "engine/SceneObject.h"

namespace ui {

class ToggleVisible : public engine::Component {
public:
    bool isVisible = false;

    void Toggle();

protected:
    void Start() override;
};

} // namespace ui

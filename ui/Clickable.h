#pragma once
// Makes a 3D object pressable: the app flow raises OnClick when a tap's ray
// hits the physics body of this object.
#include "engine/Event.h"
#include "engine/SceneObject.h"

namespace ui {

class Clickable : public engine::Component {
public:
    engine::Event<> OnClick;
};

} // namespace ui

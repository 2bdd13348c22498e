#include "lab/SwipeRotate.h"

#include "engine/Orientation.h"
#include "engine/Touch.h"

namespace lab {

using engine::Orientation;

void SwipeRotate::Update() {
    if (engine::Touches::Count() < 1) return;
    const engine::Touch touch = engine::Touches::Get(0);
    if (touch.phase != engine::TouchPhase::Moved) return;
    // About the world vertical, on top of whatever turn the object already has.
    auto& t = GetTransform();
    const engine::Quat turn = engine::Quat::Euler(0, -speed * touch.deltaPosition.x, 0);
    Orientation::SetRotation(t, turn * t.Rotation());
}

} // namespace lab

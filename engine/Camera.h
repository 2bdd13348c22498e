#pragma once
// A perspective camera placed by its object's transform: it looks along the
// object's +z with +y up, over a vertical field of view, onto the screen of
// engine::ui::Screen::Current() (engine/Screen.h).
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/SceneObject.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60; // vertical, degrees

    Vec3 Position() const;
    Vec3 Forward() const;
    Vec3 Up() const;
    Vec3 Right() const;
    // The ray from the camera through a screen point in pixels (origin at
    // the bottom left).
    Ray ScreenPointToRay(Vec2 screenPoint) const;

    // The first live, enabled camera on an active object tagged "MainCamera",
    // else the first such camera on any object; null when there is none.
    static Camera* Main();
};

} // namespace engine

/*
 * Derives the camera's axes from its transform's rotation, turns screen pixels into world rays
 * with them, and picks the main camera of the current engine.
 */
#include "engine/Camera.h"

#include "engine/Engine.h"
#include "engine/Screen.h"

#include <cmath>

namespace engine {

Vec3 Camera::Position() const { return GetTransform().Position(); }
Vec3 Camera::Forward() const { return GetTransform().Rotation().Rotate({0, 0, 1}); }
Vec3 Camera::Up() const { return GetTransform().Rotation().Rotate({0, 1, 0}); }
Vec3 Camera::Right() const { return GetTransform().Rotation().Rotate({1, 0, 0}); }

Ray Camera::ScreenPointToRay(Vec2 screenPoint) const {
    const ui::Screen& screen = ui::Screen::Current();
    Ray ray{Position(), Forward()};
    // Without a screen size the divisions below have no meaning, so the ray runs straight ahead.
    if (screen.width <= 0 || screen.height <= 0) return ray;
    auto w = static_cast<float>(screen.width);
    auto h = static_cast<float>(screen.height);
    // -1..1 across the screen, then out to the view's edges at unit depth.
    float nx = 2 * screenPoint.x / w - 1;
    float ny = 2 * screenPoint.y / h - 1;
    // Dividing by 360 halves the angle while converting to radians: 60 degrees gives tan 30, about
    // 0.577. On a 1920 by 1080 screen the middle of the right edge then lies 0.577 * 1.778, about
    // 1.026, to the right at unit depth.
    float tanHalf = std::tan(fieldOfView * 3.14159265358979f / 360.0f);
    Vec3 d = Forward() + Right() * (nx * tanHalf * (w / h)) + Up() * (ny * tanHalf);
    ray.direction = d * (1 / d.Length());
    return ray;
}

Camera* Camera::Main() {
    Camera* first = nullptr;
    for (auto* camera : Engine::Current().FindObjectsOfType<Camera>()) {
        if (!camera->Enabled()) continue;
        if (camera->Owner().tag == "MainCamera") return camera;
        // Kept as the fallback while the search for a tagged camera goes on.
        if (!first) first = camera;
    }
    return first;
}

} // namespace engine

#pragma once
// The main camera's view of the world for one frame: what world drawables
// project their points with. Screen coordinates here are a Canvas's: pixels,
// origin at the top left, y down.
#include "engine/Math.h"

namespace engine {

class Camera;

inline constexpr float kPi = 3.14159265358979f;

// A camera's pose and lens for one frame at one screen size.
struct View {
    Vec3 position{};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    Vec3 forward{0, 0, 1};
    float fieldOfView = 60; // vertical, degrees
    float width = 1280;
    float height = 720;
};

View ViewOf(const Camera& camera, float width, float height);

struct Projected {
    float x = 0, y = 0;
    float depth = 0;      // distance along the view direction
    bool inFront = false; // false for points at or behind the camera
};

// Perspective projection matching Camera::ScreenPointToRay (with y flipped).
Projected WorldToScreen(const View& view, Vec3 world);
// Pixels per world unit for something at this depth.
float PixelsPerUnit(const View& view, float depth);

} // namespace engine

#pragma once
// The screen the game draws on: size, orientation, safe area, platform. The
// camera's rays and the widgets' layout both read it; the front end sets it.
// It keeps the widgets' namespace, where the game has always named it, but
// needs nothing of the widgets.
#include "engine/Math.h"
#include "engine/Rect.h"

#include <string>

namespace engine::ui {

// Screen rectangle in pixels, origin at the bottom left.
using Rect = engine::Rect;

// Numbered as the platform reports the device orientation.
enum class ScreenOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

struct Screen {
    int width = 1280;
    int height = 720;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    Rect safeArea{0, 0, 1280, 720};
    std::string operatingSystemFamily = "Linux"; // "Windows", "Android", ...
    // The current engine's screen.
    static Screen& Current();
};

} // namespace engine::ui

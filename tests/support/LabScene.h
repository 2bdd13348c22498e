#pragma once
// The lab scene loaded headless on a screen of a given size, as the window
// would show it: the tests of its layout and its drawing start here.
#include "core/Mediator.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "scenes/LabScene.h"

namespace chemtest {

// Sets the screen (the safe area is all of it) and loads the lab scene; the
// scene is built in the next frame.
inline void LoadLabScene(engine::Engine& e, int width, int height) {
    auto& screen = engine::ui::Screen::Current();
    screen.width = width;
    screen.height = height;
    screen.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
}

} // namespace chemtest

#pragma once
// The lab scene opened headless on a screen of a given size, as the game
// opens it: the bus first, then the scene, then a few frames to settle.
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Screen.h"
#include "scenes/LabScene.h"

namespace labtest {

inline void StartLabScene(engine::Engine& e, engine::HeadlessRunner& run, int width = 1280, int height = 720) {
    auto& screen = engine::ui::Screen::Current();
    screen.width = width;
    screen.height = height;
    screen.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    run.Frames(3);
}

} // namespace labtest

#include "engine/Screen.h"

#include "engine/Engine.h"

namespace engine::ui {

namespace {
// A new engine is a new run of the game, so it starts on the default screen.
PerEngine<Screen> g_screen;
} // namespace

Screen& Screen::Current() { return g_screen.Get(); }

} // namespace engine::ui

#pragma once
// The widget pass of a frame: every canvas's widgets in drawing order, with
// their panels' alphas and their scroll views' clipping. A widget with an
// enabled Drawable is drawn by it; others get the default look: an Image as
// a rounded panel, a Text as its label, a TextField with its caret, and the
// rows and columns of laid-out labels under a panel.
#include "engine/Canvas.h"
#include "engine/SceneObject.h"

#include <vector>

namespace engine {
class Engine;
}

namespace engine::ui {

struct WidgetItem {
    SceneObject* object = nullptr;
    float alpha = 1;      // product of the panel groups above and on it
    Rect rect{};          // on the canvas (top-left origin)
    bool clipped = false; // inside a scroll view
    Rect clip{};          // what it may draw in when clipped
};
// The widgets under (and including) `canvas` in drawing order: depth first,
// children after their parent, siblings in order. Inactive objects and panels
// faded to nothing are left out with everything under them; `shownOnly`
// also leaves out what is scrolled out of its view (the drawing does, the
// keyboard's order does not), and makes what a widget in sight holds the
// first time it is in sight (MadeWhenShown).
std::vector<WidgetItem> WidgetDrawList(SceneObject& canvas, float screenHeight, bool shownOnly = false);

void DrawWidgets(Engine& engine, Canvas& canvas, double time);
// Puts the widgets' pass in the engine's frame (DrawFrame); done by the
// first RectTransform, so a program with widgets always draws them.
void RegisterWidgetPass();

// The accent of focus and carets.
inline constexpr Color kAccent{0.22f, 0.5f, 0.9f, 1};

} // namespace engine::ui

#pragma once
// Playing a canvas with the keyboard alone. On a canvas root: Tab and
// Shift+Tab ("shift+tab") move the focus through its buttons and fields in
// drawing order, wrapping round; Enter ("return") or Space presses the
// focused button, and Enter in a field moves on; the arrow keys move through
// the cells of a grid (scrolling it to keep the focus in sight) and through
// the other controls one by one. A field that takes the keyboard (clicked,
// or asking for it) takes the focus; a press of the pointer elsewhere drops
// it. The widget pass draws a ring round the focused widget.
#include "engine/SceneObject.h"

#include <vector>

namespace engine::ui {

class KeyboardFocus : public Component {
public:
    // While this panel is shown, the focus stays among its controls (a
    // dialog over the rest of the canvas).
    Ref<SceneObject> modal;
    SceneObject* Focused() const { return focused_.Get(); }
    // Focuses a button or field under this canvas (null: none); a field is
    // given the keyboard, a field losing the focus gives it back.
    void SetFocus(SceneObject* widget);
    // The buttons and fields that take input now, in drawing order.
    std::vector<SceneObject*> Focusables() const;
    // The next (+1) or previous (-1) focusable, wrapping; the first or the
    // last when nothing has the focus. False when there is none.
    bool Move(int step);

protected:
    void Update() override;

private:
    bool MoveInGrid(int dx, int dy);
    void FollowDialog();
    Ref<SceneObject> focused_;
    // Where the focus was when a dialog opened, to go back to when it closes.
    Ref<SceneObject> beforeDialog_;
    bool dialogOpen_ = false;
};

// Whether Enter or Space would press a button now: some canvas's focus is
// on a button that takes input. Other uses of those keys give way to it.
bool FocusedButtonTakesPresses(const Engine& engine);

// Whether a widget takes the focus: an interactable button (one that takes
// the focus at all) or field on an object that is shown.
bool Focusable(const SceneObject& widget);

} // namespace engine::ui

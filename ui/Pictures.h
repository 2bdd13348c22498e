#pragma once
// The game's button faces, drawn in place of a button's Image in its colour:
// a glassy face for labelled buttons, and the same face with three bars for
// a menu button.
#include "engine/Drawing.h"

namespace ui {

class GlassButtonPicture : public engine::Drawable {
public:
    // Three bars across the face: the control that opens a menu.
    bool menuBars = false;
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
    // Kept with its label while neither changes.
    Keeping PictureKeeping() const override { return Keeping::WithChildren; }
};

} // namespace ui

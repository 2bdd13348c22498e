#pragma once
// The pictures of the front-end screens, in the look of the lab: the room
// behind the panels with the game's title and bubbling glassware, the glass
// face of a panel, and the flask that bubbles while the game waits.
#include "engine/Drawing.h"

namespace ui {

// The whole screen behind the front end. Standing, the title goes at the
// top; lying, at the left (TitleArea says where).
class FrontEndBackdrop : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
    // Where the title and its glassware stand within `screen`.
    static engine::Rect TitleArea(const engine::Rect& screen);
};

// A panel of dark glass with a lit top edge, in its Image's colour; kept.
class GlassPanelPicture : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
    Keeping PictureKeeping() const override { return Keeping::Itself; }
};

// A round flask whose liquid bubbles: shown beside "Loading...".
class LoadingFlaskPicture : public engine::Drawable {
public:
    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;
};

} // namespace ui

#pragma once
// Retained widgets, headless: a rectangle size that the layout pass fills in,
// text labels with the small markup the game uses ("<sub>...</sub>" drawn as
// subscripts, CR LF as a line break), and a vertical stack. The window front
// end draws them; tests read the texts and sizes.
#include "engine/Markup.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

#include <string>
#include <string_view>

namespace engine::ui {

// The rectangle of a widget as the last layout pass left it.
class RectSize : public Component {
public:
    Vec2 size{};
    int rebuilds = 0; // how many layout passes touched it
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 28;
    Color color = Color::Black();
    // Laid out in a row or column with a width to keep to (the content of a
    // scroll view), or drawn in a rectangle of its own, a line too wide for
    // it breaks at its spaces.
    bool wrap = false;

    // Lines of the text as drawn: markup removed, split at CR LF.
    std::vector<std::string> VisibleLines() const;
    // The size the text asks for: widest line by line count, with a nominal
    // glyph size (the front end measures real glyphs when it draws).
    Vec2 PreferredSize() const;
};

// Children stacked top to bottom; its height is the sum of theirs.
class VerticalLayout : public Component {
public:
    float spacing = 0;
};

// Children side by side, left to right; its width is the sum of theirs.
// With `wrap`, a row wider than the room it is drawn in carries on with its
// next child on a line below (only where rows are not shrunk to fit: in the
// content of a scroll view).
class HorizontalLayout : public Component {
public:
    float spacing = 0;
    bool wrap = false;
};

// Recomputes the rectangles of `root` and everything under it at once, so
// that sizes fit new texts in the same frame.
void RebuildLayoutImmediate(SceneObject& root);

} // namespace engine::ui

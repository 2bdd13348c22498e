#pragma once
#include "engine/Math.h"

namespace engine {

// A rectangle in pixels. Widgets give theirs with the origin at the bottom
// left of the screen; a Canvas draws with the origin at the top left.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Bottom-left origin to top-left origin (and back) on a screen this high.
Rect FlipRect(const Rect& r, float screenHeight);
Rect Intersect(const Rect& a, const Rect& b);
Rect Grow(const Rect& r, float by);
Rect Shift(const Rect& r, float dx, float dy);

} // namespace engine

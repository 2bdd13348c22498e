#pragma once
// What drawables draw on: filled convex shapes with gradients, circles and
// soft dots, lines, additive blending, clipping, marked-up text, cached
// layers and kept pictures. Pixels, origin at the top left, y down. The window implements it
// on its renderer; RecordingCanvas keeps the calls for tests.
#include "engine/Markup.h"
#include "engine/Math.h"
#include "engine/Rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class Blend { Normal, Additive };
enum class TextAlign { Left, Center, Right };

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual float Width() const = 0;
    virtual float Height() const = 0;

    // A convex polygon shaded from `top` at its highest point to `bottom` at
    // its lowest.
    virtual void FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) = 0;
    // A quadrilateral with a colour at each corner.
    virtual void FillQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) = 0;
    // A disc of `color` at its centre fading to clear at its rim.
    virtual void SoftDot(Vec2 centre, float radius, Color color) = 0;

    virtual void SetBlend(Blend blend) = 0;
    // Drawing is kept inside `r` until the clip is changed or cleared.
    virtual void SetClip(const Rect& r) = 0;
    virtual void ClearClip() = 0;

    // Marked-up text ("<sub>" subscripts, CR LF breaks): its size, the
    // metrics of a line, and drawing it with the top left of its block at
    // (x, y), lines aligned within the block.
    virtual Vec2 MeasureText(const std::string& markup, float size) = 0;
    virtual ui::LineMetrics TextMetrics(float size) = 0;
    virtual Vec2 DrawText(const std::string& markup, float size, Color color, float x, float y,
                          TextAlign align = TextAlign::Left) = 0;

    // A picture kept under `key` the size of the canvas: `paint` draws it the
    // first time, and again only when `version` or the canvas's size changes;
    // otherwise the kept picture is drawn. What `paint` draws must not depend
    // on anything but the version and the size.
    virtual void CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) = 0;

    // A picture that changes seldom (a card, a button's face): `paint` draws
    // it in canvas coordinates each time it is asked for, and it shows inside
    // `clip` when one is given, unclipped otherwise (the clips `paint` sets
    // are narrowed to it); the canvas's clip is that afterwards. A canvas may
    // keep what was drawn under `key` and show the kept copy for as long as
    // the drawing stays the same, moved by whole pixels at most (see
    // engine/Picture.h); this one draws it each time.
    virtual void KeptPicture(uint64_t key, const Rect* clip, const std::function<void(Canvas&)>& paint);

    // Built on the above.
    void Fill(const std::vector<Vec2>& convex, Color c);
    void Ellipse(Vec2 centre, float rx, float ry, Color c);
    void Circle(Vec2 centre, float radius, Color c);
    void Ring(Vec2 centre, float radius, float width, Color c);
    void Line(Vec2 a, Vec2 b, float width, Color c);
    void Polyline(const std::vector<Vec2>& points, float width, Color c, bool closed = false);
    // Centred in a box, shrunk to fit it when too large.
    Vec2 DrawTextInBox(const std::string& markup, float size, Color color, const Rect& box,
                       TextAlign align = TextAlign::Center);
};

// A rounded rectangle as a convex polygon, clockwise on screen.
std::vector<Vec2> RoundedRect(const Rect& r, float radius, int cornerSegments = 6);

// Colour helpers for drawing code.
namespace paint {
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline Color Rgba(float r, float g, float b, float a) { return {r, g, b, a}; }
// Towards b by t, keeping a's alpha.
inline Color Mix(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
inline Color Lighter(Color c, float t) { return Mix(c, Color::White(), t); }
inline Color Darker(Color c, float t) { return Mix(c, Color::Black(), t); }
inline Color Alpha(Color c, float a) { return {c.r, c.g, c.b, Clamp01(a)}; }
inline float Luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
} // namespace paint

} // namespace engine

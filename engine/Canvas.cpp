/*
 * Breaks shapes down into polygons and quads and fits text into boxes. Filled shapes pass from
 * Circle through Ellipse and Fill to FillGradient, while strokes pass from Ring through Polyline
 * and Line to FillQuad. Curves become straight segments whose number grows with the radius and
 * with Quality::CurveDetail().
 */
#include "engine/Canvas.h"

#include "engine/Quality.h"

#include "engine/View.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Switches between a y axis that starts at the top and one that starts at the bottom; a second
// flip restores the rectangle. At height 100, y 10 with height 20 becomes y 70.
Rect FlipRect(const Rect& r, float screenHeight) { return {r.x, screenHeight - r.y - r.height, r.width, r.height}; }

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a size of zero, never a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Grow(const Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }
Rect Shift(const Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

void Canvas::Fill(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3 || c.a <= 0) return;
    FillGradient(pts, c, c);
}

void Canvas::Ellipse(Vec2 c, float rx, float ry, Color color) {
    if (rx <= 0 || ry <= 0 || color.a <= 0) return;
    const float detail = Quality::CurveDetail();
    // At detail 1 a radius of 5 is raised to 8 points and a radius of 100 is cut from 70 to 64.
    // std::clamp needs its bounds in order, so detail must be at least 1/8 here, and at least 1/6
    // for the cap of 48 in Ring.
    int n = std::clamp(static_cast<int>(std::max(rx, ry) * 0.7f * detail), 8, static_cast<int>(64 * detail));
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    Fill(pts, color);
}

void Canvas::Circle(Vec2 c, float r, Color color) { Ellipse(c, r, r, color); }

void Canvas::Ring(Vec2 c, float r, float width, Color color) {
    if (r <= 0 || color.a <= 0) return;
    const float detail = Quality::CurveDetail();
    int n = std::clamp(static_cast<int>(r * 0.8f * detail), 8, static_cast<int>(48 * detail));
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    Polyline(pts, width, color, true);
}

void Canvas::Line(Vec2 a, Vec2 b, float width, Color c) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A segment this short has no usable direction, and a length of zero would be divided by
    // below.
    if (len < 1e-3f || c.a <= 0) return;
    // The unit normal scaled to half the width: from (0, 0) to (10, 0) with width 4, the quad
    // spans y -2 to 2.
    float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    FillQuad({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c, c, c, c);
}

// A closed stroke gets a joint at each point, an open one only at its inner points, so its two
// ends stay square.
void Canvas::Polyline(const std::vector<Vec2>& pts, float width, Color c, bool closed) {
    if (pts.size() < 2) return;
    for (size_t i = 0; i + 1 < pts.size(); ++i) Line(pts[i], pts[i + 1], width, c);
    if (closed) Line(pts.back(), pts.front(), width, c);
    // Round joints keep thick strokes from cracking at corners.
    if (width > 2.5f)
        for (size_t i = closed ? 0 : 1; i < (closed ? pts.size() : pts.size() - 1); ++i)
            Circle(pts[i], width * 0.5f, c);
}

Vec2 Canvas::DrawTextInBox(const std::string& markup, float size, Color color, const Rect& box, TextAlign align) {
    Vec2 need = MeasureText(markup, size);
    if (need.x > 0 && need.y > 0) {
        // Text needing 200 by 20 in a box of 100 by 40 gives min(1, 0.5, 2) = 0.5, so size 24
        // becomes 12. The 1 keeps small text from being enlarged.
        float fit = std::min({1.0f, box.width / need.x, box.height / need.y});
        if (fit < 1) {
            // The size stops shrinking at 6, so text in a very small box can still reach past its
            // edges.
            size = std::max(size * fit, 6.0f);
            // The placement below uses the measured extent, which has to match the new size.
            need = MeasureText(markup, size);
        }
    }
    float x = align == TextAlign::Left    ? box.x
              : align == TextAlign::Right ? box.x + box.width - need.x
                                          : box.x + (box.width - need.x) * 0.5f;
    float y = box.y + (box.height - need.y) * 0.5f;
    return DrawText(markup, size, color, x, y, align);
}

std::vector<Vec2> RoundedRect(const Rect& r, float radius, int cornerSegments) {
    // Half the shorter side is the limit at which two arcs meet. The inner max keeps the upper
    // bound from going negative for a rectangle of negative size.
    radius = std::clamp(radius, 0.0f, std::max(0.0f, std::min(r.width, r.height) * 0.5f));
    cornerSegments = std::max(1, cornerSegments);
    std::vector<Vec2> pts;
    const Vec2 centres[4] = {{r.x + radius, r.y + radius},
                             {r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius}};
    // Each arc covers a quarter turn and starts at the angle where the previous one ended, so the
    // points run around the outline in one direction. The first goes from the side at r.x to the
    // side at r.y.
    const float starts[4] = {kPi, 1.5f * kPi, 0, 0.5f * kPi};
    for (int k = 0; k < 4; ++k) {
        // With no radius an arc would repeat one point, so the corner is added once.
        if (radius <= 0) {
            pts.push_back(centres[k]);
            continue;
        }
        // Both ends of the arc are included, because the straight sides come from joining one
        // arc's last point to the next one's first. Four segments per corner give 20 points.
        for (int i = 0; i <= cornerSegments; ++i) {
            float a = starts[k] + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(cornerSegments);
            pts.push_back({centres[k].x + radius * std::cos(a), centres[k].y + radius * std::sin(a)});
        }
    }
    return pts;
}

} // namespace engine

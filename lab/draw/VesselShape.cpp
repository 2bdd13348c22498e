/*
 * Computes the geometry of a beaker and its liquid from a few dimensions. VesselOutline follows
 * the outer glass, while the liquid is fitted to an inner profile set in by the wall thickness.
 * LiquidColumns joins the parts: it takes the resting level from SurfaceHeight, the width there
 * from InnerHalfWidth and the floor under each sample from InnerFloor, then adds the wave.
 * LiquidPolygon turns those columns into a loop.
 */
#include "lab/draw/VesselShape.h"

#include "engine/View.h"

#include <algorithm>
#include <cmath>

namespace lab::draw {

using engine::kPi;

namespace {
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
} // namespace

std::vector<Vec2> VesselOutline(const VesselShape& s, int cornerSegments) {
    cornerSegments = std::max(1, cornerSegments);
    // A corner larger than the half width or half the height would make the arcs cross or climb
    // past the walls, so it is limited to both.
    const float r = s.radius, c = Clamp(s.corner, 0.0f, std::min(s.radius, s.height * 0.5f));
    std::vector<Vec2> pts;
    pts.push_back({-r - s.lip, s.height});
    pts.push_back({-r, s.height - s.lip});
    auto arc = [&](Vec2 centre, float from, float to) {
        for (int i = 0; i <= cornerSegments; ++i) {
            float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(cornerSegments);
            pts.push_back({centre.x + c * std::cos(a), centre.y + c * std::sin(a)});
        }
    };
    // Angles are measured with y up: pi points at the left wall, 1.5 pi at the bottom and 2 pi at
    // the right wall. The flat bottom is the line between the two arcs.
    arc({-r + c, c}, kPi, 1.5f * kPi);
    arc({r - c, c}, 1.5f * kPi, 2 * kPi);
    pts.push_back({r, s.height - s.lip});
    pts.push_back({r + s.lip, s.height});
    return pts;
}

// Taking the wall off the outer radius gives both corners the same centre, so the glass stays
// evenly thick round the bend. The minimum keeps a small arc when the wall is as thick as the
// corner.
static float InnerCorner(const VesselShape& s) { return std::max(0.01f, s.corner - s.wall); }

float InnerHalfWidth(const VesselShape& s, float y) {
    const float ri = s.radius - s.wall, ci = InnerCorner(s);
    if (y <= s.wall) return 0;
    if (y >= s.wall + ci) return ri;
    float dy = s.wall + ci - y;
    // With the default shape at y = 0.05, ri is 0.47, ci is 0.07 and dy is 0.05, which gives 0.40
    // + 0.049, about 0.449.
    return ri - ci + std::sqrt(std::max(0.0f, ci * ci - dy * dy));
}

float InnerFloor(const VesselShape& s, float x) {
    const float ri = s.radius - s.wall, ci = InnerCorner(s);
    float ax = std::fabs(x);
    if (ax <= ri - ci) return s.wall;
    if (ax >= ri) return s.wall + ci;
    float dx = ax - (ri - ci);
    // The same corner circle as in InnerHalfWidth, solved for y. The two must stay in step, so
    // that a low liquid's edge columns end where surface and glass meet.
    return s.wall + ci - std::sqrt(std::max(0.0f, ci * ci - dx * dx));
}

float SurfaceHeight(const VesselShape& s, float fill) {
    const float top = s.height - s.lip * 1.5f; // a full beaker still shows its rim
    return s.wall + Clamp(fill, 0, 1) * (top - s.wall);
}

float WaveAmplitude(const VesselShape& s, float turbulence, float waveFrequency) {
    float t = Clamp(turbulence, 0, 2);
    float f = Clamp(waveFrequency, 0, 3);
    return s.height * (0.006f + 0.05f * t) * (0.6f + 0.4f * f);
}

std::vector<LiquidColumn> LiquidColumns(const VesselShape& s, float fill, const LiquidWave& wave, int columns) {
    std::vector<LiquidColumn> out;
    // The negated comparison also turns a NaN fill into no liquid.
    if (!(fill > 0) || columns < 1) return out;
    const float level = SurfaceHeight(s, fill);
    const float half = InnerHalfWidth(s, level);
    if (half <= 0) return out;
    const float width = 2 * (s.radius - s.wall);
    const float ceiling = s.height - s.lip * 0.5f;
    out.reserve(static_cast<size_t>(columns) + 1);
    for (int i = 0; i <= columns; ++i) {
        float x = -half + 2 * half * static_cast<float>(i) / static_cast<float>(columns);
        // Between the walls x / width runs from -0.5 to 0.5, so a frequency of 1 gives one full
        // turn. The minimum of 0.25 keeps some slope in the surface at frequency 0.
        float u = x / width * 2 * kPi * std::max(0.25f, wave.frequency);
        // Two harmonics read as a moving liquid rather than a sine drawing.
        float h = std::sin(u + wave.phase) * 0.75f + std::sin(2.3f * u - 1.7f * wave.phase) * 0.25f;
        float bottom = InnerFloor(s, x);
        // Clamping to the floor keeps a deep trough from turning a column upside down, and the
        // ceiling keeps crests below the rim.
        float top = Clamp(level + wave.amplitude * h, bottom, ceiling);
        out.push_back({x, top, bottom});
    }
    return out;
}

std::vector<Vec2> LiquidPolygon(const VesselShape& s, float fill, const LiquidWave& wave, int columns) {
    auto cols = LiquidColumns(s, fill, wave, columns);
    std::vector<Vec2> poly;
    poly.reserve(cols.size() * 2);
    for (const auto& c : cols) poly.push_back({c.x, c.top});
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) poly.push_back({it->x, it->bottom});
    return poly;
}

} // namespace lab::draw

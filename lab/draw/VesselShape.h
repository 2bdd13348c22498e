#pragma once
// The lab's beaker as the drawing sees it: its silhouette and the liquid
// inside, in the vessel's own units. Pure functions, tested headless.
#include "engine/Math.h"

#include <vector>

namespace lab::draw {

using engine::Vec2;

// A beaker in its own units: x across (0 at the axis), y up from the bottom.
struct VesselShape {
    float radius = 0.5f;
    float height = 1.0f;
    float corner = 0.1f; // rounding of the bottom edge
    float wall = 0.03f;  // glass thickness
    float lip = 0.05f;   // how far the rim flares out
};

// The glass silhouette as an open polyline: from the left lip down the left
// wall, round the bottom and up to the right lip.
std::vector<Vec2> VesselOutline(const VesselShape& shape, int cornerSegments = 6);
// Inside of the glass: its half width at height y, and the floor under x.
float InnerHalfWidth(const VesselShape& shape, float y);
float InnerFloor(const VesselShape& shape, float x);
// Height of the liquid's surface at rest for a fill of 0..1.
float SurfaceHeight(const VesselShape& shape, float fill);

struct LiquidWave {
    float amplitude = 0; // vessel units
    float frequency = 1; // crests across the vessel
    float phase = 0;     // radians
};
// How much the surface moves: calm liquid still ripples a little.
float WaveAmplitude(const VesselShape& shape, float turbulence, float waveFrequency);

// The liquid sampled at columns + 1 evenly spaced points from the left wall
// to the right one (the edges of `columns` equal columns): the surface on
// top, the glass floor below (bottom <= top for each).
struct LiquidColumn {
    float x, top, bottom;
};
std::vector<LiquidColumn> LiquidColumns(const VesselShape& shape, float fill, const LiquidWave& wave,
                                         int columns = 32);
// The same as a closed polygon: the surface left to right, then the floor
// right to left. Empty when there is no liquid.
std::vector<Vec2> LiquidPolygon(const VesselShape& shape, float fill, const LiquidWave& wave, int columns = 32);

} // namespace lab::draw

#pragma once
// What the painter computes before it touches a renderer: projection, the
// vessel's shape and liquid, particle paths, the text markup layout and the
// order widgets are drawn in. Pure functions, so they can be tested headless.
// Screen coordinates here are SDL's: pixels, origin at the top left, y down.
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/ui/Widgets.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
}

namespace engine::sdl {

inline constexpr float kPi = 3.14159265358979f;

// ------------------------------------------------------------------ projection

// A camera's pose and lens for one frame at one window size.
struct View {
    Vec3 position{};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    Vec3 forward{0, 0, 1};
    float fieldOfView = 60; // vertical, degrees
    float width = 1280;
    float height = 720;
};

View ViewOf(const Camera& camera, float width, float height);

struct Projected {
    float x = 0, y = 0;
    float depth = 0;      // distance along the view direction
    bool inFront = false; // false for points at or behind the camera
};

// Perspective projection matching Camera::ScreenPointToRay (with y flipped).
Projected WorldToScreen(const View& view, Vec3 world);
// Pixels per world unit for something at this depth.
float PixelsPerUnit(const View& view, float depth);

// Engine rectangles have their origin at the bottom left; SDL's at the top.
ui::Rect FlipRect(const ui::Rect& r, float screenHeight);
ui::Rect Intersect(const ui::Rect& a, const ui::Rect& b);

// ------------------------------------------------------------------ vessel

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

// A rounded rectangle as a convex polygon, clockwise on screen.
std::vector<Vec2> RoundedRect(const ui::Rect& r, float radius, int cornerSegments = 6);

// ------------------------------------------------------------------ particles

enum class ParticleKind { Gas, Bubbles, Fire, BurnerFlame, Explosion, Fireworks, Powder, Stream, Splash, Sparkle };
// From the effect object's name, as the lab names them; anything else sparkles.
// A "Burner flame" is drawn as the flame of the burner under its vessel.
ParticleKind KindOfEffect(std::string_view objectName);

// One particle at one moment, relative to where its effect sits (world units).
struct ParticleSample {
    Vec2 offset{};
    float life = 0;  // 0 when born, 1 when gone
    float size = 0;  // radius in world units
    float alpha = 0; // 0..1
};
// Particles are stateless: index and time give each its place in its own
// cycle, so the picture follows the model's particle count and nothing else.
// `reach` is how far the kind travels (rise of gas, fall of powder, ...).
ParticleSample SampleParticle(ParticleKind kind, int index, double time, float lifetime, float reach);
// How many to draw for a live count: capped so a big burst stays cheap.
int ParticlesToDraw(ParticleKind kind, int live);
// A stable pseudo-random number in 0..1 for an integer.
float Hash01(uint32_t n);

// ------------------------------------------------------------------ text

// Pieces of marked-up text: "<sub>...</sub>" subscripts, CR LF (or LF) line breaks.
struct MarkupRun {
    std::string text;
    bool subscript = false;
    int line = 0;
};
std::vector<MarkupRun> ParseMarkup(std::string_view text);
int CountLines(std::string_view text);

inline constexpr float kSubscriptScale = 0.68f; // of the base size
inline constexpr float kSubscriptDrop = 0.24f;  // baseline drop, of the base size

struct LineMetrics {
    float ascent = 0;   // top of the line to its baseline
    float lineSkip = 0; // baseline to baseline
};
struct PlacedRun {
    std::string text;
    bool subscript = false;
    int line = 0;
    float x = 0;        // from the left of the text block
    float baseline = 0; // from the top of the text block
    float size = 0;     // pixel size to draw it at
    float width = 0;
};
struct TextLayout {
    std::vector<PlacedRun> runs;
    std::vector<float> lineWidths;
    float width = 0, height = 0;
};
using MeasureFn = std::function<float(std::string_view text, float size)>;
// Lays the runs out left to right within each line; lines are left aligned
// (the caller centres them with lineWidths). Line breaks at the very end of
// the text add no empty line.
TextLayout LayoutMarkup(std::string_view text, float size, const LineMetrics& metrics, const MeasureFn& measure);

// UTF-8 helpers; invalid bytes read as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(char32_t cp);
// Byte offset of the n-th code point (the end when n is past it).
size_t Utf8Offset(std::string_view text, int codePoints);

// Text split into runs that one font draws. fontFor gives a font index, or
// -1 for characters any font can draw (spaces), which join the run around them.
struct FontRun {
    int font = 0;
    std::string text;
};
std::vector<FontRun> SplitByFont(std::string_view utf8, const std::function<int(char32_t)>& fontFor);

// ------------------------------------------------------------------ widgets

struct WidgetItem {
    SceneObject* object = nullptr;
    float alpha = 1;      // product of the panel groups above and on it
    ui::Rect rect{};      // on screen, SDL coordinates
    bool clipped = false; // inside a scroll view
    ui::Rect clip{};      // what it may draw in when clipped
};
// The widgets under (and including) `canvas` in drawing order: depth first,
// children after their parent, siblings in order. Inactive objects and panels
// faded to nothing are left out with everything under them.
std::vector<WidgetItem> WidgetDrawList(SceneObject& canvas, float screenHeight);

} // namespace engine::sdl

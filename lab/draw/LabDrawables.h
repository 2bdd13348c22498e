#pragma once
// The lab as it is drawn: the room behind the bench, the burner, the glass
// vessel and its liquid, powder heaps and precipitates, the pouring stream
// and the particle effects. Each drawable is attached by the scene to the
// object it draws; nothing here looks at object names.
#include "engine/Drawing.h"
#include "engine/Visuals.h"
#include "lab/draw/Particles.h"
#include "lab/draw/VesselShape.h"

namespace lab::draw {

using engine::Canvas;
using engine::DrawContext;
using engine::View;

// World layers, drawn lowest first.
namespace DrawLayer {
inline constexpr int Backdrop = -100;
inline constexpr int Burner = 0;
inline constexpr int GlassBack = 10; // the far side of the glass and the liquid
inline constexpr int Heaps = 30;
inline constexpr int Bubbles = 40;
inline constexpr int Stream = 50;
inline constexpr int GlassFront = 60; // the near side of the glass and the steam above it
inline constexpr int Effects = 80;
} // namespace DrawLayer

// Heights in vessel units below the vessel's base: the stand and burner.
inline constexpr float kBenchBelow = 0.42f;

// Where a vessel is this frame, for everything drawn in or around it.
struct VesselFrame {
    engine::Vec3 base{};
    engine::Vec2 scale{1, 1};
    VesselShape shape{};
    const engine::LiquidRenderer* liquid = nullptr; // null when hidden or missing

    Vec2 Project(const View& view, Vec2 local) const;
    float PixelsPerUnit(const View& view) const;
    // The liquid's surface (vessel units); the floor when there is none.
    float LiquidTop() const;
};

// The glass vessel: its far wall and the liquid inside. On the vessel object.
class VesselDrawable : public engine::Drawable {
public:
    VesselShape shape;
    engine::Ref<engine::LiquidRenderer> liquid;

    VesselDrawable() { layer = DrawLayer::GlassBack; }
    VesselFrame Frame() const;
    void Draw(Canvas& canvas, const DrawContext& context) override;

private:
    friend class HeapDrawable;
    // Heaps settle on one another: how high they have stacked this frame.
    float heapStack_ = 0;
    int heapsDrawn_ = 0;
};

// The vessel, or the nearest one when `obj` is not inside a vessel; null when
// the scene has none.
VesselDrawable* VesselFor(const engine::SceneObject& obj);

// The near wall, rim, highlights and graduations, and steam over a smoking
// liquid. On the vessel object, beside its VesselDrawable.
class VesselFrontDrawable : public engine::Drawable {
public:
    engine::Ref<VesselDrawable> vessel;
    VesselFrontDrawable() { layer = DrawLayer::GlassFront; }
    void Draw(Canvas& canvas, const DrawContext& context) override;
};

// The burner and its stand under the vessel, with a Bunsen flame while its
// flame effect emits. On the flame's object.
class BurnerDrawable : public engine::Drawable {
public:
    engine::Ref<engine::ParticleEffect> flame;
    BurnerDrawable() { layer = DrawLayer::Burner; }
    void Draw(Canvas& canvas, const DrawContext& context) override;
};

// The lamp on its arm over the vessel, shining down on it while lit (the
// light that some reactions need). On the vessel object.
class LampDrawable : public engine::Drawable {
public:
    bool lit = false;
    LampDrawable() { layer = DrawLayer::Effects; }
    void Draw(Canvas& canvas, const DrawContext& context) override;
};

// The bodies of the bottles on the shelf for a canvas and the bench's seam
// (canvas pixels): side by side on any screen, tall or wide.
std::vector<engine::Rect> ShelfBottles(float width, float height, float seam);

// The wall, a lamp's light, a shelf of bottles and the bench; the bench's
// height follows the vessel. Kept as a cached layer.
class BackdropDrawable : public engine::Drawable {
public:
    engine::Ref<VesselDrawable> vessel;
    BackdropDrawable() { layer = DrawLayer::Backdrop; }
    void Draw(Canvas& canvas, const DrawContext& context) override;
};

// A powder heap or a precipitate in the vessel, from the particle effect on
// its object: grains pour in when dropped from above, a precipitate clouds
// the liquid and settles.
class HeapDrawable : public engine::Drawable {
public:
    bool fromAbove = false; // dropped in as a powder, not formed in the liquid
    // A lump that reacts with the liquid so fast that it floats and darts
    // about the surface on its own gas (sodium on water).
    bool darting = false;
    HeapDrawable() { layer = DrawLayer::Heaps; }
    void Draw(Canvas& canvas, const DrawContext& context) override;
    // Where a flame on this heap stands (world), as last drawn; false before
    // the heap has been drawn.
    bool FlamePoint(engine::Vec3& out) const;
    // The darting lump's place across the surface (vessel units, -1..1 of the
    // room it has) at a moment; stateless, so the flame can follow it.
    static float DartAcross(double time, int seed);

private:
    double firstSeen_ = -1;
    bool hasFlamePoint_ = false;
    engine::Vec3 flamePoint_{};
};

// The liquid being poured from a tilted flask, in the main stream's colour.
// On the stream's object, whose particle effect says when it pours.
class StreamDrawable : public engine::Drawable {
public:
    engine::Ref<engine::ParticleEffect> mainStream;
    StreamDrawable() { layer = DrawLayer::Stream; }
    void Draw(Canvas& canvas, const DrawContext& context) override;

private:
    double started_ = -1;
};

// Where a flame stands: at its own object, on a burning heap, on the
// liquid's surface, or at the vessel's mouth (a burning gas).
enum class FlameSeat { Own, Heap, Surface, Mouth };

// The particles of the effect on its object, in a style the scene chooses.
// The lab stages some styles by what reacts: where a fire burns and how
// bright, whether a gas sinks out over the rim.
class EffectDrawable : public engine::Drawable {
public:
    ParticleStyle style = ParticleStyle::Sparkle;
    // Where it stands (any style): at its object, or seated on what burns.
    // A heap seat without a heap is filled in by the lab's staging.
    FlameSeat seat = FlameSeat::Own;
    engine::Ref<HeapDrawable> seatHeap;
    // Fire: a dazzling white light (burning magnesium) from 0 to 1; smoke
    // rising from it in its colour (alpha 0: none).
    float glare = 0;
    engine::Color smoke{0, 0, 0, 0};
    // Gas: heavier than air, so it fills the vessel and pours over the rim.
    bool heavy = false;

    EffectDrawable() { layer = DrawLayer::Effects; }
    void Draw(Canvas& canvas, const DrawContext& context) override;

private:
    void DrawExplosion(Canvas& c, const View& v, const engine::ParticleEffect& fx, engine::Vec3 origin, float vs);
    void DrawHeavyGas(Canvas& c, const View& v, const engine::ParticleEffect& fx, const VesselFrame& vessel,
                      double time);
    engine::Vec3 lastSeat_{};
    bool hasLastSeat_ = false;
};

} // namespace lab::draw

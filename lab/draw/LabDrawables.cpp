/*
 * Paints the lab scene on a 2D canvas from simple shapes, turning vessel-local positions into
 * screen pixels through a VesselFrame snapshot. The vessel's back and liquid, its front glass, the
 * burner, lamp, backdrop, heaps, stream and effects are separate drawables that find their vessel
 * by reference or through VesselFor. Motion comes mostly from the context's time and index hashes,
 * so few values outlive a frame. VesselDrawable::Draw resets the stacking state that heaps then
 * build on, and effects read the flame point a heap stored, so the order vessel, heaps, effects
 * matters within a frame.
 */
#include "lab/draw/LabDrawables.h"

#include "engine/Accessibility.h"
#include "engine/Engine.h"
#include "engine/Quality.h"

#include <algorithm>
#include <cmath>

namespace lab::draw {

using engine::Color;
using engine::kPi;
using engine::Projected;
using engine::Vec3;
using engine::WorldToScreen;
using namespace engine::paint;

namespace {

// How fast particles go with reduced motion, against their usual pace.
constexpr double kCalmerPace = 0.6;

// Opaque here; each use passes it through Alpha to choose how strongly the glass shows.
const Color kGlass = Rgba(0.78f, 0.9f, 1.0f, 1);

// The lab's particle colour at a moment of a particle's life.
Color ParticleColor(const engine::ParticleEffect& fx, float life) {
    // The start colour is the base, and the gradient changes just the parts it has keys for, so an
    // effect with alpha keys alone keeps its own hue.
    Color c = fx.startColor;
    if (!fx.colorOverLifetime.colorKeys.empty() || !fx.colorOverLifetime.alphaKeys.empty()) {
        Color g = fx.colorOverLifetime.Evaluate(life);
        // Colour keys replace the hue but leave alpha to the next line, where alpha keys multiply
        // it: a start alpha of 0.5 and a key alpha of 0.4 give 0.2.
        if (!fx.colorOverLifetime.colorKeys.empty()) c = {g.r, g.g, g.b, c.a};
        if (!fx.colorOverLifetime.alphaKeys.empty()) c.a *= g.a;
    }
    // A faint material (a colourless gas) keeps its particles faint.
    if (auto* r = fx.GetComponent<engine::Renderer>()) c.a *= std::min(1.0f, r->material.color.a);
    return c;
}

// How close the effect is to its steady particle count, from 0 to 1. A rate of 20 with a lifetime
// of 2 settles at 40 particles, so 10 live ones give 0.25. With no steady count to divide by, it
// is 1 while emitting and 0 otherwise.
float Fullness(const engine::ParticleEffect& fx) {
    float steady = fx.emissionRate * fx.lifetime;
    return steady > 0 ? Clamp01(static_cast<float>(fx.LiveParticles()) / steady) : (fx.IsEmitting() ? 1.0f : 0.0f);
}

// The effect on the drawable's own object, when it is there to draw.
engine::ParticleEffect* LiveEffect(const engine::Component& drawable) {
    auto* fx = drawable.Owner().GetComponent<engine::ParticleEffect>();
    return fx && fx->Enabled() ? fx : nullptr;
}

// Burner and lamp place themselves in the vessel's coordinates; with no vessel in the scene they
// use a default frame instead of vanishing.
VesselFrame FrameFor(const engine::SceneObject& obj) {
    VesselDrawable* vessel = VesselFor(obj);
    return vessel ? vessel->Frame() : VesselFrame{};
}

} // namespace

// ------------------------------------------------------------------ vessel

Vec2 VesselFrame::Project(const View& v, Vec2 local) const {
    // Only the base and scale take part, so a rotation of the vessel's object does not tilt what
    // is drawn. The local point lies in the plane of the base's depth.
    Projected p = WorldToScreen(v, base + Vec3{local.x * scale.x, local.y * scale.y, 0});
    return {p.x, p.y};
}

// Measured at the depth of the base and scaled by the horizontal scale, so line widths and radii
// follow the vessel's width even where its height is scaled differently.
float VesselFrame::PixelsPerUnit(const View& v) const {
    return engine::PixelsPerUnit(v, WorldToScreen(v, base).depth) * scale.x;
}

// Local height of the liquid's surface, or of the inner floor when there is no liquid, so callers
// have a height for things to land on in both cases.
float VesselFrame::LiquidTop() const {
    if (liquid && liquid->fill > 0) return SurfaceHeight(shape, liquid->fill);
    return shape.wall;
}

// Builds a fresh snapshot at each call. The frame holds a plain pointer to the liquid and does not
// own it, so use it within the current draw and do not store it.
VesselFrame VesselDrawable::Frame() const {
    VesselFrame f;
    const engine::SceneObject& obj = Owner();
    f.base = obj.transform.Position();
    Vec3 s = obj.transform.LossyScale();
    // Mirrored scales lose their sign, and a scale of almost zero becomes 1, because heaps and
    // effects divide by these values: -2 gives 2 and 0.00005 gives 1.
    f.scale = {std::fabs(s.x) > 1e-4f ? std::fabs(s.x) : 1.0f, std::fabs(s.y) > 1e-4f ? std::fabs(s.y) : 1.0f};
    f.shape = shape;
    // A liquid that is disabled, inactive or being destroyed is left null in the frame, so drawing
    // code needs to test just that one pointer.
    if (auto* l = liquid.Get(); l && l->Enabled() && l->Owner().ActiveInHierarchy() && !l->Owner().IsDestroying())
        f.liquid = l;
    return f;
}

// Looks for a vessel on the object itself, then up through its parents, and last for the nearest
// one in the scene. Returns null when no vessel is left that is not being destroyed, which callers
// must handle.
VesselDrawable* VesselFor(const engine::SceneObject& obj) {
    for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (auto* v = t->Owner().GetComponent<VesselDrawable>(); v && !t->Owner().IsDestroying()) return v;
    // Not under a vessel (a precipitate sits at its own place): the nearest one.
    VesselDrawable* best = nullptr;
    // Has no meaning until best is set; the test on best below makes the first candidate win
    // whatever its distance.
    float bestD = 0;
    Vec3 p = obj.transform.Position();
    for (auto* v : engine::Engine::Current().FindObjectsOfType<VesselDrawable>()) {
        if (v->Owner().IsDestroying()) continue;
        Vec3 b = v->Owner().transform.Position();
        // Distance along the bench, as the sum of the x and z differences: 3 across and 4 deep
        // count as 7. Height is left out, so something hanging high above a vessel still belongs
        // to it.
        float d = std::fabs(p.x - b.x) + std::fabs(p.z - b.z);
        if (!best || d < bestD) {
            best = v;
            bestD = d;
        }
    }
    return best;
}

// Paints the part of the vessel that lies behind its contents, then the liquid.
// VesselFrontDrawable adds the near glass later, over whatever was drawn in between.
void VesselDrawable::Draw(Canvas& c, const DrawContext& context) {
    // Cleared ahead of the view test, so each frame's heaps start from the floor again. Without
    // this the stack would grow from frame to frame and the mounds would climb the glass.
    heapStack_ = 0;
    heapsDrawn_ = 0;
    if (!context.view) return;
    const View& v = *context.view;
    const VesselFrame vessel = Frame();
    const VesselShape& s = vessel.shape;

    // The far wall, faintly tinted.
    std::vector<Vec2> pts;
    const int n = 14;
    for (int i = 0; i <= n; ++i) {
        // Runs from just under the lip at i = 0 down to the inner floor at i = n, where y equals
        // s.wall.
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        // The width is asked for at least 0.001 above the floor, while the point itself keeps its
        // own y.
        pts.push_back(vessel.Project(v, {-InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    // The right side is walked back upwards, so the points go once round the wall and the polygon
    // does not cross itself.
    for (int i = n; i >= 0; --i) {
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(vessel.Project(v, {InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    c.FillGradient(pts, Alpha(kGlass, 0.07f), Alpha(kGlass, 0.16f));

    // Written as a negated comparison so that a fill that is not a number also ends the drawing
    // here.
    if (!vessel.liquid || !(vessel.liquid->fill > 0)) return;
    const engine::LiquidRenderer& L = *vessel.liquid;
    const float t = static_cast<float>(context.time);
    const float ppu = vessel.PixelsPerUnit(v);

    LiquidWave wave;
    wave.amplitude = WaveAmplitude(s, L.turbulence * 4, L.waveFrequency);
    // The lower bounds here and on the speed keep a surface moving when the model gives zeros: a
    // speed of 0 still advances the phase by 0.2 * 2.2 = 0.44 per unit of time.
    wave.frequency = std::max(0.5f, L.waveFrequency);
    wave.phase = t * std::max(0.2f, L.speed) * 2.2f;
    auto cols = LiquidColumns(s, L.fill, wave, 40);
    // Two columns are the least that make a quad. The foam code also computes cols.size() - 2 in
    // an unsigned type, which would wrap round with fewer.
    if (cols.size() < 2) return;
    const float level = SurfaceHeight(s, L.fill);

    // The model's alpha is a shader's; on a flat picture the liquid needs more
    // body, but a clear solution (alpha about a quarter) must still read as
    // clear against the wall behind it, not as milk.
    const Color main = L.mainColor;
    // An alpha of 0.25 gives about 0.41, an alpha of 1 is held at 0.92 and an alpha of 0 still
    // shows at 0.25.
    const float body = std::clamp(0.2f + 0.85f * main.a, 0.25f, 0.92f);
    const Color top = Alpha(Lighter(main, 0.1f), body * 0.92f), bottom = Alpha(Darker(main, 0.28f), body);
    // Shades by height between the inner floor and the level at rest. Wave crests above that level
    // are clamped to the top colour, and the lower bound on the divisor guards a nearly empty
    // vessel.
    auto at = [&](float y) { return Color::Lerp(bottom, top, Clamp01((y - s.wall) / std::max(1e-3f, level - s.wall))); };
    const float band = 0.035f;
    const Color bandColor = Alpha(Lighter(main, 0.45f), std::min(1.0f, body + 0.05f));
    // Neighbouring quads share a column, with the same points and colours on the shared edge, so
    // the body shows no seams.
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const auto &a = cols[i], &b = cols[i + 1];
        c.FillQuad(vessel.Project(v, {a.x, a.top}), vessel.Project(v, {b.x, b.top}), vessel.Project(v, {b.x, b.bottom}),
                   vessel.Project(v, {a.x, a.bottom}), at(a.top), at(b.top), at(b.bottom), at(a.bottom));
        // The lit band just under the surface.
        float ab = std::max(a.bottom, a.top - band), bb = std::max(b.bottom, b.top - band);
        // The lower edge was limited to the column's bottom, so where the liquid is shallower than
        // the band, the band ends at the glass instead of spilling below it.
        c.FillQuad(vessel.Project(v, {a.x, a.top}), vessel.Project(v, {b.x, b.top}), vessel.Project(v, {b.x, bb}),
                   vessel.Project(v, {a.x, ab}), bandColor, bandColor, Alpha(bandColor, 0), Alpha(bandColor, 0));
    }

    // Meniscus and foam: a bright line, frothier as the liquid churns.
    const float churn = Clamp01(L.turbulence * 8);
    std::vector<Vec2> surface;
    for (auto& col : cols) surface.push_back(vessel.Project(v, {col.x, col.top}));
    Color foam = L.foamColor;
    c.Polyline(surface, 1.5f + 3.0f * churn, Alpha(foam, std::clamp(foam.a + 0.3f + 0.4f * churn, 0.0f, 0.9f)));
    if (churn > 0.05f) {
        // A turbulence of 0.05 gives a churn of 0.4 and so 38 bubbles at a full particle share;
        // from 0.125 up the churn is full and the count is 80.
        int count = static_cast<int>((10 + 70 * churn) * engine::Quality::ParticleShare());
        for (int i = 0; i < count; ++i) {
            // The place along the surface comes from the bubble's index alone, so each bubble
            // stays put between frames and rides the wave without stored state.
            float u = Hash01(static_cast<uint32_t>(i) * 17u + 3u);
            // Splits u into a column and a fraction towards the next: with 41 columns, u = 0.51
            // gives 20.4, so k = 20 and f = 0.4. The limit of size - 2 keeps k + 1 a valid index
            // as u nears 1.
            size_t k = std::min(cols.size() - 2, static_cast<size_t>(u * static_cast<float>(cols.size() - 1)));
            float f = u * static_cast<float>(cols.size() - 1) - static_cast<float>(k);
            float x = cols[k].x + (cols[k + 1].x - cols[k].x) * f;
            float y = cols[k].top + (cols[k + 1].top - cols[k].top) * f;
            float pulse = 0.6f + 0.4f * std::sin(t * 5 + u * 40);
            // Bubbles sit up to 0.012 below the line, which gives the foam some thickness.
            y -= 0.012f * Hash01(static_cast<uint32_t>(i) + 99u);
            c.Circle(vessel.Project(v, {x, y}), (0.008f + 0.012f * Hash01(static_cast<uint32_t>(i) + 7u)) * ppu * pulse,
                     Alpha(foam, std::clamp(foam.a * 2 + 0.3f, 0.0f, 0.85f)));
        }
    }

    // Sparkles twinkle inside the liquid.
    if (L.sparkleIntensity > 0) {
        // Ten sparkles for each unit of intensity at a full particle share, up to 80, so higher
        // intensities do not keep adding cost.
        int count = std::min(80, static_cast<int>(10 * L.sparkleIntensity * engine::Quality::ParticleShare()));
        c.SetBlend(engine::Blend::Additive);
        for (int i = 0; i < count; ++i) {
            auto u = static_cast<uint32_t>(i);
            float y = s.wall + (level - s.wall) * Hash01(u * 31u + 1u);
            float x = (Hash01(u * 37u + 2u) * 2 - 1) * std::max(0.0f, InnerHalfWidth(s, y) - 0.02f);
            // The negative half of the sine is cut to zero and the rest raised to the fourth
            // power, so a sparkle is dark most of the time and flashes briefly: a sine of 0.5
            // leaves just 0.0625. The hash gives each its own phase.
            float tw = std::pow(std::max(0.0f, std::sin(t * std::max(0.5f, L.speed) * 3 + Hash01(u + 5u) * 6.28f)), 4.0f);
            if (tw < 0.02f) continue;
            Vec2 p = vessel.Project(v, {x, y});
            // Sized by the canvas height against 720 and not by the vessel's scale, so sparkles
            // keep their size on the picture when the view moves closer or away.
            float r = (1.5f + 2.5f * Hash01(u + 11u)) * (0.5f + tw) * (c.Height() / 720.0f);
            c.SoftDot(p, r * 2.5f, Rgba(1, 1, 0.95f, 0.5f * tw));
            // The cross of rays shows only near the peak of a flash.
            if (tw > 0.6f) {
                c.Line({p.x - r * 3, p.y}, {p.x + r * 3, p.y}, 1, Rgba(1, 1, 1, 0.7f * tw));
                c.Line({p.x, p.y - r * 3}, {p.x, p.y + r * 3}, 1, Rgba(1, 1, 1, 0.7f * tw));
            }
        }
        // The blend mode stays on the canvas, so it must go back to normal or whatever is painted
        // next would be added to the picture.
        c.SetBlend(engine::Blend::Normal);
    }
}

// Paints the near side of the glass and so has to come after the vessel's contents. It reads the
// frame of the vessel it refers to and draws nothing once that vessel is gone.
void VesselFrontDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* owner = vessel.Get();
    if (!context.view || !owner) return;
    const View& v = *context.view;
    const VesselFrame vf = owner->Frame();
    const VesselShape& s = vf.shape;
    const float ppu = vf.PixelsPerUnit(v);
    std::vector<Vec2> outline;
    for (auto& p : VesselOutline(s, 8)) outline.push_back(vf.Project(v, p));
    const float stroke = std::max(2.0f, 0.022f * ppu);
    // The dark line is 2 pixels wider and goes first, so it shows as a thin edge on both sides of
    // the glass and sets it off from a pale background.
    c.Polyline(outline, stroke + 2, Rgba(0.05f, 0.1f, 0.18f, 0.25f));
    c.Polyline(outline, stroke, Alpha(kGlass, 0.72f));

    // The rim seen from just above: a flat ellipse.
    Vec2 l = vf.Project(v, {-s.radius - s.lip, s.height}), r = vf.Project(v, {s.radius + s.lip, s.height});
    Vec2 centre{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
    // The width is measured between the projected ends of the rim, while the height is a fixed
    // share of the scale, at least 3 pixels, so the ellipse does not collapse into a line when the
    // vessel is small.
    float rx = (r.x - l.x) * 0.5f, ry = std::max(3.0f, 0.04f * ppu);
    std::vector<Vec2> rim;
    for (int i = 0; i < 40; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 40.0f;
        rim.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
    c.Polyline(rim, std::max(1.5f, stroke * 0.7f), Alpha(kGlass, 0.55f), true);

    // Highlights: a long one on the left, a short one on the right.
    auto streak = [&](float x, float y0, float y1, float w, float a) {
        // The first quad brightens from clear at y0 to full strength at y1. The second goes over
        // the upper quarter again, so the streak is strongest near its top end.
        Vec2 p0 = vf.Project(v, {x, y0}), p1 = vf.Project(v, {x, y1});
        Vec2 q0 = vf.Project(v, {x + w, y0}), q1 = vf.Project(v, {x + w, y1});
        c.FillQuad(p0, q0, q1, p1, Rgba(1, 1, 1, 0), Rgba(1, 1, 1, 0), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a));
        c.FillQuad(p1, q1, vf.Project(v, {x + w, y1 - (y1 - y0) * 0.25f}), vf.Project(v, {x, y1 - (y1 - y0) * 0.25f}),
                   Rgba(1, 1, 1, a), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a * 0.8f), Rgba(1, 1, 1, a * 0.8f));
    };
    streak(-s.radius + 0.06f, s.height * 0.12f, s.height * 0.82f, 0.05f, 0.28f);
    streak(s.radius - 0.1f, s.height * 0.55f, s.height * 0.8f, 0.025f, 0.2f);

    // Graduation marks.
    for (int i = 1; i <= 4; ++i) {
        // Marks stand at 0.31, 0.47, 0.63 and 0.79 of the height, the second and fourth being the
        // long ones.
        float y = s.height * (0.15f + 0.16f * static_cast<float>(i));
        float len = (i % 2 == 0) ? 0.14f : 0.08f;
        c.Line(vf.Project(v, {s.radius - 0.04f - len, y}), vf.Project(v, {s.radius - 0.04f, y}),
               std::max(1.0f, 0.008f * ppu), Alpha(kGlass, 0.45f));
    }

    // Steam rises from a smoking liquid.
    if (!vf.liquid || !vf.liquid->smoke) return;
    const float level = vf.LiquidTop();
    for (int i = 0; i < 22; ++i) {
        auto u = static_cast<uint32_t>(i);
        // Each puff runs from 0 to 1 and starts over, about 3.6 time units a round, offset by its
        // hash so they do not rise together. The remainder is taken in double, since a float would
        // lose the fraction as the time grows large.
        float life = static_cast<float>(std::fmod(context.time * 0.28 + Hash01(u * 7u + 1u), 1.0));
        float x = (Hash01(u * 3u + 2u) - 0.5f) * 0.6f +
                  std::sin(static_cast<float>(context.time) * 0.9f + static_cast<float>(i)) * 0.08f * life;
        // Goes from the surface at life 0 to 0.9 above the rim at life 1, whatever the fill.
        float y = level + life * (s.height - level + 0.9f);
        float radius = (0.06f + 0.2f * life) * ppu;
        // The sine is zero at both ends of a life, which hides the jump from the top back to the
        // surface.
        c.SoftDot(vf.Project(v, {x, y}), radius, Rgba(0.86f, 0.87f, 0.9f, 0.32f * std::sin(kPi * life)));
    }
}

// ------------------------------------------------------------------ burner and room

void BurnerDrawable::Draw(Canvas& c, const DrawContext& context) {
    // Everything is placed in the vessel's local units, with the glass standing at y = 0 and the
    // bench below it, so burner and tripod move and scale with the vessel.
    if (!context.view) return;
    const View& v = *context.view;
    const VesselFrame vessel = FrameFor(Owner());
    auto P = [&](float x, float y) { return vessel.Project(v, {x, y}); };
    const float ppu = vessel.PixelsPerUnit(v);
    const float bench = -kBenchBelow;
    const float t = static_cast<float>(context.time);
    auto* fx = flame.Get();
    // Decides about the flame alone; the tripod and the burner are painted whether or not there is
    // an effect.
    const bool lit = fx && fx->Enabled() && fx->IsEmitting();

    c.Ellipse(P(0, bench), 0.7f * ppu, 0.05f * ppu, Rgba(0, 0, 0, 0.28f));
    // Tripod: a ring under the glass, three legs to the bench.
    const Color metal = Rgba(0.3f, 0.33f, 0.38f, 1);
    c.Line(P(-0.5f, -0.03f), P(-0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    c.Line(P(0.5f, -0.03f), P(0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    // The third leg is thinner, darker and ends 0.03 above the bench line, which makes it read as
    // the one standing at the back.
    c.Line(P(0.05f, -0.03f), P(0.12f, bench + 0.03f), 0.02f * ppu, Darker(metal, 0.45f));

    // The burner: base, tube, brass collar.
    Vec2 b0 = P(-0.17f, bench + 0.06f), b1 = P(0.17f, bench);
    // The first corner has the higher local y. Screen y grows downwards, so that corner is the
    // upper left one and the width and height come out positive.
    c.Fill(engine::RoundedRect({b0.x, b0.y, b1.x - b0.x, b1.y - b0.y}, 0.02f * ppu), Rgba(0.24f, 0.26f, 0.3f, 1));
    Vec2 t0 = P(-0.045f, -0.17f), t1 = P(0.045f, bench + 0.06f);
    c.FillGradient({{t0.x, t0.y}, {t1.x, t0.y}, {t1.x, t1.y}, {t0.x, t1.y}}, Rgba(0.68f, 0.71f, 0.76f, 1),
                   Rgba(0.42f, 0.45f, 0.5f, 1));
    c.Line({t0.x + 0.012f * ppu, t0.y}, {t0.x + 0.012f * ppu, t1.y}, 0.012f * ppu, Rgba(1, 1, 1, 0.35f));
    Vec2 c0 = P(-0.055f, bench + 0.16f), c1 = P(0.055f, bench + 0.12f);
    c.Fill(engine::RoundedRect({c0.x, c0.y, c1.x - c0.x, c1.y - c0.y}, 0.01f * ppu), Rgba(0.85f, 0.66f, 0.3f, 1));
    c.Circle(P(0.1f, bench + 0.09f), 0.025f * ppu, Rgba(0.85f, 0.2f, 0.2f, 1));
    c.Line(P(0.045f, bench + 0.09f), P(0.08f, bench + 0.09f), 0.015f * ppu, Rgba(0.85f, 0.66f, 0.3f, 1));

    if (!lit) return;
    // A Bunsen flame: blue outer cone, bright inner cone, flickering.
    float h = 0.13f * (1 + 0.1f * std::sin(t * 23) + 0.06f * std::sin(t * 37 + 1));
    // One sway value serves both cones, so the inner tip leans the same way as the outer one.
    float sway = 0.01f * std::sin(t * 13);
    // Outlines a flame from the mouth of the tube at -0.17: widest at 0.3 of its height, then
    // narrowing to a tip moved by the sway. The flicker keeps h between about 0.109 and 0.151, so
    // the tip stays just under the vessel's base at y = 0.
    auto cone = [&](float width, float height, Color colour) {
        std::vector<Vec2> pts;
        const float y0 = -0.17f;
        pts.push_back(P(-width * 0.5f, y0));
        pts.push_back(P(-width * 0.62f, y0 + height * 0.3f));
        pts.push_back(P(-width * 0.42f, y0 + height * 0.68f));
        pts.push_back(P(sway, y0 + height));
        pts.push_back(P(width * 0.42f, y0 + height * 0.68f));
        pts.push_back(P(width * 0.62f, y0 + height * 0.3f));
        pts.push_back(P(width * 0.5f, y0));
        // The tip gets 0.4 of the colour's alpha and the foot all of it, so the flame thins out
        // upwards.
        c.FillGradient(pts, Alpha(colour, colour.a * 0.4f), colour);
    };
    c.SetBlend(engine::Blend::Additive);
    c.SoftDot(P(0, -0.05f), 0.32f * ppu, Rgba(1, 0.55f, 0.2f, 0.22f));
    cone(0.09f, h, Rgba(0.3f, 0.5f, 1, 0.75f));
    cone(0.05f, h * 0.55f, Rgba(0.75f, 0.9f, 1, 0.85f));
    c.SetBlend(engine::Blend::Normal);
}

// Paints the stand and arm, then the light if lit, then the shade. The shade must follow the light
// so that it covers the upper end of the glow.
void LampDrawable::Draw(Canvas& c, const DrawContext& context) {
    if (!context.view) return;
    const VesselFrame vessel = FrameFor(Owner());
    auto P = [&](float x, float y) { return vessel.Project(*context.view, {x, y}); };
    const float ppu = vessel.PixelsPerUnit(*context.view);
    const float bench = -kBenchBelow;
    const Color metal = Rgba(0.3f, 0.33f, 0.38f, 1);
    // A stand beside the vessel, an arm over it and a shade that looks down
    // into the glass.
    c.Ellipse(P(1.05f, bench), 0.2f * ppu, 0.035f * ppu, Darker(metal, 0.3f));
    c.Line(P(1.05f, bench), P(1.05f, 1.75f), 0.03f * ppu, metal);
    c.Line(P(1.05f, 1.75f), P(0.2f, 1.62f), 0.025f * ppu, metal);
    const Vec2 top = P(0.2f, 1.62f);
    const std::vector<Vec2> shade{P(0.08f, 1.62f), P(0.32f, 1.62f), P(0.44f, 1.4f), P(-0.04f, 1.4f)};
    if (lit) {
        // The light falls into the vessel: a warm cone, brightest at the bulb.
        c.SetBlend(engine::Blend::Additive);
        // The cone starts at the mouth of the shade, from -0.04 to 0.44, and widens to -0.42 to
        // 0.62 near the vessel's floor. These ends follow the shade's corners and have to move
        // with them.
        c.FillGradient({P(-0.04f, 1.4f), P(0.44f, 1.4f), P(0.62f, 0.05f), P(-0.42f, 0.05f)},
                       Rgba(1, 0.93f, 0.6f, 0.38f), Rgba(1, 0.93f, 0.6f, 0.04f));
        c.SoftDot(P(0.2f, 1.38f), 0.3f * ppu, Rgba(1, 0.95f, 0.7f, 0.55f));
        c.SetBlend(engine::Blend::Normal);
    }
    c.FillGradient(shade, Rgba(0.2f, 0.45f, 0.35f, 1), Rgba(0.12f, 0.3f, 0.22f, 1));
    c.Circle(top, 0.035f * ppu, Darker(metal, 0.2f));
    // The open mouth is painted last, over the lower edge of the shade, pale when lit and grey
    // when off.
    c.Ellipse(P(0.2f, 1.4f), 0.22f * ppu, 0.04f * ppu, lit ? Rgba(1, 0.97f, 0.8f, 1) : Rgba(0.55f, 0.55f, 0.5f, 1));
}

// Gives the bodies of the five shelf bottles in canvas pixels, without necks or stoppers. The
// backdrop paints from these rectangles, so code that asks for them with the same width, height
// and seam gets the places that are on the picture.
std::vector<engine::Rect> ShelfBottles(float W, float H, float seam) {
    // The backdrop's painter repeats these shelf numbers for the board and the necks. Change them
    // in both places or the bottles no longer stand on the shelf.
    const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
    // Sized by the shorter side, so a tall screen does not grow them wider
    // than their places on the shelf.
    const float u = std::min(W, H) / 720.0f;
    // The shelf is cut into five equal slots, and each bottle stands at the middle of its own.
    const float pitch = (shelfX1 - shelfX0) * 0.2f;
    std::vector<engine::Rect> out;
    for (int i = 0; i < 5; ++i) {
        float cx = shelfX0 + pitch * (0.5f + static_cast<float>(i));
        float bh = (46 + 14 * Hash01(static_cast<uint32_t>(i) + 5u)) * u;
        // At most 0.8 of a slot, so neighbouring bottles keep a gap between them.
        float bw = std::min((26 + 8 * Hash01(static_cast<uint32_t>(i))) * u, pitch * 0.8f);
        // The body takes 0.72 of the bottle's full height; the painter divides by the same number
        // to find the height with the neck.
        float h = bh * 0.72f;
        out.push_back({cx - bw / 2, shelfY - h, bw, h});
    }
    return out;
}

// Finds the screen height at which wall and bench meet, then paints the room around that seam into
// a cached layer.
void BackdropDrawable::Draw(Canvas& canvas, const DrawContext& context) {
    const float W = canvas.Width(), H = canvas.Height();
    float benchY = -kBenchBelow;
    if (auto* v = vessel.Get()) {
        VesselFrame f = v->Frame();
        // With a vessel the bench lies below its base by the scaled distance; without one it lies
        // that far below the world's origin.
        benchY = f.base.y - kBenchBelow * f.scale.y;
    }
    // Stays in use when there is no view or when the bench's back edge is behind the camera.
    float seam = H * 0.76f;
    if (context.view) {
        Projected back = WorldToScreen(*context.view, {0, benchY, 1.6f});
        // The limits leave room for both the wall and the bench however steep the view is.
        if (back.inFront) seam = std::clamp(back.y, H * 0.35f, H * 0.97f);
    }
    // The room does not move: it is painted once for each seam and size.
    const auto version = static_cast<uint64_t>(std::llround(seam * 4));
    // The version is the seam in quarter pixels: 547.30 and 547.35 both give 2189, so tiny camera
    // shifts do not cause a repaint. The painter may depend on nothing but W, H and the seam,
    // since a change in anything else would not alter the version and the old picture could stay.
    canvas.CachedLayer("lab backdrop", version, [W, H, seam](Canvas& c) {
        // The wall: dusk blue, lighter towards the bench, with faint tiles.
        c.FillGradient({{0, 0}, {W, 0}, {W, seam}, {0, seam}}, Rgba(0.13f, 0.18f, 0.28f, 1), Rgba(0.25f, 0.33f, 0.46f, 1));
        const float tile = std::max(24.0f, H / 11.0f);
        int row = 0;
        // Rows are laid from the bench upwards, so a full tile meets the seam and the cut row
        // falls at the top edge.
        for (float y = seam - tile; y > -tile; y -= tile, ++row) {
            c.Line({0, y}, {W, y}, 1, Rgba(1, 1, 1, 0.035f));
            // Odd rows shift by half the spacing of 2 * tile, which gives a brick pattern.
            float off = (row % 2) ? tile : 0;
            for (float x = off; x < W; x += 2 * tile) c.Line({x, y}, {x, y + tile}, 1, Rgba(1, 1, 1, 0.025f));
        }
        // A lamp's warm pool of light behind the vessel.
        c.SoftDot({W * 0.5f, seam * 0.62f}, std::max(W, H) * 0.42f, Rgba(1, 0.93f, 0.8f, 0.13f));

        // A shelf of bottles on the right.
        const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
        const float u = std::min(W, H) / 720.0f;
        const Color bottles[5] = {Rgba(0.45f, 0.8f, 0.6f, 0.55f), Rgba(0.95f, 0.6f, 0.35f, 0.55f),
                                  Rgba(0.55f, 0.6f, 0.95f, 0.55f), Rgba(0.95f, 0.85f, 0.4f, 0.55f),
                                  Rgba(0.85f, 0.5f, 0.75f, 0.55f)};
        const std::vector<engine::Rect> bodies = ShelfBottles(W, H, seam);
        for (size_t i = 0; i < bodies.size(); ++i) {
            const engine::Rect body = bodies[i];
            // Recovers the full height from the body's: a body of 36 gives 50.
            const float cx = body.x + body.width / 2, bw = body.width, bh = body.height / 0.72f;
            c.Fill(engine::RoundedRect(body, 6 * u), Alpha(kGlass, 0.16f));
            c.Fill(engine::RoundedRect(
                       {body.x + 3 * u, body.y + body.height * 0.35f, body.width - 6 * u, body.height * 0.65f - 3 * u},
                       4 * u),
                   bottles[i % 5]);
            // The neck covers the top 0.3 of the full height and the body the lower 0.72, so they
            // overlap by 0.02 and no gap can open between them.
            c.Fill(engine::RoundedRect({cx - bw * 0.18f, shelfY - bh, bw * 0.36f, bh * 0.3f}, 2 * u),
                   Alpha(kGlass, 0.2f));
            // The stopper starts 5 units above the neck and is 7 units high, so it reaches 2 units
            // into it.
            c.Fill(engine::RoundedRect({cx - bw * 0.22f, shelfY - bh - 5 * u, bw * 0.44f, 7 * u}, 2 * u),
                   Rgba(0.55f, 0.38f, 0.26f, 0.9f));
        }
        // Painted after the bottles, so the board's edge covers their feet.
        c.Fill(engine::RoundedRect({shelfX0 - 8 * u, shelfY, shelfX1 - shelfX0 + 16 * u, 8 * u}, 3 * u),
               Rgba(0.5f, 0.36f, 0.26f, 1));
        c.Fill({{shelfX0 - 8 * u, shelfY + 8 * u},
                {shelfX1 + 8 * u, shelfY + 8 * u},
                {shelfX1 + 8 * u, shelfY + 16 * u},
                {shelfX0 - 8 * u, shelfY + 16 * u}},
               Rgba(0, 0, 0, 0.15f));

        // The bench: warm wood, a lit front edge and a shadow against the wall.
        c.FillGradient({{0, seam}, {W, seam}, {W, H}, {0, H}}, Rgba(0.62f, 0.46f, 0.33f, 1), Rgba(0.44f, 0.31f, 0.22f, 1));
        for (int i = 1; i < 6; ++i) {
            // Squares of i put the lines at 1, 4, 9, 16 and 25 parts of 36, so the gaps widen
            // towards the viewer and the bench appears to lie flat.
            float y = seam + (H - seam) * static_cast<float>(i * i) / 36.0f;
            c.Line({0, y}, {W, y}, 1, Rgba(0.3f, 0.2f, 0.12f, 0.12f));
        }
        c.FillGradient({{0, seam}, {W, seam}, {W, seam + 10 * u}, {0, seam + 10 * u}}, Rgba(0, 0, 0, 0.28f),
                       Rgba(0, 0, 0, 0));
        c.Line({0, seam}, {W, seam}, 2 * u, Rgba(1, 0.9f, 0.78f, 0.25f));
    });
}

// ------------------------------------------------------------------ heaps and stream

void HeapDrawable::Draw(Canvas& c, const DrawContext& context) {
    // One heap draws in three ways: a bead darting over the liquid, a settled layer, or a mound of
    // powder. While it draws, it records where a flame on it would stand, and a mound raises the
    // base for the next one.
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    float unused = 0;
    // A reference into the vessel, so the addition at the end reaches the next heap of this frame.
    // Without a vessel a local stands in and the sum is dropped.
    float& stack = owner ? owner->heapStack_ : unused;
    // The heap's place in this frame's drawing order, from 1. It seeds bumps, speckles and the
    // darting path, so a heap keeps its look only while the heaps before it are drawn in the same
    // order.
    const int seed = owner ? ++owner->heapsDrawn_ : 1;
    const double time = context.time;
    // A negative value means not seen yet. It is set at the first drawing, and both the pouring
    // and the settling are timed from there, not from when the effect began to emit.
    if (firstSeen_ < 0) firstSeen_ = time;

    const VesselShape& s = vessel.shape;
    const float ppu = vessel.PixelsPerUnit(v);
    const float ri = s.radius - s.wall;
    const float surface = vessel.LiquidTop();
    Color colour = fx->startColor;
    if (auto* r = fx->GetComponent<engine::Renderer>()) {
        // The emission colour comes first, then the material's colour, then the effect's start
        // colour. A plain white material counts as having no colour of its own.
        if (r->material.HasColor("_EmissionColor"))
            colour = r->material.GetColor("_EmissionColor");
        else if (!(r->material.color == Color::White()))
            colour = r->material.color;
    }
    // Powder must look solid, so a faint source colour is raised to an alpha of at least 0.85.
    colour.a = std::max(colour.a, 0.85f);
    const auto age = static_cast<float>(time - firstSeen_);
    const float amount = Fullness(*fx);
    Vec3 wp = fx->GetTransform().Position();
    // The heap's world position in the vessel's local units. The division relies on Frame
    // replacing a scale of almost zero.
    float lx = (wp.x - vessel.base.x) / vessel.scale.x, ly = (wp.y - vessel.base.y) / vessel.scale.y;

    float grow;
    if (fromAbove) {
        // Grains pour from where the heap was dropped, then it lies still.
        float pour = 1.6f;
        // Nothing lies there for the first 0.3, half the mound at an age of 0.9, and all of it at
        // 1.5, just before the grains stop at 1.6.
        grow = Clamp01((age - 0.3f) / 1.2f);
        if (age < pour && fx->IsEmitting()) {
            // Twenty above the live count, up to 70, so that the pour already shows in the first
            // frames when few particles exist.
            int n = ParticlesToDraw(ParticleStyle::Powder, std::min(fx->LiveParticles() + 20, 70));
            float floorY = s.wall + stack + 0.02f;
            for (int i = 0; i < n; ++i) {
                // The fall ends on top of the heaps already drawn, because floorY includes the
                // stack. It is at least 0.1 long, even if the heap's own place lies lower than
                // that.
                ParticleSample p = SampleParticle(ParticleStyle::Powder, i, time, 0.6f, std::max(0.1f, ly - floorY));
                // Keeps the grains 0.02 inside the glass when the heap was dropped close to the
                // wall.
                float x = std::clamp(lx + p.offset.x, -ri + 0.02f, ri - 0.02f);
                c.Circle(vessel.Project(v, {x, ly + p.offset.y}), std::max(1.0f, p.size * ppu),
                         Alpha(Mix(colour, Color::White(), 0.15f * Hash01(static_cast<uint32_t>(i))), colour.a));
            }
        }
    } else {
        // A precipitate clouds the liquid, then settles as flakes.
        grow = Clamp01(age / 3.0f);
        // Clouding needs some depth of liquid; in an almost dry vessel the layer just grows in.
        if (age < 3.5f && surface > s.wall + 0.02f) {
            // Fades evenly over 3.5: with a full amount the cloud starts at 0.45 and is down to
            // 0.225 at 1.75.
            float cloud = 0.45f * (1 - Clamp01(age / 3.5f)) * amount;
            auto cols = LiquidColumns(s, vessel.liquid ? vessel.liquid->fill : 0, {}, 16);
            for (size_t i = 0; i + 1 < cols.size(); ++i) {
                const auto &a = cols[i], &b = cols[i + 1];
                Color ct = Alpha(colour, cloud * 0.4f), cb = Alpha(colour, cloud);
                c.FillQuad(vessel.Project(v, {a.x, a.top}), vessel.Project(v, {b.x, b.top}),
                           vessel.Project(v, {b.x, b.bottom}), vessel.Project(v, {a.x, a.bottom}), ct, ct, cb, cb);
            }
            int n = 50;
            for (int i = 0; i < n; ++i) {
                // The flakes start at the surface and have the depth of the liquid as their way
                // down, so they follow the fill.
                ParticleSample p = SampleParticle(ParticleStyle::Powder, i, time, 2.5f, surface - s.wall);
                float x = (Hash01(static_cast<uint32_t>(i) * 11u + 4u) * 2 - 1) * (ri - 0.04f) + p.offset.x;
                // They fade on the same clock as the cloud, so both are gone when this block stops
                // running and nothing disappears at once.
                c.Circle(vessel.Project(v, {x, surface + p.offset.y}), std::max(1.0f, p.size * ppu),
                         Alpha(colour, colour.a * (1 - Clamp01(age / 3.5f))));
            }
        }
    }
    // Cleared before the return below, so that a heap that is used up reports no flame point and
    // an effect seated on it falls back to its last place.
    hasFlamePoint_ = false;
    if (amount <= 0.01f || grow <= 0) return;

    // Floating needs liquid more than 0.03 deep; otherwise a darting heap is drawn as a settled
    // layer or mound like the others.
    if (darting && vessel.liquid && surface > s.wall + 0.03f) {
        // Afloat on its own gas: a molten bead skating over the surface, a
        // wake behind it and fizz around it, smaller as it is used up.
        const float room = std::max(0.05f, InnerHalfWidth(s, surface) - 0.09f);
        const float x = room * DartAcross(time, seed);
        // The same path asked a little later tells which way the bead is heading, without keeping
        // its last position.
        const float ahead = room * DartAcross(time + 0.05, seed);
        const float r = 0.025f + 0.035f * amount;
        const Vec2 at = vessel.Project(v, {x, surface + r * 0.35f});
        for (int k = 1; k <= 3; ++k) {
            // Wake rings lie opposite to the heading: at x = 0.20 with ahead = 0.21 they fall at
            // 0.16, 0.12 and 0.08. A faster bead draws a longer wake.
            float back = x - (ahead - x) * 4.0f * static_cast<float>(k);
            back = std::clamp(back, -room, room);
            const float wr = (0.04f + 0.035f * static_cast<float>(k)) * ppu;
            c.Ellipse(vessel.Project(v, {back, surface}), wr, wr * 0.22f, Rgba(1, 1, 1, 0.22f / static_cast<float>(k)));
        }
        for (int i = 0; i < 14; ++i) {
            // The seed goes into the hash, so two beads in one vessel do not fizz in step.
            float life = static_cast<float>(std::fmod(time * 2.6 + Hash01(static_cast<uint32_t>(seed * 31 + i)), 1.0));
            float dx = (Hash01(static_cast<uint32_t>(seed * 17 + i)) - 0.5f) * 0.16f;
            c.Circle(vessel.Project(v, {x + dx * (0.5f + life), surface + 0.02f + 0.12f * life}),
                     std::max(1.0f, (0.006f + 0.006f * life) * ppu), Rgba(1, 1, 1, 0.6f * (1 - life)));
        }
        c.Circle(at, r * ppu, Lighter(colour, 0.1f));
        c.Circle({at.x - r * ppu * 0.3f, at.y - r * ppu * 0.35f}, r * ppu * 0.35f, Rgba(1, 1, 1, 0.75f));
        // Given in world units, at the top of the bead, so a flame seated here travels with it.
        // The bead returns without adding to the stack because it takes no room on the floor.
        flamePoint_ = vessel.base + Vec3{x * vessel.scale.x, (surface + r) * vessel.scale.y, 0};
        hasFlamePoint_ = true;
        return;
    }

    if (!fromAbove) {
        // A precipitate settles as a layer over the whole floor, under the
        // liquid and under any powder lying there.
        const float h = (0.018f + 0.05f * amount) * grow;
        const int seg = 24;
        std::vector<Vec2> top, bottom;
        for (int i = 0; i <= seg; ++i) {
            float x = -ri + 2 * ri * static_cast<float>(i) / seg;
            // Follows the curve of the glass. The top edge below is level but for a slight ripple
            // and not lower than this floor, so the layer thins to nothing where the glass rises
            // above it.
            float floorY = std::max(InnerFloor(s, x), s.wall);
            // Varies the height by up to 12 percent. It depends on the index and seed and not on
            // the time, so the layer lies still.
            float ripple = 1 + 0.12f * std::sin(static_cast<float>(i) * 1.7f + static_cast<float>(seed));
            float y = std::max(floorY, s.wall + h * ripple);
            top.push_back(vessel.Project(v, {x, y}));
            bottom.push_back(vessel.Project(v, {x, floorY}));
        }
        const Color upper = Alpha(Lighter(colour, 0.18f), 0.9f), lower = Alpha(Darker(colour, 0.2f), 0.95f);
        for (int i = 0; i < seg; ++i)
            c.FillQuad(top[static_cast<size_t>(i)], top[static_cast<size_t>(i) + 1], bottom[static_cast<size_t>(i) + 1],
                       bottom[static_cast<size_t>(i)], upper, upper, lower, lower);
        for (int i = 0; i < 24; ++i) {
            auto k = static_cast<uint32_t>(seed * 131 + i);
            float x = (Hash01(k) * 2 - 1) * (ri - 0.05f);
            float y = std::max(InnerFloor(s, x), s.wall) + h * Hash01(k + 3u) * 0.8f;
            c.Circle(vessel.Project(v, {x, y}), std::max(0.8f, 0.005f * ppu),
                     Hash01(k + 7u) > 0.5f ? Alpha(Lighter(colour, 0.4f), 0.6f) : Alpha(Darker(colour, 0.35f), 0.5f));
        }
        // The flame point is the middle of the layer. The return leaves the stack as it was, so
        // mounds of powder still start from the floor.
        flamePoint_ = vessel.base + Vec3{0, (s.wall + h) * vessel.scale.y, 0};
        hasFlamePoint_ = true;
        return;
    }

    // The settled heap: a low mound, wider and higher with more powder.
    float w = ri * (0.35f + 0.45f * amount) * (0.5f + 0.5f * grow);
    // Between 0.025 and 0.095 when fully grown. The mound also starts at half its width and
    // spreads while it rises.
    float h = (0.025f + 0.07f * amount) * grow;
    // Keeps the whole mound within the inner walls. Its width is at most 0.8 of ri, since amount
    // and grow do not pass 1, so the lower limit stays below the upper one as std::clamp requires.
    float cx = fromAbove ? std::clamp(lx, -ri + w, ri - w) : 0.0f;
    float base = s.wall + stack;
    std::vector<Vec2> mound;
    const int seg = 18;
    // A point at the middle of the base comes first; the arc that follows runs from left to right
    // and the shape closes back to it.
    mound.push_back(vessel.Project(v, {cx, base}));
    for (int i = 0; i <= seg; ++i) {
        float u = 2 * static_cast<float>(i) / seg - 1;
        float x = cx + w * u;
        float bump = 1 + 0.14f * (Hash01(static_cast<uint32_t>(seed * 97 + i)) - 0.5f);
        // A dome that is zero at u = -1 and 1 and full at the middle; the power of 0.7 makes its
        // shoulders fuller. The max keeps a rounding error below zero away from pow, which would
        // give no number.
        float y = std::max(InnerFloor(s, x), base) + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * bump;
        mound.push_back(vessel.Project(v, {x, y}));
    }
    c.FillGradient(mound, Lighter(colour, 0.22f), Darker(colour, 0.22f));
    for (int i = 0; i < 16; ++i) {
        auto k = static_cast<uint32_t>(seed * 131 + i);
        // Speckles stay within 0.8 of the half width, off the thin edges of the mound.
        float u = Hash01(k) * 1.6f - 0.8f;
        float y = base + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * Hash01(k + 3u) * 0.8f;
        c.Circle(vessel.Project(v, {cx + w * u, y}), std::max(0.8f, 0.006f * ppu),
                 Hash01(k + 7u) > 0.5f ? Alpha(Lighter(colour, 0.4f), 0.7f) : Alpha(Darker(colour, 0.35f), 0.6f));
    }
    flamePoint_ = vessel.base + Vec3{cx * vessel.scale.x, (base + h) * vessel.scale.y, 0};
    hasFlamePoint_ = true;
    // Only 0.55 of the height is passed on, so the next mound sinks into this one instead of
    // hovering over its sloping sides: a height of 0.08 raises the base by 0.044.
    stack += h * 0.55f;
}

// Reports the point stored by the last Draw, so the heap has to be drawn first for a value of the
// same frame. When it returns false, out is left as it was, and the caller relies on that.
bool HeapDrawable::FlamePoint(engine::Vec3& out) const {
    if (hasFlamePoint_) out = flamePoint_;
    return hasFlamePoint_;
}

// Gives a place from -1 to 1 across the surface. It depends on nothing but time and seed, which
// lets Draw ask for a moment ahead. The weights 0.65 and 0.35 add up to 1, so the clamp hardly has
// to act.
float HeapDrawable::DartAcross(double time, int seed) {
    // Two incommensurate swings: it darts back and forth and never repeats.
    const auto t = static_cast<float>(time);
    const auto k = static_cast<float>(seed);
    return std::clamp(0.65f * std::sin(t * 2.3f + k * 1.7f) + 0.35f * std::sin(t * 5.9f + k * 0.6f), -1.0f, 1.0f);
}

void StreamDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* stream = LiveEffect(*this);
    if (!stream || (!stream->IsEmitting() && stream->LiveParticles() <= 0)) {
        started_ = -1; // the next pour falls anew
        return;
    }
    // Set before the view test, so the fall is timed from the first moment of pouring even if
    // there is no view to draw it in yet.
    if (started_ < 0) started_ = context.time;
    if (!context.view) return;
    const View& v = *context.view;
    const double time = context.time;
    Color colour = stream->startColor;
    // The colour is on the stream's parts; the main one leads.
    if (auto* main = mainStream.Get()) colour = main->startColor;
    // Makes the liquid dense enough to see: an alpha of 0.5 becomes 0.75 and an alpha of 1 is held
    // at 0.92.
    colour.a = std::clamp(0.55f + colour.a * 0.4f, 0.5f, 0.92f);

    VesselDrawable* owner = VesselFor(Owner());
    Vec3 from = stream->GetTransform().Position();
    // With no vessel to catch it, the stream falls 1.5 world units.
    float landY = from.y - 1.5f;
    if (owner) {
        VesselFrame f = owner->Frame();
        // The landing height follows the fill, so the stream gets shorter as the vessel fills, and
        // ends at the inner floor while it is empty.
        landY = f.base.y + f.LiquidTop() * f.scale.y;
    }
    const auto age = static_cast<float>(time - started_);
    // The column's front falls first, then it runs steadily.
    float reach = (from.y - landY) * Clamp01(age / 0.3f);
    Projected top = WorldToScreen(v, from);
    const float ppu = engine::PixelsPerUnit(v, top.depth);
    const float t = static_cast<float>(time);

    // A tilted flask mouth pours it.
    Vec2 m = {top.x, top.y};
    // The corners of the neck are multiples of these two, in pixels, with negative y pointing up.
    // Moving them by 1.1 * mw sets the lower left corner 0.2 * mw to the right of the stream's
    // top, so the flask leans in from the right.
    float mw = 0.11f * ppu, mh = 0.05f * ppu;
    std::vector<Vec2> neck;
    for (auto p : std::vector<Vec2>{{-0.7f, -3.2f}, {1.0f, -2.6f}, {0.8f, 0.2f}, {-0.9f, -0.2f}})
        neck.push_back({m.x + p.x * mw + 1.1f * mw, m.y + p.y * mh});
    c.Fill(neck, Alpha(kGlass, 0.3f));
    c.Polyline(neck, std::max(1.5f, 0.012f * ppu), Alpha(kGlass, 0.7f), true);

    const int seg = 14;
    std::vector<Vec2> left, right;
    for (int i = 0; i <= seg; ++i) {
        float f = static_cast<float>(i) / seg;
        float y = from.y - reach * f;
        // Multiplied by f, so the column is steady at the mouth and sways more the further it has
        // fallen.
        float wobble = 0.006f * std::sin(t * 18 + f * 9) * f;
        // Half the width goes from 0.028 at the top to 0.018 at the front, and the pulse takes it
        // down to as little as 0.7 of that.
        float half = (0.028f - 0.01f * f) * (0.85f + 0.15f * std::sin(t * 25 + f * 14));
        Projected a = WorldToScreen(v, {from.x + wobble - half, y, from.z});
        Projected b = WorldToScreen(v, {from.x + wobble + half, y, from.z});
        left.push_back({a.x, a.y});
        right.push_back({b.x, b.y});
    }
    for (size_t i = 0; i < static_cast<size_t>(seg); ++i)
        c.FillQuad(left[i], right[i], right[i + 1], left[i + 1], Lighter(colour, 0.2f), colour, colour,
                   Lighter(colour, 0.2f));
    for (size_t i = 0; i < static_cast<size_t>(seg); ++i)
        c.Line({left[i].x + 2, left[i].y}, {left[i + 1].x + 2, left[i + 1].y}, 1.5f, Rgba(1, 1, 1, 0.35f));
    // The same 0.3 that brings reach to its full length, so nothing splashes before the front has
    // arrived.
    if (age < 0.3f) return;
    // Splash where it lands.
    Projected land = WorldToScreen(v, {from.x, landY, from.z});
    for (int i = 0; i < 14; ++i) {
        ParticleSample p = SampleParticle(ParticleStyle::Splash, i, time, 0.45f, 1);
        Projected q = WorldToScreen(v, {from.x + p.offset.x, landY + p.offset.y, from.z});
        c.Circle({q.x, q.y}, std::max(1.2f, p.size * ppu), Alpha(Lighter(colour, 0.3f), colour.a * p.alpha));
    }
    // Runs from 0 to 1 twice per unit of time. The ring widens from 0.03 to 0.15 and its alpha
    // falls to zero by the end, so the restart does not show.
    float ripple = static_cast<float>(std::fmod(time * 2.0, 1.0));
    std::vector<Vec2> ring;
    for (int i = 0; i < 24; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 24.0f;
        ring.push_back({land.x + std::cos(a) * (0.03f + 0.12f * ripple) * ppu,
                        land.y + std::sin(a) * (0.01f + 0.02f * ripple) * ppu});
    }
    c.Polyline(ring, 1.5f, Rgba(1, 1, 1, 0.5f * (1 - ripple)), true);
}

// ------------------------------------------------------------------ particle effects

void EffectDrawable::Draw(Canvas& c, const DrawContext& context) {
    // Explosions and heavy gas in a vessel have painters of their own. For the rest, this finds an
    // origin, lets the style set reach and blending, and projects sampled particles around that
    // origin.
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    // Less motion: the particles drift at a little over half their speed.
    const double time = context.time * (engine::Accessibility::ReducedMotion() ? kCalmerPace : 1.0);
    const int live = fx->LiveParticles();
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    // Offsets and sizes are multiplied by this, so an effect in a scaled vessel keeps its
    // proportion to the glass.
    const float vs = owner ? vessel.scale.y : 1.0f;
    Vec3 origin = fx->GetTransform().Position();
    if (style == ParticleStyle::Explosion) {
        // A burst: drawn from the moment it went off, not from a live count.
        if (owner) origin = vessel.base + Vec3{0, vessel.shape.height * 0.6f * vs, 0};
        DrawExplosion(c, v, *fx, origin, vs);
        return;
    }
    // Without live particles there is nothing to show, except for a fire that is emitting, which
    // gets its glow from the start.
    if (live <= 0 && !(style == ParticleStyle::Fire && fx->IsEmitting())) return;
    // Lying in the glass and brimming over needs a vessel; heavy gas without one is drawn as
    // ordinary gas.
    if (style == ParticleStyle::Gas && heavy && owner) {
        DrawHeavyGas(c, v, *fx, vessel, time);
        return;
    }
    // Stands in for a lifetime of zero or less, so that the sampling has a positive span to work
    // with.
    const float lifetime = fx->lifetime > 0 ? fx->lifetime : 1.0f;
    {
        // Seated effects stand where their substance is; a heap that has
        // burnt away leaves them where they last were.
        Vec3 at = origin;
        bool seated = false;
        if (seat == FlameSeat::Heap) {
            // When the heap has no flame point, at keeps the origin and seated stays false, so the
            // last seat is not overwritten.
            if (auto* heap = seatHeap.Get()) seated = heap->FlamePoint(at);
        } else if (seat != FlameSeat::Own && owner) {
            // Surface means the liquid's top, or the inner floor when dry; the remaining seats use
            // the full height of the vessel.
            float y = seat == FlameSeat::Surface ? vessel.LiquidTop() : vessel.shape.height;
            at = vessel.base + Vec3{0, y * vs, 0};
            seated = true;
        }
        if (seated) {
            lastSeat_ = at;
            hasLastSeat_ = true;
        }
        // Until an effect has been seated once, it stays at its own object's place.
        if (seat != FlameSeat::Own && hasLastSeat_) origin = lastSeat_;
    }
    // How far particles travel from the origin, in local units. The switch below adjusts it, and
    // the origin too where a style has a natural starting place.
    float reach = 0.5f;
    float flameScale = 1;
    bool additive = false;
    switch (style) {
    case ParticleStyle::Gas: reach = 0.9f; break;
    case ParticleStyle::Bubbles:
        if (owner) {
            // Bubbles start at the inner floor, wherever the effect's object is, and rise as far
            // as the surface, with at least 0.15 to go.
            origin = vessel.base + Vec3{0, vessel.shape.wall * vs, 0};
            reach = std::max(0.15f, vessel.LiquidTop() - vessel.shape.wall);
        }
        break;
    case ParticleStyle::Fire:
        reach = 0.55f, additive = true;
        // A lump burns with a small flame of its own, not a bonfire.
        if (seat == FlameSeat::Heap) reach = 0.3f, flameScale = glare > 0 ? 0.8f : 0.5f;
        // Small and not glaring, its tongues are painted over one another
        // rather than added up, so it stays yellow-orange and does not burn white.
        if (seat == FlameSeat::Heap && glare <= 0) additive = false;
        break;
    case ParticleStyle::Explosion: break;
    case ParticleStyle::Fireworks:
        origin = origin + Vec3{0, 1.0f * vs, 0};
        reach = 1.0f, additive = true;
        break;
    case ParticleStyle::Stream:
    case ParticleStyle::Splash:
        if (owner) {
            // A splash is moved onto the landing height, which leaves a difference of 0 and so a
            // reach of 0.05. A stream keeps its origin and reaches down from there.
            float land = vessel.base.y + vessel.LiquidTop() * vs;
            if (style == ParticleStyle::Splash) origin.y = land;
            reach = std::max(0.05f, (origin.y - land) / vs);
        }
        break;
    case ParticleStyle::Powder: return; // heaps draw themselves
    case ParticleStyle::Sparkle: additive = true; break;
    }
    Projected o = WorldToScreen(v, origin);
    if (!o.inFront) return;
    // The flame scale enters both here and in the projection below, so the particles shrink
    // together with the distances between them.
    const float ppu = engine::PixelsPerUnit(v, o.depth) * vs * flameScale;
    auto at = [&](Vec2 off) {
        Projected p = WorldToScreen(v, origin + Vec3{off.x * vs * flameScale, off.y * vs * flameScale, 0});
        return Vec2{p.x, p.y};
    };
    const int n = ParticlesToDraw(style, live);
    c.SetBlend(additive ? engine::Blend::Additive : engine::Blend::Normal);
    const bool glows = engine::Quality::SoftGlows(); // the lowest quality draws no soft glows
    // Ties smoke and glare to the fire's particle count, so both die down along with the flames.
    const float burning = style == ParticleStyle::Fire ? Fullness(*fx) : 0.0f;
    if (style == ParticleStyle::Fire && smoke.a > 0 && burning > 0) {
        // Smoke of the burning: the colour of what it makes, rising and spreading.
        c.SetBlend(engine::Blend::Normal);
        for (int i = 0; i < 26; ++i) {
            auto u = static_cast<uint32_t>(i);
            float life = static_cast<float>(std::fmod(time * 0.45 + Hash01(u * 7u + 5u), 1.0));
            float x = (Hash01(u * 3u + 1u) - 0.5f) * (0.1f + 0.5f * life) + std::sin(static_cast<float>(time) + static_cast<float>(i)) * 0.05f * life;
            // Starts 0.15 above the fire and rises to 1.25, widening on the way; the sine fades
            // each puff in and out.
            c.SoftDot(at({x, 0.15f + 1.1f * life}), (0.05f + 0.22f * life) * ppu,
                      Alpha(smoke, smoke.a * 0.5f * burning * std::sin(kPi * life)));
        }
        c.SetBlend(engine::Blend::Additive);
    }
    if (glows && style == ParticleStyle::Fire && fx->IsEmitting()) c.SoftDot({o.x, o.y}, 0.45f * ppu, Alpha(fx->startColor, 0.35f));
    if (glows && style == ParticleStyle::Fire && glare > 0 && burning > 0) {
        // Too bright to look at: a white core and light thrown all round.
        const float flicker = 0.85f + 0.15f * std::sin(static_cast<float>(time) * 31) * std::sin(static_cast<float>(time) * 17);
        // The product of two sines gives an uneven flicker between 0.7 and 1, and the burning
        // share dims the glare as the fire runs low.
        const float g = glare * burning * flicker;
        c.SoftDot({o.x, o.y}, 1.6f * ppu, Rgba(1, 1, 1, 0.22f * g));
        c.SoftDot({o.x, o.y}, 0.55f * ppu, Rgba(1, 1, 1, 0.7f * g));
        c.SoftDot({o.x, o.y}, 0.18f * ppu, Rgba(1, 1, 1, g));
    }
    const Color palette[4] = {Rgba(1, 0.45f, 0.7f, 1), Rgba(0.4f, 0.9f, 1, 1), Rgba(0.6f, 1, 0.45f, 1),
                              Rgba(1, 0.85f, 0.35f, 1)};
    for (int i = 0; i < n; ++i) {
        ParticleSample p = SampleParticle(style, i, time, lifetime, reach);
        Color col = ParticleColor(*fx, p.life);
        Vec2 pos = at(p.offset);
        float r = std::max(1.0f, p.size * ppu);
        switch (style) {
        case ParticleStyle::Gas: c.SoftDot(pos, r * 1.4f, Alpha(col, col.a * p.alpha)); break;
        case ParticleStyle::Bubbles: {
            if (owner) {
                // The offset counts from the floor where bubbles start, so the wall's thickness is
                // added to get the height at which the glass is measured.
                float y = vessel.shape.wall + p.offset.y;
                // Less the bubble's own size, so that its edge and not its centre is what meets
                // the glass.
                float half = InnerHalfWidth(vessel.shape, y) - p.size;
                pos = at({std::clamp(p.offset.x, -half, half), p.offset.y});
            }
            c.Ring(pos, r, std::max(1.0f, r * 0.25f), Alpha(Lighter(col, 0.4f), col.a * p.alpha));
            c.Circle({pos.x - r * 0.35f, pos.y - r * 0.35f}, std::max(0.8f, r * 0.25f), Rgba(1, 1, 1, 0.8f * p.alpha));
            break;
        }
        case ParticleStyle::Fire: {
            // Goes from pale yellow to the effect's colour in the first quarter of a life, then on
            // to dark red. At a life of 0.625 it is halfway to the red.
            Color hot = p.life < 0.25f ? Mix(Rgba(1, 0.95f, 0.7f, 1), col, p.life / 0.25f)
                                       : Mix(col, Rgba(0.7f, 0.1f, 0.05f, 1), (p.life - 0.25f) / 0.75f);
            if (glare > 0) hot = Mix(hot, Rgba(1, 1, 1, 1), glare * 0.85f);
            const float body = additive ? 0.8f : 0.55f;
            c.SoftDot(pos, r * 1.7f, Alpha(hot, col.a * p.alpha * body));
            break;
        }
        case ParticleStyle::Explosion: break;
        case ParticleStyle::Fireworks: {
            Color spark = Mix(col, palette[i % 4], 0.55f);
            // The same spark 0.07 of a lifetime earlier; the line between the two is its trail.
            ParticleSample prev = SampleParticle(style, i, time - 0.07 * lifetime, lifetime, reach);
            // If the earlier sample has the larger life, the spark started over in between, and a
            // line would run from the end of the old burst to the start of the new one.
            if (prev.life < p.life) c.Line(at(prev.offset), pos, std::max(1.0f, r * 0.6f), Alpha(spark, 0.5f * p.alpha));
            c.SoftDot(pos, r * 2.5f, Alpha(spark, p.alpha));
            c.Circle(pos, std::max(0.8f, r * 0.5f), Rgba(1, 1, 1, p.alpha));
            break;
        }
        case ParticleStyle::Stream:
        // Drops keep at least half the strength of their sample, so a clear liquid still shows.
        case ParticleStyle::Splash: c.Circle(pos, r, Alpha(col, std::max(0.5f, col.a) * p.alpha)); break;
        case ParticleStyle::Sparkle:
            c.SoftDot(pos, r * 2.2f, Alpha(col, col.a * p.alpha * 0.8f));
            c.Circle(pos, std::max(0.8f, r * 0.4f), Rgba(1, 1, 1, 0.8f * p.alpha));
            break;
        case ParticleStyle::Powder: break;
        }
    }
    c.SetBlend(engine::Blend::Normal);
}

// Draws a burst purely from the time since it was played: a flash until 0.12, a fireball until
// 0.3, a ring until 0.45, sparks until 0.7 and smoke until 1.6. The smoke goes first in normal
// blending and the bright parts are then added over it.
void EffectDrawable::DrawExplosion(Canvas& c, const View& v, const engine::ParticleEffect& fx, Vec3 origin, float vs) {
    const auto t = static_cast<float>(fx.SincePlay());
    constexpr float kFlash = 0.12f, kRing = 0.45f, kDebris = 0.7f, kSmoke = 1.6f;
    if (t < 0 || t > kSmoke) return;
    Projected o = WorldToScreen(v, origin);
    if (!o.inFront) return;
    const float ppu = engine::PixelsPerUnit(v, o.depth) * vs;
    const Vec2 centre{o.x, o.y};
    const Color tint = fx.startColor;
    // A puff of grey smoke is what is left.
    if (t > 0.08f) {
        const float age = (t - 0.08f) / (kSmoke - 0.08f);
        for (int i = 0; i < 12; ++i) {
            auto u = static_cast<uint32_t>(i);
            // Direction and distance come from the index, so a puff keeps its course from frame to
            // frame.
            float a = Hash01(u * 5u + 3u) * 2 * kPi;
            float d = (0.15f + 0.45f * Hash01(u * 11u + 1u)) * (0.4f + 0.6f * age);
            // Screen y grows downwards, so taking away 0.35 * age lifts the smoke while it
            // spreads; the factor 0.6 flattens the cloud.
            Vec2 p{centre.x + std::cos(a) * d * ppu, centre.y + (std::sin(a) * d * 0.6f - 0.35f * age) * ppu};
            // Full strength is reached at t = 0.125, then the smoke thins as it ages, so it does
            // not appear all at once over the flash.
            c.SoftDot(p, (0.12f + 0.25f * age) * ppu, Rgba(0.45f, 0.44f, 0.43f, 0.3f * (1 - age) * Clamp01(t * 8)));
        }
    }
    c.SetBlend(engine::Blend::Additive);
    const bool calm = engine::Accessibility::ReducedMotion();
    // The flash: white at once, gone in about a tenth of a second; the room
    // lights up with it. Less motion keeps the room as it is.
    if (t < kFlash && !calm) {
        const float f = 1 - t / kFlash;
        // The square lets the room darken faster than the flash itself: halfway through, f is 0.5
        // and the room is at 0.0875, a quarter of its peak.
        c.Fill({{0, 0}, {c.Width(), 0}, {c.Width(), c.Height()}, {0, c.Height()}}, Rgba(1, 0.95f, 0.85f, 0.35f * f * f));
        c.SoftDot(centre, (0.6f + 0.9f * (1 - f)) * ppu, Rgba(1, 1, 0.92f, f));
        c.SoftDot(centre, 0.3f * ppu, Rgba(1, 1, 1, f));
    }
    // The fireball, hot and short.
    if (t < 0.3f) {
        const float f = 1 - t / 0.3f;
        c.SoftDot(centre, (0.35f + 0.5f * (1 - f)) * ppu, Alpha(Mix(Rgba(1, 0.9f, 0.6f, 1), tint, 1 - f), 0.8f * f));
    }
    // The shock ring runs out fast and thins.
    if (t < kRing) {
        const float f = t / kRing;
        // Fast at first, then slowing: at half the ring's time, out is already 0.75 and the radius
        // 1.25 of its final 1.6.
        const float out = 1 - (1 - f) * (1 - f);
        const float radius = (0.2f + 1.4f * out) * ppu;
        const float width = std::max(2.0f, (0.12f * (1 - f) + 0.015f) * ppu);
        const Color edge = Rgba(1, 0.95f, 0.85f, 0.85f * (1 - f)), clear = Alpha(edge, 0);
        // Two soft bands meeting at the crest, a little flattened by the view.
        const int seg = 64;
        auto point = [&](int i, float r) {
            // The remainder makes point 64 exactly point 0, so the ring closes without a gap.
            float a = 2 * kPi * static_cast<float>(i % seg) / static_cast<float>(seg);
            return Vec2{centre.x + std::cos(a) * r, centre.y + std::sin(a) * r * 0.7f};
        };
        for (int i = 0; i < seg; ++i) {
            c.FillQuad(point(i, radius - width), point(i + 1, radius - width), point(i + 1, radius), point(i, radius),
                       clear, clear, edge, edge);
            c.FillQuad(point(i, radius), point(i + 1, radius), point(i + 1, radius + width * 0.5f),
                       point(i, radius + width * 0.5f), edge, edge, clear, clear);
        }
    }
    // Sparks thrown out, all born at the bang.
    if (t < kDebris) {
        const float life = t / kDebris;
        // Less motion: fewer sparks, thrown half as far.
        const float out = (1 - (1 - life) * (1 - life) * (1 - life)) * (calm ? 0.5f : 1.0f);
        // The calmer burst takes the first 14 of the same 40 sparks, as their hashes depend on the
        // index alone.
        for (int i = 0, sparks = calm ? 14 : 40; i < sparks; ++i) {
            auto u = static_cast<uint32_t>(i);
            float a = Hash01(u * 3u + 11u) * 2 * kPi;
            float d = (0.4f + 0.9f * Hash01(u * 5u + 23u)) * out;
            // The growing 0.4 * life * life pulls sparks down the screen as they slow, like
            // falling embers.
            Vec2 p{centre.x + std::cos(a) * d * ppu, centre.y + (std::sin(a) * d * 0.7f + 0.4f * life * life) * ppu};
            const Color spark = Alpha(Mix(Rgba(1, 1, 0.8f, 1), tint, life), std::pow(1 - life, 1.2f));
            c.SoftDot(p, std::max(3.0f, 0.07f * (1 - life) * ppu), spark);
            c.Circle(p, std::max(1.0f, 0.012f * ppu), Alpha(Rgba(1, 1, 0.9f, 1), spark.a));
        }
    }
    c.SetBlend(engine::Blend::Normal);
}

// Paints the pool's even body first, then soft clouds over it, some churning inside and some
// running over the rim. Heights start from the liquid's surface, so the gas lies on it.
void EffectDrawable::DrawHeavyGas(Canvas& c, const View& v, const engine::ParticleEffect& fx, const VesselFrame& vessel,
                                  double time) {
    // Heavier than air: the gas lies in the glass from the liquid (or the
    // floor) up, brims over the rim and runs down the outside to the bench.
    const VesselShape& s = vessel.shape;
    const float ppu = vessel.PixelsPerUnit(v);
    const float amount = Fullness(fx);
    const float lifetime = fx.lifetime > 0 ? fx.lifetime : 1.0f;
    const float floorY = vessel.LiquidTop();
    // The pool fills 0.35 of the free height at the least, 0.7 of it at an amount of 0.5, and the
    // whole from about 0.93 up.
    const float fillTop = floorY + (s.height - floorY) * std::min(1.0f, 0.35f + 0.7f * amount);
    // The pool's body, even from the floor up, fading towards its top.
    {
        const Color body = ParticleColor(fx, 0.5f);
        // The body stops below the lip even when the gas brims over; the clouds show the overflow.
        const float top = std::min(fillTop, s.height - s.lip);
        const int rows = 6;
        for (int k = 0; k < rows; ++k) {
            float y0 = floorY + (top - floorY) * static_cast<float>(k) / rows;
            float y1 = floorY + (top - floorY) * static_cast<float>(k + 1) / rows;
            float h0 = std::max(0.0f, InnerHalfWidth(s, std::max(y0, s.wall + 1e-3f)));
            float h1 = std::max(0.0f, InnerHalfWidth(s, y1));
            // Denser than the air it lies in: it reads more solid than a rising cloud.
            float a0 = std::min(1.0f, 1.6f * body.a) * amount * (1 - 0.6f * static_cast<float>(k) / rows);
            // Equal to the next row's a0, so the six rows join without visible steps. The alpha
            // falls to 0.4 of its floor value at the top.
            float a1 = std::min(1.0f, 1.6f * body.a) * amount * (1 - 0.6f * static_cast<float>(k + 1) / rows);
            c.FillQuad(vessel.Project(v, {-h1, y1}), vessel.Project(v, {h1, y1}), vessel.Project(v, {h0, y0}),
                       vessel.Project(v, {-h0, y0}), Alpha(body, a1), Alpha(body, a1), Alpha(body, a0), Alpha(body, a0));
        }
    }
    const int n = ParticlesToDraw(ParticleStyle::Gas, fx.LiveParticles());
    for (int i = 0; i < n; ++i) {
        auto u = static_cast<uint32_t>(i);
        // Each cloud lives 1.6 times the effect's lifetime, which makes heavy gas slower than the
        // usual kind.
        const float life = static_cast<float>(std::fmod(time / (lifetime * 1.6f) + Hash01(u * 7919u + 1u), 1.0));
        const Color col = ParticleColor(fx, life);
        Vec2 local;
        float size;
        // Two clouds in three stay in the pool. Every third one spills over, but not before the
        // glass is half full of gas; until then it joins the pool.
        if (i % 3 != 0 || amount < 0.5f) {
            // The pool inside, slowly churning.
            float y = floorY + (fillTop - floorY) * Hash01(u * 13u + 5u);
            float half = std::max(0.02f, InnerHalfWidth(s, std::min(y, s.height - s.lip)) - 0.05f);
            float x = (Hash01(u * 3u + 2u) * 2 - 1) * half + std::sin(static_cast<float>(time) * 0.8f + static_cast<float>(i)) * 0.03f;
            local = {x, y};
            size = 0.09f + 0.06f * Hash01(u + 9u);
        } else {
            // The overflow: over the lip, then down the wall, spreading at the foot.
            const float side = (i / 3) % 2 ? 1.0f : -1.0f;
            const float rim = s.radius + s.lip;
            const float drop = s.height + kBenchBelow;
            float x = rim + 0.04f + 0.18f * life * life + 0.06f * Hash01(u + 3u);
            // Falls from just over the rim and reaches the bench at a life of 0.8, as 0.8 * 1.25
            // is 1.
            float y = s.height + 0.03f - drop * std::min(1.0f, life * 1.25f);
            // Once down, the cloud moves outwards for the rest of its life, at a pace set by its
            // hash.
            if (life > 0.8f) x += (life - 0.8f) * 2.5f * (0.3f + Hash01(u + 17u));
            // Held 0.03 above the bench, so the gas lies on it and does not sink through.
            local = {side * x, std::max(-kBenchBelow + 0.03f, y)};
            size = 0.07f + 0.1f * life;
        }
        // The sine makes a cloud invisible at both ends of its life, which hides the jump when it
        // starts over at the rim.
        const float alpha = std::min(1.0f, col.a * 0.75f * std::sin(kPi * life) * (0.4f + 0.6f * amount));
        c.SoftDot(vessel.Project(v, local), size * ppu * 1.4f, Alpha(col, alpha));
    }
}

} // namespace lab::draw

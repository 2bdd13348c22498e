// The vessel: its frame, the glass behind the contents and its front.
#include "engine/Engine.h"
#include "engine/Quality.h"
#include "lab/draw/DrawCommon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lab::draw {

// Only the base position and the x and y scale are applied, not a rotation: a tilted vessel is
// still drawn upright, in the plane of its base.
Vec2 VesselFrame::Project(const View& v, Vec2 local) const {
    Projected p = WorldToScreen(v, base + Vec3{local.x * scale.x, local.y * scale.y, 0});
    return {p.x, p.y};
}

// Measured at the depth of the base and with the x scale, so strokes, bubbles and steam sized by
// it follow the vessel's width, not its height.
float VesselFrame::PixelsPerUnit(const View& v) const {
    return engine::PixelsPerUnit(v, WorldToScreen(v, base).depth) * scale.x;
}

// Without liquid this is the top of the glass bottom, so a stream poured into an empty vessel ends
// there.
float VesselFrame::LiquidTop() const {
    if (liquid && liquid->fill > 0) return SurfaceHeight(shape, liquid->fill);
    return shape.wall;
}

// Built anew on each call, so it follows the vessel as it moves. The liquid in it is a plain
// pointer: use the frame within the draw and don't keep it.
VesselFrame VesselDrawable::Frame() const {
    VesselFrame f;
    const engine::SceneObject& obj = Owner();
    f.base = obj.transform.Position();
    Vec3 s = obj.transform.LossyScale();
    // A mirrored scale of -2 becomes 2, and a scale near 0 becomes 1, so the scale never flips or
    // flattens the drawing.
    f.scale = {std::fabs(s.x) > 1e-4f ? std::fabs(s.x) : 1.0f, std::fabs(s.y) > 1e-4f ? std::fabs(s.y) : 1.0f};
    f.shape = shape;
    // A liquid that is disabled, inactive or being destroyed is not put in the frame, so code that
    // tests `liquid` treats the vessel as empty.
    if (auto* l = liquid.Get(); l && l->Enabled() && l->Owner().ActiveInHierarchy() && !l->Owner().IsDestroying())
        f.liquid = l;
    return f;
}

// The search starts at the object itself and climbs its parents, so a vessel it belongs to wins
// over one that is merely closer. The result is null when there is no vessel at all.
VesselDrawable* VesselFor(const engine::SceneObject& obj) {
    for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (auto* v = t->Owner().GetComponent<VesselDrawable>(); v && !t->Owner().IsDestroying()) return v;
    // Not under a vessel (a precipitate sits at its own place): the nearest one.
    VesselDrawable* best = nullptr;
    float bestD = 0;
    Vec3 p = obj.transform.Position();
    for (auto* v : engine::Engine::Current().FindObjectsOfType<VesselDrawable>()) {
        if (v->Owner().IsDestroying()) continue;
        Vec3 b = v->Owner().transform.Position();
        // Height is ignored and the two ground distances are summed: 0.3 across and 0.4 deep count
        // as 0.7. On a tie the vessel found first stays.
        float d = std::fabs(p.x - b.x) + std::fabs(p.z - b.z);
        if (!best || d < bestD) {
            best = v;
            bestD = d;
        }
    }
    return best;
}

// The heap counters are reset before the first return, so they start from zero on each draw, even
// without a view or liquid. The wall comes first, then the liquid, its foam and the sparkles, each
// painted over the last.
void VesselDrawable::Draw(Canvas& c, const DrawContext& context) {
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
        // The left side runs from under the lip down to the glass bottom. The width is asked for
        // slightly above that bottom, while the point itself stays on it.
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(vessel.Project(v, {-InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    // The right side runs back up, so that both sides join into one outline that does not cross
    // itself.
    for (int i = n; i >= 0; --i) {
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(vessel.Project(v, {InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    c.FillGradient(pts, Alpha(kGlass, 0.07f), Alpha(kGlass, 0.16f));

    // Written as a negated test so that a fill that is not a number also counts as empty.
    if (!vessel.liquid || !(vessel.liquid->fill > 0)) return;
    const engine::LiquidRenderer& L = *vessel.liquid;
    const float t = static_cast<float>(context.time);
    const float ppu = vessel.PixelsPerUnit(v);

    LiquidWave wave;
    wave.amplitude = WaveAmplitude(s, L.turbulence * 4, L.waveFrequency);
    // The lower bounds here and on the speed keep a liquid with zero settings rippling: its phase
    // still moves by 0.44 radians a second.
    wave.frequency = std::max(0.5f, L.waveFrequency);
    wave.phase = t * std::max(0.2f, L.speed) * 2.2f;
    auto cols = LiquidColumns(s, L.fill, wave, 40);
    // The quads need two neighbouring points, and `cols.size() - 2` in the foam loop would wrap
    // round with fewer.
    if (cols.size() < 2) return;
    const float level = SurfaceHeight(s, L.fill);

    // The model's alpha is a shader's; on a flat picture the liquid needs more
    // body, but a clear solution (alpha about a quarter) must still read as
    // clear against the wall behind it, not as milk.
    const Color main = L.mainColor;
    // An alpha of 0.25 gives a body of about 0.41, while an alpha of 1 is held at 0.92, so the
    // wall behind still shows a little.
    const float body = std::clamp(0.2f + 0.85f * main.a, 0.25f, 0.92f);
    const Color top = Alpha(Lighter(main, 0.1f), body * 0.92f), bottom = Alpha(Darker(main, 0.28f), body);
    // The gradient is tied to the level at rest, not to the wave: a crest above it just keeps the
    // top colour. The 1e-3 avoids a division by zero when the liquid barely covers the bottom.
    auto at = [&](float y) {
        return Color::Lerp(bottom, top, Clamp01((y - s.wall) / std::max(1e-3f, level - s.wall)));
    };
    const float band = 0.035f;
    const Color bandColor = Alpha(Lighter(main, 0.45f), std::min(1.0f, body + 0.05f));
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const auto &a = cols[i], &b = cols[i + 1];
        c.FillQuad(vessel.Project(v, {a.x, a.top}), vessel.Project(v, {b.x, b.top}), vessel.Project(v, {b.x, b.bottom}),
                   vessel.Project(v, {a.x, a.bottom}), at(a.top), at(b.top), at(b.bottom), at(a.bottom));
        // The lit band just under the surface.
        float ab = std::max(a.bottom, a.top - band), bb = std::max(b.bottom, b.top - band);
        // The band stops at the glass floor where the liquid is shallower than 0.035, and its
        // lower edge fades to nothing so that no seam shows.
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
        int count = static_cast<int>((10 + 70 * churn) * engine::Quality::ParticleShare());
        for (int i = 0; i < count; ++i) {
            // The place comes from a hash of the index, so each bubble keeps it from frame to
            // frame with nothing stored. Time changes only its size and the surface it rides on.
            float u = Hash01(static_cast<uint32_t>(i) * 17u + 3u);
            // With 41 points, u = 0.5 lands on point 20 with f = 0. The upper limit keeps `k + 1`
            // inside the list when u is close to 1.
            size_t k = std::min(cols.size() - 2, static_cast<size_t>(u * static_cast<float>(cols.size() - 1)));
            float f = u * static_cast<float>(cols.size() - 1) - static_cast<float>(k);
            float x = cols[k].x + (cols[k + 1].x - cols[k].x) * f;
            float y = cols[k].top + (cols[k + 1].top - cols[k].top) * f;
            float pulse = 0.6f + 0.4f * std::sin(t * 5 + u * 40);
            y -= 0.012f * Hash01(static_cast<uint32_t>(i) + 99u);
            c.Circle(vessel.Project(v, {x, y}), (0.008f + 0.012f * Hash01(static_cast<uint32_t>(i) + 7u)) * ppu * pulse,
                     Alpha(foam, std::clamp(foam.a * 2 + 0.3f, 0.0f, 0.85f)));
        }
    }

    // Sparkles twinkle inside the liquid.
    if (L.sparkleIntensity > 0) {
        int count = std::min(80, static_cast<int>(10 * L.sparkleIntensity * engine::Quality::ParticleShare()));
        // The loop below has no return, so the normal blend is restored after it for whatever is
        // drawn next.
        c.SetBlend(engine::Blend::Additive);
        for (int i = 0; i < count; ++i) {
            auto u = static_cast<uint32_t>(i);
            float y = s.wall + (level - s.wall) * Hash01(u * 31u + 1u);
            float x = (Hash01(u * 37u + 2u) * 2 - 1) * std::max(0.0f, InnerHalfWidth(s, y) - 0.02f);
            // The fourth power makes the flashes short: a sine of 0.5 gives only about 0.06, and
            // the negative half of the wave stays dark.
            float tw =
                std::pow(std::max(0.0f, std::sin(t * std::max(0.5f, L.speed) * 3 + Hash01(u + 5u) * 6.28f)), 4.0f);
            if (tw < 0.02f) continue;
            Vec2 p = vessel.Project(v, {x, y});
            // Sizes are in pixels for a canvas 720 high, so a canvas of 1440 doubles them.
            float r = (1.5f + 2.5f * Hash01(u + 11u)) * (0.5f + tw) * (c.Height() / 720.0f);
            c.SoftDot(p, r * 2.5f, Rgba(1, 1, 0.95f, 0.5f * tw));
            if (tw > 0.6f) {
                c.Line({p.x - r * 3, p.y}, {p.x + r * 3, p.y}, 1, Rgba(1, 1, 1, 0.7f * tw));
                c.Line({p.x, p.y - r * 3}, {p.x, p.y + r * 3}, 1, Rgba(1, 1, 1, 0.7f * tw));
            }
        }
        c.SetBlend(engine::Blend::Normal);
    }
}

// The frame comes from the vessel's own Frame(), so this front lines up with the wall and liquid
// drawn there.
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
    // A dark line one pixel wider on each side goes under the glass line, so the edge shows on a
    // light background too.
    c.Polyline(outline, stroke + 2, Rgba(0.05f, 0.1f, 0.18f, 0.25f));
    c.Polyline(outline, stroke, Alpha(kGlass, 0.72f));

    // The rim seen from just above: a flat ellipse.
    Vec2 l = vf.Project(v, {-s.radius - s.lip, s.height}), r = vf.Project(v, {s.radius + s.lip, s.height});
    Vec2 centre{(l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f};
    float rx = (r.x - l.x) * 0.5f, ry = std::max(3.0f, 0.04f * ppu);
    std::vector<Vec2> rim;
    for (int i = 0; i < 40; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 40.0f;
        rim.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
    c.Polyline(rim, std::max(1.5f, stroke * 0.7f), Alpha(kGlass, 0.55f), true);

    // Highlights: a long one on the left, a short one on the right.
    auto streak = [&](float x, float y0, float y1, float w, float a) {
        Vec2 p0 = vf.Project(v, {x, y0}), p1 = vf.Project(v, {x, y1});
        Vec2 q0 = vf.Project(v, {x + w, y0}), q1 = vf.Project(v, {x + w, y1});
        // The streak brightens from clear at y0 to full at y1. The second quad covers the top
        // quarter again, which makes that end the brightest.
        c.FillQuad(p0, q0, q1, p1, Rgba(1, 1, 1, 0), Rgba(1, 1, 1, 0), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a));
        c.FillQuad(p1, q1, vf.Project(v, {x + w, y1 - (y1 - y0) * 0.25f}), vf.Project(v, {x, y1 - (y1 - y0) * 0.25f}),
                   Rgba(1, 1, 1, a), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a * 0.8f), Rgba(1, 1, 1, a * 0.8f));
    };
    streak(-s.radius + 0.06f, s.height * 0.12f, s.height * 0.82f, 0.05f, 0.28f);
    streak(s.radius - 0.1f, s.height * 0.55f, s.height * 0.8f, 0.025f, 0.2f);

    // Graduation marks.
    for (int i = 1; i <= 4; ++i) {
        // The marks sit at 0.31, 0.47, 0.63 and 0.79 of the height, and every second one is
        // longer.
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
        // Each puff has its own offset in a cycle of about 3.6 s, so they rise spread out and not
        // in a single cloud.
        float life = static_cast<float>(std::fmod(context.time * 0.28 + Hash01(u * 7u + 1u), 1.0));
        float x = (Hash01(u * 3u + 2u) - 0.5f) * 0.6f +
                  std::sin(static_cast<float>(context.time) * 0.9f + static_cast<float>(i)) * 0.08f * life;
        // A puff starts at the surface and ends 0.9 above the rim, whatever the fill.
        float y = level + life * (s.height - level + 0.9f);
        float radius = (0.06f + 0.2f * life) * ppu;
        // The sine is zero at both ends of a life, so a puff is invisible when it jumps back to
        // the surface.
        c.SoftDot(vf.Project(v, {x, y}), radius, Rgba(0.86f, 0.87f, 0.9f, 0.32f * std::sin(kPi * life)));
    }
}

} // namespace lab::draw

// The burner under the vessel.
#include "lab/draw/DrawCommon.h"

#include <cmath>
#include <vector>

namespace lab::draw {

// Draws a tripod and a burner below the vessel, with a flame on the tube while the linked effect
// is enabled and emitting. Everything is placed in the vessel's own units through P, with y = 0 at
// its base and the bench at minus kBenchBelow, so the stand follows the vessel on screen. Parts
// are painted over one another, shadow first and flame last, so moving a step changes what covers
// what.
void BurnerDrawable::Draw(Canvas& c, const DrawContext& context) {
    if (!context.view) return;
    const View& v = *context.view;
    const VesselFrame vessel = FrameFor(Owner());
    auto P = [&](float x, float y) { return vessel.Project(v, {x, y}); };
    const float ppu = vessel.PixelsPerUnit(v);
    const float bench = -kBenchBelow;
    const float t = static_cast<float>(context.time);
    // The effect may be absent; the stand is then drawn all the same, only unlit.
    auto* fx = flame.Get();
    const bool lit = fx && fx->Enabled() && fx->IsEmitting();

    c.Ellipse(P(0, bench), 0.7f * ppu, 0.05f * ppu, Rgba(0, 0, 0, 0.28f));
    // Tripod: a ring under the glass, three legs to the bench.
    const Color metal = Rgba(0.3f, 0.33f, 0.38f, 1);
    c.Line(P(-0.5f, -0.03f), P(-0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    c.Line(P(0.5f, -0.03f), P(0.66f, bench), 0.025f * ppu, Darker(metal, 0.2f));
    c.Line(P(0.05f, -0.03f), P(0.12f, bench + 0.03f), 0.02f * ppu, Darker(metal, 0.45f));

    // The burner: base, tube, brass collar.
    Vec2 b0 = P(-0.17f, bench + 0.06f), b1 = P(0.17f, bench);
    c.Fill(engine::RoundedRect({b0.x, b0.y, b1.x - b0.x, b1.y - b0.y}, 0.02f * ppu), Rgba(0.24f, 0.26f, 0.3f, 1));
    Vec2 t0 = P(-0.045f, -0.17f), t1 = P(0.045f, bench + 0.06f);
    c.FillGradient({{t0.x, t0.y}, {t1.x, t0.y}, {t1.x, t1.y}, {t0.x, t1.y}}, Rgba(0.68f, 0.71f, 0.76f, 1),
                   Rgba(0.42f, 0.45f, 0.5f, 1));
    c.Line({t0.x + 0.012f * ppu, t0.y}, {t0.x + 0.012f * ppu, t1.y}, 0.012f * ppu, Rgba(1, 1, 1, 0.35f));
    // The collar is 0.11 wide round a tube of 0.09, so it stands out 0.01 on each side.
    Vec2 c0 = P(-0.055f, bench + 0.16f), c1 = P(0.055f, bench + 0.12f);
    c.Fill(engine::RoundedRect({c0.x, c0.y, c1.x - c0.x, c1.y - c0.y}, 0.01f * ppu), Rgba(0.85f, 0.66f, 0.3f, 1));
    c.Circle(P(0.1f, bench + 0.09f), 0.025f * ppu, Rgba(0.85f, 0.2f, 0.2f, 1));
    c.Line(P(0.045f, bench + 0.09f), P(0.08f, bench + 0.09f), 0.015f * ppu, Rgba(0.85f, 0.66f, 0.3f, 1));

    if (!lit) return;
    // A Bunsen flame: blue outer cone, bright inner cone, flickering.
    float h = 0.13f * (1 + 0.1f * std::sin(t * 23) + 0.06f * std::sin(t * 37 + 1));
    float sway = 0.01f * std::sin(t * 13);
    auto cone = [&](float width, float height, Color colour) {
        std::vector<Vec2> pts;
        const float y0 = -0.17f;
        pts.push_back(P(-width * 0.5f, y0));
        pts.push_back(P(-width * 0.62f, y0 + height * 0.3f));
        pts.push_back(P(-width * 0.42f, y0 + height * 0.68f));
        // Only the tip sways; the foot stays on the tube's mouth at -0.17. With h at most 0.13 *
        // 1.16 = 0.151, the tip reaches about -0.019, just below the glass.
        pts.push_back(P(sway, y0 + height));
        pts.push_back(P(width * 0.42f, y0 + height * 0.68f));
        pts.push_back(P(width * 0.62f, y0 + height * 0.3f));
        pts.push_back(P(width * 0.5f, y0));
        c.FillGradient(pts, Alpha(colour, colour.a * 0.4f), colour);
    };
    c.SetBlend(engine::Blend::Additive);
    c.SoftDot(P(0, -0.05f), 0.32f * ppu, Rgba(1, 0.55f, 0.2f, 0.22f));
    cone(0.09f, h, Rgba(0.3f, 0.5f, 1, 0.75f));
    cone(0.05f, h * 0.55f, Rgba(0.75f, 0.9f, 1, 0.85f));
    // The blend mode stays set on the canvas, so it is put back for whatever draws next.
    c.SetBlend(engine::Blend::Normal);
}

} // namespace lab::draw

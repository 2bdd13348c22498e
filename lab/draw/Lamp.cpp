// The lamp over the vessel.
#include "lab/draw/DrawCommon.h"

#include <vector>

namespace lab::draw {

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
        c.FillGradient({P(-0.04f, 1.4f), P(0.44f, 1.4f), P(0.62f, 0.05f), P(-0.42f, 0.05f)},
                       Rgba(1, 0.93f, 0.6f, 0.38f), Rgba(1, 0.93f, 0.6f, 0.04f));
        c.SoftDot(P(0.2f, 1.38f), 0.3f * ppu, Rgba(1, 0.95f, 0.7f, 0.55f));
        c.SetBlend(engine::Blend::Normal);
    }
    c.FillGradient(shade, Rgba(0.2f, 0.45f, 0.35f, 1), Rgba(0.12f, 0.3f, 0.22f, 1));
    c.Circle(top, 0.035f * ppu, Darker(metal, 0.2f));
    c.Ellipse(P(0.2f, 1.4f), 0.22f * ppu, 0.04f * ppu, lit ? Rgba(1, 0.97f, 0.8f, 1) : Rgba(0.55f, 0.55f, 0.5f, 1));
}

} // namespace lab::draw

// The stream of a liquid being poured.
#include "lab/draw/DrawCommon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lab::draw {

// The neck is drawn first, then the column, then the splash. The only thing kept between frames is
// `started_`, the time the pour began, where a negative value means that no pour is running.
void StreamDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* stream = LiveEffect(*this);
    // A stream that has stopped emitting is still drawn while any of its particles live.
    if (!stream || (!stream->IsEmitting() && stream->LiveParticles() <= 0)) {
        started_ = -1; // the next pour falls anew
        return;
    }
    // This is set before the view is tested, so a pour that begins in a frame without a view still
    // counts its age from that frame.
    if (started_ < 0) started_ = context.time;
    if (!context.view) return;
    const View& v = *context.view;
    const double time = context.time;
    Color colour = stream->startColor;
    // The colour is on the stream's parts; the main one leads.
    if (auto* main = mainStream.Get()) colour = main->startColor;
    // Even a faint liquid must show as a thin column: alpha 0 gives 0.55, and alpha 1 gives 0.95,
    // which is cut to 0.92.
    colour.a = std::clamp(0.55f + colour.a * 0.4f, 0.5f, 0.92f);

    VesselDrawable* owner = VesselFor(Owner());
    Vec3 from = stream->GetTransform().Position();
    float landY = from.y - 1.5f;
    if (owner) {
        VesselFrame f = owner->Frame();
        // LiquidTop is in vessel units, so it is scaled and added to the base to get a world
        // height. Without a vessel the stream ends 1.5 below its source.
        landY = f.base.y + f.LiquidTop() * f.scale.y;
    }
    // At an age of 0.15 s the front is halfway down, and from 0.3 s on the column spans the whole
    // drop.
    const auto age = static_cast<float>(time - started_);
    // The column's front falls first, then it runs steadily.
    float reach = (from.y - landY) * Clamp01(age / 0.3f);
    Projected top = WorldToScreen(v, from);
    const float ppu = engine::PixelsPerUnit(v, top.depth);
    const float t = static_cast<float>(time);

    // A tilted flask mouth pours it.
    Vec2 m = {top.x, top.y};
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
        // Multiplying by f pins the column to its source and lets it sway more the further it
        // falls.
        float wobble = 0.006f * std::sin(t * 18 + f * 9) * f;
        // The half width narrows from 0.028 at the top to 0.018 at the bottom, and the sine varies
        // it between 0.7 and 1 times that.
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
    if (age < 0.3f) return;
    // Splash where it lands.
    Projected land = WorldToScreen(v, {from.x, landY, from.z});
    for (int i = 0; i < 14; ++i) {
        ParticleSample p = SampleParticle(ParticleStyle::Splash, i, time, 0.45f, 1);
        Projected q = WorldToScreen(v, {from.x + p.offset.x, landY + p.offset.y, from.z});
        c.Circle({q.x, q.y}, std::max(1.2f, p.size * ppu), Alpha(Lighter(colour, 0.3f), colour.a * p.alpha));
    }
    // The ring grows twice a second and has faded out by the time it jumps back to its small size.
    float ripple = static_cast<float>(std::fmod(time * 2.0, 1.0));
    std::vector<Vec2> ring;
    for (int i = 0; i < 24; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / 24.0f;
        ring.push_back({land.x + std::cos(a) * (0.03f + 0.12f * ripple) * ppu,
                        land.y + std::sin(a) * (0.01f + 0.02f * ripple) * ppu});
    }
    c.Polyline(ring, 1.5f, Rgba(1, 1, 1, 0.5f * (1 - ripple)), true);
}

} // namespace lab::draw

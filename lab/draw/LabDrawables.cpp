#include "lab/draw/LabDrawables.h"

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

const Color kGlass = Rgba(0.78f, 0.9f, 1.0f, 1);

// The lab's particle colour at a moment of a particle's life.
Color ParticleColor(const engine::ParticleEffect& fx, float life) {
    Color c = fx.startColor;
    if (!fx.colorOverLifetime.colorKeys.empty() || !fx.colorOverLifetime.alphaKeys.empty()) {
        Color g = fx.colorOverLifetime.Evaluate(life);
        if (!fx.colorOverLifetime.colorKeys.empty()) c = {g.r, g.g, g.b, c.a};
        if (!fx.colorOverLifetime.alphaKeys.empty()) c.a *= g.a;
    }
    // A faint material (a colourless gas) keeps its particles faint.
    if (auto* r = fx.GetComponent<engine::Renderer>()) c.a *= std::min(1.0f, r->material.color.a);
    return c;
}

float Fullness(const engine::ParticleEffect& fx) {
    float steady = fx.emissionRate * fx.lifetime;
    return steady > 0 ? Clamp01(static_cast<float>(fx.LiveParticles()) / steady) : (fx.IsEmitting() ? 1.0f : 0.0f);
}

// The effect on the drawable's own object, when it is there to draw.
engine::ParticleEffect* LiveEffect(const engine::Component& drawable) {
    auto* fx = drawable.Owner().GetComponent<engine::ParticleEffect>();
    return fx && fx->Enabled() ? fx : nullptr;
}

VesselFrame FrameFor(const engine::SceneObject& obj) {
    VesselDrawable* vessel = VesselFor(obj);
    return vessel ? vessel->Frame() : VesselFrame{};
}

} // namespace

// ------------------------------------------------------------------ vessel

Vec2 VesselFrame::Project(const View& v, Vec2 local) const {
    Projected p = WorldToScreen(v, base + Vec3{local.x * scale.x, local.y * scale.y, 0});
    return {p.x, p.y};
}

float VesselFrame::PixelsPerUnit(const View& v) const {
    return engine::PixelsPerUnit(v, WorldToScreen(v, base).depth) * scale.x;
}

float VesselFrame::LiquidTop() const {
    if (liquid && liquid->fill > 0) return SurfaceHeight(shape, liquid->fill);
    return shape.wall;
}

VesselFrame VesselDrawable::Frame() const {
    VesselFrame f;
    const engine::SceneObject& obj = Owner();
    f.base = obj.transform.Position();
    Vec3 s = obj.transform.LossyScale();
    f.scale = {std::fabs(s.x) > 1e-4f ? std::fabs(s.x) : 1.0f, std::fabs(s.y) > 1e-4f ? std::fabs(s.y) : 1.0f};
    f.shape = shape;
    if (auto* l = liquid.Get(); l && l->Enabled() && l->Owner().ActiveInHierarchy() && !l->Owner().IsDestroying())
        f.liquid = l;
    return f;
}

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
        float d = std::fabs(p.x - b.x) + std::fabs(p.z - b.z);
        if (!best || d < bestD) {
            best = v;
            bestD = d;
        }
    }
    return best;
}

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
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(vessel.Project(v, {-InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    for (int i = n; i >= 0; --i) {
        float y = s.height - s.lip - (s.height - s.lip - s.wall) * static_cast<float>(i) / n;
        pts.push_back(vessel.Project(v, {InnerHalfWidth(s, std::max(y, s.wall + 1e-3f)), y}));
    }
    c.FillGradient(pts, Alpha(kGlass, 0.07f), Alpha(kGlass, 0.16f));

    if (!vessel.liquid || !(vessel.liquid->fill > 0)) return;
    const engine::LiquidRenderer& L = *vessel.liquid;
    const float t = static_cast<float>(context.time);
    const float ppu = vessel.PixelsPerUnit(v);

    LiquidWave wave;
    wave.amplitude = WaveAmplitude(s, L.turbulence * 4, L.waveFrequency);
    wave.frequency = std::max(0.5f, L.waveFrequency);
    wave.phase = t * std::max(0.2f, L.speed) * 2.2f;
    auto cols = LiquidColumns(s, L.fill, wave, 40);
    if (cols.size() < 2) return;
    const float level = SurfaceHeight(s, L.fill);

    // The model's alpha is a shader's; on a flat picture the liquid needs more
    // body, but a clear solution (alpha about a quarter) must still read as
    // clear against the wall behind it, not as milk.
    const Color main = L.mainColor;
    const float body = std::clamp(0.2f + 0.85f * main.a, 0.25f, 0.92f);
    const Color top = Alpha(Lighter(main, 0.1f), body * 0.92f), bottom = Alpha(Darker(main, 0.28f), body);
    auto at = [&](float y) { return Color::Lerp(bottom, top, Clamp01((y - s.wall) / std::max(1e-3f, level - s.wall))); };
    const float band = 0.035f;
    const Color bandColor = Alpha(Lighter(main, 0.45f), std::min(1.0f, body + 0.05f));
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
        const auto &a = cols[i], &b = cols[i + 1];
        c.FillQuad(vessel.Project(v, {a.x, a.top}), vessel.Project(v, {b.x, b.top}), vessel.Project(v, {b.x, b.bottom}),
                   vessel.Project(v, {a.x, a.bottom}), at(a.top), at(b.top), at(b.bottom), at(a.bottom));
        // The lit band just under the surface.
        float ab = std::max(a.bottom, a.top - band), bb = std::max(b.bottom, b.top - band);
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
            float u = Hash01(static_cast<uint32_t>(i) * 17u + 3u);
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
        c.SetBlend(engine::Blend::Additive);
        for (int i = 0; i < count; ++i) {
            auto u = static_cast<uint32_t>(i);
            float y = s.wall + (level - s.wall) * Hash01(u * 31u + 1u);
            float x = (Hash01(u * 37u + 2u) * 2 - 1) * std::max(0.0f, InnerHalfWidth(s, y) - 0.02f);
            float tw = std::pow(std::max(0.0f, std::sin(t * std::max(0.5f, L.speed) * 3 + Hash01(u + 5u) * 6.28f)), 4.0f);
            if (tw < 0.02f) continue;
            Vec2 p = vessel.Project(v, {x, y});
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
        c.FillQuad(p0, q0, q1, p1, Rgba(1, 1, 1, 0), Rgba(1, 1, 1, 0), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a));
        c.FillQuad(p1, q1, vf.Project(v, {x + w, y1 - (y1 - y0) * 0.25f}), vf.Project(v, {x, y1 - (y1 - y0) * 0.25f}),
                   Rgba(1, 1, 1, a), Rgba(1, 1, 1, a), Rgba(1, 1, 1, a * 0.8f), Rgba(1, 1, 1, a * 0.8f));
    };
    streak(-s.radius + 0.06f, s.height * 0.12f, s.height * 0.82f, 0.05f, 0.28f);
    streak(s.radius - 0.1f, s.height * 0.55f, s.height * 0.8f, 0.025f, 0.2f);

    // Graduation marks.
    for (int i = 1; i <= 4; ++i) {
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
        float life = static_cast<float>(std::fmod(context.time * 0.28 + Hash01(u * 7u + 1u), 1.0));
        float x = (Hash01(u * 3u + 2u) - 0.5f) * 0.6f +
                  std::sin(static_cast<float>(context.time) * 0.9f + static_cast<float>(i)) * 0.08f * life;
        float y = level + life * (s.height - level + 0.9f);
        float radius = (0.06f + 0.2f * life) * ppu;
        c.SoftDot(vf.Project(v, {x, y}), radius, Rgba(0.86f, 0.87f, 0.9f, 0.32f * std::sin(kPi * life)));
    }
}

// ------------------------------------------------------------------ burner and room

void BurnerDrawable::Draw(Canvas& c, const DrawContext& context) {
    if (!context.view) return;
    const View& v = *context.view;
    const VesselFrame vessel = FrameFor(Owner());
    auto P = [&](float x, float y) { return vessel.Project(v, {x, y}); };
    const float ppu = vessel.PixelsPerUnit(v);
    const float bench = -kBenchBelow;
    const float t = static_cast<float>(context.time);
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
    c.SetBlend(engine::Blend::Normal);
}

void BackdropDrawable::Draw(Canvas& canvas, const DrawContext& context) {
    const float W = canvas.Width(), H = canvas.Height();
    float benchY = -kBenchBelow;
    if (auto* v = vessel.Get()) {
        VesselFrame f = v->Frame();
        benchY = f.base.y - kBenchBelow * f.scale.y;
    }
    float seam = H * 0.76f;
    if (context.view) {
        Projected back = WorldToScreen(*context.view, {0, benchY, 1.6f});
        if (back.inFront) seam = std::clamp(back.y, H * 0.35f, H * 0.97f);
    }
    // The room does not move: it is painted once for each seam and size.
    const auto version = static_cast<uint64_t>(std::llround(seam * 4));
    canvas.CachedLayer("lab backdrop", version, [W, H, seam](Canvas& c) {
        // The wall: dusk blue, lighter towards the bench, with faint tiles.
        c.FillGradient({{0, 0}, {W, 0}, {W, seam}, {0, seam}}, Rgba(0.13f, 0.18f, 0.28f, 1), Rgba(0.25f, 0.33f, 0.46f, 1));
        const float tile = std::max(24.0f, H / 11.0f);
        int row = 0;
        for (float y = seam - tile; y > -tile; y -= tile, ++row) {
            c.Line({0, y}, {W, y}, 1, Rgba(1, 1, 1, 0.035f));
            float off = (row % 2) ? tile : 0;
            for (float x = off; x < W; x += 2 * tile) c.Line({x, y}, {x, y + tile}, 1, Rgba(1, 1, 1, 0.025f));
        }
        // A lamp's warm pool of light behind the vessel.
        c.SoftDot({W * 0.5f, seam * 0.62f}, std::max(W, H) * 0.42f, Rgba(1, 0.93f, 0.8f, 0.13f));

        // A shelf of bottles on the right.
        const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
        const float u = H / 720.0f;
        const Color bottles[5] = {Rgba(0.45f, 0.8f, 0.6f, 0.55f), Rgba(0.95f, 0.6f, 0.35f, 0.55f),
                                  Rgba(0.55f, 0.6f, 0.95f, 0.55f), Rgba(0.95f, 0.85f, 0.4f, 0.55f),
                                  Rgba(0.85f, 0.5f, 0.75f, 0.55f)};
        for (int i = 0; i < 5; ++i) {
            float cx = shelfX0 + (shelfX1 - shelfX0) * (0.1f + 0.2f * static_cast<float>(i));
            float bh = (46 + 14 * Hash01(static_cast<uint32_t>(i) + 5u)) * u,
                  bw = (26 + 8 * Hash01(static_cast<uint32_t>(i))) * u;
            engine::Rect body{cx - bw / 2, shelfY - bh, bw, bh * 0.72f};
            body.y = shelfY - body.height;
            c.Fill(engine::RoundedRect(body, 6 * u), Alpha(kGlass, 0.16f));
            c.Fill(engine::RoundedRect(
                       {body.x + 3 * u, body.y + body.height * 0.35f, body.width - 6 * u, body.height * 0.65f - 3 * u},
                       4 * u),
                   bottles[i]);
            c.Fill(engine::RoundedRect({cx - bw * 0.18f, shelfY - bh, bw * 0.36f, bh * 0.3f}, 2 * u),
                   Alpha(kGlass, 0.2f));
            c.Fill(engine::RoundedRect({cx - bw * 0.22f, shelfY - bh - 5 * u, bw * 0.44f, 7 * u}, 2 * u),
                   Rgba(0.55f, 0.38f, 0.26f, 0.9f));
        }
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
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    float unused = 0;
    float& stack = owner ? owner->heapStack_ : unused;
    const int seed = owner ? ++owner->heapsDrawn_ : 1;
    const double time = context.time;
    if (firstSeen_ < 0) firstSeen_ = time;

    const VesselShape& s = vessel.shape;
    const float ppu = vessel.PixelsPerUnit(v);
    const float ri = s.radius - s.wall;
    const float surface = vessel.LiquidTop();
    Color colour = fx->startColor;
    if (auto* r = fx->GetComponent<engine::Renderer>()) {
        if (r->material.HasColor("_EmissionColor"))
            colour = r->material.GetColor("_EmissionColor");
        else if (!(r->material.color == Color::White()))
            colour = r->material.color;
    }
    colour.a = std::max(colour.a, 0.85f);
    const auto age = static_cast<float>(time - firstSeen_);
    const float amount = Fullness(*fx);
    Vec3 wp = fx->GetTransform().Position();
    float lx = (wp.x - vessel.base.x) / vessel.scale.x, ly = (wp.y - vessel.base.y) / vessel.scale.y;

    float grow;
    if (fromAbove) {
        // Grains pour from where the heap was dropped, then it lies still.
        float pour = 1.6f;
        grow = Clamp01((age - 0.3f) / 1.2f);
        if (age < pour && fx->IsEmitting()) {
            int n = ParticlesToDraw(ParticleStyle::Powder, std::min(fx->LiveParticles() + 20, 70));
            float floorY = s.wall + stack + 0.02f;
            for (int i = 0; i < n; ++i) {
                ParticleSample p = SampleParticle(ParticleStyle::Powder, i, time, 0.6f, std::max(0.1f, ly - floorY));
                float x = std::clamp(lx + p.offset.x, -ri + 0.02f, ri - 0.02f);
                c.Circle(vessel.Project(v, {x, ly + p.offset.y}), std::max(1.0f, p.size * ppu),
                         Alpha(Mix(colour, Color::White(), 0.15f * Hash01(static_cast<uint32_t>(i))), colour.a));
            }
        }
    } else {
        // A precipitate clouds the liquid, then settles as flakes.
        grow = Clamp01(age / 3.0f);
        if (age < 3.5f && surface > s.wall + 0.02f) {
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
                ParticleSample p = SampleParticle(ParticleStyle::Powder, i, time, 2.5f, surface - s.wall - stack);
                float x = (Hash01(static_cast<uint32_t>(i) * 11u + 4u) * 2 - 1) * (ri - 0.04f) + p.offset.x;
                c.Circle(vessel.Project(v, {x, surface + p.offset.y}), std::max(1.0f, p.size * ppu),
                         Alpha(colour, colour.a * (1 - Clamp01(age / 3.5f))));
            }
        }
    }
    if (amount <= 0.01f || grow <= 0) return;

    // The settled heap: a low mound, wider and higher with more powder.
    float w = ri * (0.35f + 0.45f * amount) * (0.5f + 0.5f * grow);
    float h = (0.025f + 0.07f * amount) * grow;
    float cx = fromAbove ? std::clamp(lx, -ri + w, ri - w) : 0.0f;
    float base = s.wall + stack;
    std::vector<Vec2> mound;
    const int seg = 18;
    mound.push_back(vessel.Project(v, {cx, base}));
    for (int i = 0; i <= seg; ++i) {
        float u = 2 * static_cast<float>(i) / seg - 1;
        float x = cx + w * u;
        float bump = 1 + 0.14f * (Hash01(static_cast<uint32_t>(seed * 97 + i)) - 0.5f);
        float y = std::max(InnerFloor(s, x), base) + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * bump;
        mound.push_back(vessel.Project(v, {x, y}));
    }
    c.FillGradient(mound, Lighter(colour, 0.22f), Darker(colour, 0.22f));
    for (int i = 0; i < 16; ++i) {
        auto k = static_cast<uint32_t>(seed * 131 + i);
        float u = Hash01(k) * 1.6f - 0.8f;
        float y = base + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * Hash01(k + 3u) * 0.8f;
        c.Circle(vessel.Project(v, {cx + w * u, y}), std::max(0.8f, 0.006f * ppu),
                 Hash01(k + 7u) > 0.5f ? Alpha(Lighter(colour, 0.4f), 0.7f) : Alpha(Darker(colour, 0.35f), 0.6f));
    }
    stack += h * 0.55f;
}

void StreamDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* stream = LiveEffect(*this);
    if (!stream || (!stream->IsEmitting() && stream->LiveParticles() <= 0)) {
        started_ = -1; // the next pour falls anew
        return;
    }
    if (started_ < 0) started_ = context.time;
    if (!context.view) return;
    const View& v = *context.view;
    const double time = context.time;
    Color colour = stream->startColor;
    // The colour is on the stream's parts; the main one leads.
    if (auto* main = mainStream.Get()) colour = main->startColor;
    colour.a = std::clamp(0.55f + colour.a * 0.4f, 0.5f, 0.92f);

    VesselDrawable* owner = VesselFor(Owner());
    Vec3 from = stream->GetTransform().Position();
    float landY = from.y - 1.5f;
    if (owner) {
        VesselFrame f = owner->Frame();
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
        float wobble = 0.006f * std::sin(t * 18 + f * 9) * f;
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
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    const double time = context.time;
    const int live = fx->LiveParticles();
    if (live <= 0 && !(style == ParticleStyle::Fire && fx->IsEmitting())) return;
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    const float vs = owner ? vessel.scale.y : 1.0f;
    Vec3 origin = fx->GetTransform().Position();
    const float lifetime = fx->lifetime > 0 ? fx->lifetime : 1.0f;
    float reach = 0.5f;
    bool additive = false;
    switch (style) {
    case ParticleStyle::Gas: reach = 0.9f; break;
    case ParticleStyle::Bubbles:
        if (owner) {
            origin = vessel.base + Vec3{0, vessel.shape.wall * vs, 0};
            reach = std::max(0.15f, vessel.LiquidTop() - vessel.shape.wall);
        }
        break;
    case ParticleStyle::Fire: reach = 0.55f, additive = true; break;
    case ParticleStyle::Explosion:
        origin = origin + Vec3{0, 0.7f * vs, 0};
        reach = 1.2f, additive = true;
        break;
    case ParticleStyle::Fireworks:
        origin = origin + Vec3{0, 1.0f * vs, 0};
        reach = 1.0f, additive = true;
        break;
    case ParticleStyle::Stream:
    case ParticleStyle::Splash:
        if (owner) {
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
    const float ppu = engine::PixelsPerUnit(v, o.depth) * vs;
    auto at = [&](Vec2 off) {
        Projected p = WorldToScreen(v, origin + Vec3{off.x * vs, off.y * vs, 0});
        return Vec2{p.x, p.y};
    };
    const int n = ParticlesToDraw(style, live);
    c.SetBlend(additive ? engine::Blend::Additive : engine::Blend::Normal);
    const bool glows = engine::Quality::SoftGlows();
    if (glows && style == ParticleStyle::Fire && fx->IsEmitting()) c.SoftDot({o.x, o.y}, 0.45f * ppu, Alpha(fx->startColor, 0.35f));
    if (glows && style == ParticleStyle::Explosion) {
        float flash = Fullness(*fx);
        c.SoftDot({o.x, o.y}, (0.5f + 0.7f * flash) * ppu, Rgba(1, 0.85f, 0.55f, 0.6f * flash));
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
                float y = vessel.shape.wall + p.offset.y;
                float half = InnerHalfWidth(vessel.shape, y) - p.size;
                pos = at({std::clamp(p.offset.x, -half, half), p.offset.y});
            }
            c.Ring(pos, r, std::max(1.0f, r * 0.25f), Alpha(Lighter(col, 0.4f), col.a * p.alpha));
            c.Circle({pos.x - r * 0.35f, pos.y - r * 0.35f}, std::max(0.8f, r * 0.25f), Rgba(1, 1, 1, 0.8f * p.alpha));
            break;
        }
        case ParticleStyle::Fire: {
            Color hot = p.life < 0.25f ? Mix(Rgba(1, 0.95f, 0.7f, 1), col, p.life / 0.25f)
                                       : Mix(col, Rgba(0.7f, 0.1f, 0.05f, 1), (p.life - 0.25f) / 0.75f);
            c.SoftDot(pos, r * 1.7f, Alpha(hot, col.a * p.alpha * 0.8f));
            break;
        }
        case ParticleStyle::Explosion: {
            Color hot = Mix(Mix(Rgba(1, 1, 0.8f, 1), col, Clamp01(p.life * 2)), Rgba(0.5f, 0.1f, 0.05f, 1),
                            Clamp01(p.life * 2 - 1));
            c.SoftDot(pos, r * 1.8f, Alpha(hot, col.a * p.alpha));
            break;
        }
        case ParticleStyle::Fireworks: {
            Color spark = Mix(col, palette[i % 4], 0.55f);
            ParticleSample prev = SampleParticle(style, i, time - 0.07 * lifetime, lifetime, reach);
            if (prev.life < p.life) c.Line(at(prev.offset), pos, std::max(1.0f, r * 0.6f), Alpha(spark, 0.5f * p.alpha));
            c.SoftDot(pos, r * 2.5f, Alpha(spark, p.alpha));
            c.Circle(pos, std::max(0.8f, r * 0.5f), Rgba(1, 1, 1, p.alpha));
            break;
        }
        case ParticleStyle::Stream:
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

} // namespace lab::draw

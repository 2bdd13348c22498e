// The particle effects: bubbles, gas, fire, smoke, sparks and explosions.
#include "engine/Accessibility.h"
#include "engine/Quality.h"
#include "lab/draw/DrawCommon.h"

#include <algorithm>
#include <cmath>

namespace lab::draw {

namespace {

// How each style's particles look wherever they are: how far they travel
// (vessel units) and whether their light adds up. The vessel then seats
// them (EffectDrawable::Draw).
struct StyleLook {
    ParticleStyle style;
    float reach;
    bool additive;
};
constexpr StyleLook kLooks[] = {
    {ParticleStyle::Gas, 0.9f, false},      {ParticleStyle::Bubbles, 0.5f, false},
    {ParticleStyle::Fire, 0.55f, true},     {ParticleStyle::Explosion, 0.5f, false},
    {ParticleStyle::Fireworks, 1.0f, true}, {ParticleStyle::Powder, 0.5f, false},
    {ParticleStyle::Stream, 0.5f, false},   {ParticleStyle::Splash, 0.5f, false},
    {ParticleStyle::Sparkle, 0.5f, true},
};

const StyleLook& LookOf(ParticleStyle style) {
    for (const auto& look : kLooks)
        if (look.style == style) return look;
    return kLooks[0];
}

} // namespace

void EffectDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    // Less motion: the particles drift at a little over half their speed.
    const double time = context.time * (engine::Accessibility::ReducedMotion() ? kCalmerPace : 1.0);
    const int live = fx->LiveParticles();
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    const float vs = owner ? vessel.scale.y : 1.0f;
    Vec3 origin = fx->GetTransform().Position();
    if (style == ParticleStyle::Explosion) {
        // A burst: drawn from the moment it went off, not from a live count.
        if (owner) origin = vessel.base + Vec3{0, vessel.shape.height * 0.6f * vs, 0};
        DrawExplosion(c, v, *fx, origin, vs);
        return;
    }
    if (live <= 0 && !(style == ParticleStyle::Fire && fx->IsEmitting())) return;
    if (style == ParticleStyle::Gas && heavy && owner) {
        DrawHeavyGas(c, v, *fx, vessel, time);
        return;
    }
    const float lifetime = fx->lifetime > 0 ? fx->lifetime : 1.0f;
    {
        // Seated effects stand where their substance is; a heap that has
        // burnt away leaves them where they last were.
        Vec3 at = origin;
        bool seated = false;
        if (seat == FlameSeat::Heap) {
            if (auto* heap = seatHeap.Get()) seated = heap->FlamePoint(at);
        } else if (seat != FlameSeat::Own && owner) {
            float y = seat == FlameSeat::Surface ? vessel.LiquidTop() : vessel.shape.height;
            at = vessel.base + Vec3{0, y * vs, 0};
            seated = true;
        }
        if (seated) {
            lastSeat_ = at;
            hasLastSeat_ = true;
        }
        if (seat != FlameSeat::Own && hasLastSeat_) origin = lastSeat_;
    }
    const StyleLook& look = LookOf(style);
    float reach = look.reach;
    float flameScale = 1;
    bool additive = look.additive;
    // Where the vessel puts the effect, and the flame of a lump.
    switch (style) {
    case ParticleStyle::Gas: break;
    case ParticleStyle::Bubbles:
        if (owner) {
            origin = vessel.base + Vec3{0, vessel.shape.wall * vs, 0};
            reach = std::max(0.15f, vessel.LiquidTop() - vessel.shape.wall);
        }
        break;
    case ParticleStyle::Fire:
        // A lump burns with a small flame of its own, not a bonfire.
        if (seat == FlameSeat::Heap) reach = 0.3f, flameScale = glare > 0 ? 0.8f : 0.5f;
        // Small and not glaring, its tongues are painted over one another
        // rather than added up, so it stays yellow-orange and does not burn white.
        if (seat == FlameSeat::Heap && glare <= 0) additive = false;
        break;
    case ParticleStyle::Explosion: break;
    case ParticleStyle::Fireworks: origin = origin + Vec3{0, 1.0f * vs, 0}; break;
    case ParticleStyle::Stream:
    case ParticleStyle::Splash:
        if (owner) {
            float land = vessel.base.y + vessel.LiquidTop() * vs;
            if (style == ParticleStyle::Splash) origin.y = land;
            reach = std::max(0.05f, (origin.y - land) / vs);
        }
        break;
    case ParticleStyle::Powder: return; // heaps draw themselves
    case ParticleStyle::Sparkle: break;
    }
    Projected o = WorldToScreen(v, origin);
    if (!o.inFront) return;
    const float ppu = engine::PixelsPerUnit(v, o.depth) * vs * flameScale;
    auto at = [&](Vec2 off) {
        Projected p = WorldToScreen(v, origin + Vec3{off.x * vs * flameScale, off.y * vs * flameScale, 0});
        return Vec2{p.x, p.y};
    };
    const int n = ParticlesToDraw(style, live);
    c.SetBlend(additive ? engine::Blend::Additive : engine::Blend::Normal);
    const bool glows = engine::Quality::SoftGlows(); // the lowest quality draws no soft glows
    const float burning = style == ParticleStyle::Fire ? Fullness(*fx) : 0.0f;
    if (style == ParticleStyle::Fire && smoke.a > 0 && burning > 0) {
        // Smoke of the burning: the colour of what it makes, rising and spreading.
        c.SetBlend(engine::Blend::Normal);
        for (int i = 0; i < 26; ++i) {
            auto u = static_cast<uint32_t>(i);
            float life = static_cast<float>(std::fmod(time * 0.45 + Hash01(u * 7u + 5u), 1.0));
            float x = (Hash01(u * 3u + 1u) - 0.5f) * (0.1f + 0.5f * life) +
                      std::sin(static_cast<float>(time) + static_cast<float>(i)) * 0.05f * life;
            c.SoftDot(at({x, 0.15f + 1.1f * life}), (0.05f + 0.22f * life) * ppu,
                      Alpha(smoke, smoke.a * 0.5f * burning * std::sin(kPi * life)));
        }
        c.SetBlend(engine::Blend::Additive);
    }
    if (glows && style == ParticleStyle::Fire && fx->IsEmitting())
        c.SoftDot({o.x, o.y}, 0.45f * ppu, Alpha(fx->startColor, 0.35f));
    if (glows && style == ParticleStyle::Fire && glare > 0 && burning > 0) {
        // Too bright to look at: a white core and light thrown all round.
        const float flicker =
            0.85f + 0.15f * std::sin(static_cast<float>(time) * 31) * std::sin(static_cast<float>(time) * 17);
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
            if (glare > 0) hot = Mix(hot, Rgba(1, 1, 1, 1), glare * 0.85f);
            const float body = additive ? 0.8f : 0.55f;
            c.SoftDot(pos, r * 1.7f, Alpha(hot, col.a * p.alpha * body));
            break;
        }
        case ParticleStyle::Explosion: break;
        case ParticleStyle::Fireworks: {
            Color spark = Mix(col, palette[i % 4], 0.55f);
            ParticleSample prev = SampleParticle(style, i, time - 0.07 * lifetime, lifetime, reach);
            if (prev.life < p.life)
                c.Line(at(prev.offset), pos, std::max(1.0f, r * 0.6f), Alpha(spark, 0.5f * p.alpha));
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
            float a = Hash01(u * 5u + 3u) * 2 * kPi;
            float d = (0.15f + 0.45f * Hash01(u * 11u + 1u)) * (0.4f + 0.6f * age);
            Vec2 p{centre.x + std::cos(a) * d * ppu, centre.y + (std::sin(a) * d * 0.6f - 0.35f * age) * ppu};
            c.SoftDot(p, (0.12f + 0.25f * age) * ppu, Rgba(0.45f, 0.44f, 0.43f, 0.3f * (1 - age) * Clamp01(t * 8)));
        }
    }
    c.SetBlend(engine::Blend::Additive);
    const bool calm = engine::Accessibility::ReducedMotion();
    // The flash: white at once, gone in about a tenth of a second; the room
    // lights up with it. Less motion keeps the room as it is.
    if (t < kFlash && !calm) {
        const float f = 1 - t / kFlash;
        c.Fill({{0, 0}, {c.Width(), 0}, {c.Width(), c.Height()}, {0, c.Height()}},
               Rgba(1, 0.95f, 0.85f, 0.35f * f * f));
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
        const float out = 1 - (1 - f) * (1 - f);
        const float radius = (0.2f + 1.4f * out) * ppu;
        const float width = std::max(2.0f, (0.12f * (1 - f) + 0.015f) * ppu);
        const Color edge = Rgba(1, 0.95f, 0.85f, 0.85f * (1 - f)), clear = Alpha(edge, 0);
        // Two soft bands meeting at the crest, a little flattened by the view.
        const int seg = 64;
        auto point = [&](int i, float r) {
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
        for (int i = 0, sparks = calm ? 14 : 40; i < sparks; ++i) {
            auto u = static_cast<uint32_t>(i);
            float a = Hash01(u * 3u + 11u) * 2 * kPi;
            float d = (0.4f + 0.9f * Hash01(u * 5u + 23u)) * out;
            Vec2 p{centre.x + std::cos(a) * d * ppu, centre.y + (std::sin(a) * d * 0.7f + 0.4f * life * life) * ppu};
            const Color spark = Alpha(Mix(Rgba(1, 1, 0.8f, 1), tint, life), std::pow(1 - life, 1.2f));
            c.SoftDot(p, std::max(3.0f, 0.07f * (1 - life) * ppu), spark);
            c.Circle(p, std::max(1.0f, 0.012f * ppu), Alpha(Rgba(1, 1, 0.9f, 1), spark.a));
        }
    }
    c.SetBlend(engine::Blend::Normal);
}

void EffectDrawable::DrawHeavyGas(Canvas& c, const View& v, const engine::ParticleEffect& fx, const VesselFrame& vessel,
                                  double time) {
    // Heavier than air: the gas lies in the glass from the liquid (or the
    // floor) up, brims over the rim and runs down the outside to the bench.
    const VesselShape& s = vessel.shape;
    const float ppu = vessel.PixelsPerUnit(v);
    const float amount = Fullness(fx);
    const float lifetime = fx.lifetime > 0 ? fx.lifetime : 1.0f;
    const float floorY = vessel.LiquidTop();
    const float fillTop = floorY + (s.height - floorY) * std::min(1.0f, 0.35f + 0.7f * amount);
    // The pool's body, even from the floor up, fading towards its top.
    {
        const Color body = ParticleColor(fx, 0.5f);
        const float top = std::min(fillTop, s.height - s.lip);
        const int rows = 6;
        for (int k = 0; k < rows; ++k) {
            float y0 = floorY + (top - floorY) * static_cast<float>(k) / rows;
            float y1 = floorY + (top - floorY) * static_cast<float>(k + 1) / rows;
            float h0 = std::max(0.0f, InnerHalfWidth(s, std::max(y0, s.wall + 1e-3f)));
            float h1 = std::max(0.0f, InnerHalfWidth(s, y1));
            // Denser than the air it lies in: it reads more solid than a rising cloud.
            float a0 = std::min(1.0f, 1.6f * body.a) * amount * (1 - 0.6f * static_cast<float>(k) / rows);
            float a1 = std::min(1.0f, 1.6f * body.a) * amount * (1 - 0.6f * static_cast<float>(k + 1) / rows);
            c.FillQuad(vessel.Project(v, {-h1, y1}), vessel.Project(v, {h1, y1}), vessel.Project(v, {h0, y0}),
                       vessel.Project(v, {-h0, y0}), Alpha(body, a1), Alpha(body, a1), Alpha(body, a0),
                       Alpha(body, a0));
        }
    }
    const int n = ParticlesToDraw(ParticleStyle::Gas, fx.LiveParticles());
    for (int i = 0; i < n; ++i) {
        auto u = static_cast<uint32_t>(i);
        const float life = static_cast<float>(std::fmod(time / (lifetime * 1.6f) + Hash01(u * 7919u + 1u), 1.0));
        const Color col = ParticleColor(fx, life);
        Vec2 local;
        float size;
        if (i % 3 != 0 || amount < 0.5f) {
            // The pool inside, slowly churning.
            float y = floorY + (fillTop - floorY) * Hash01(u * 13u + 5u);
            float half = std::max(0.02f, InnerHalfWidth(s, std::min(y, s.height - s.lip)) - 0.05f);
            float x = (Hash01(u * 3u + 2u) * 2 - 1) * half +
                      std::sin(static_cast<float>(time) * 0.8f + static_cast<float>(i)) * 0.03f;
            local = {x, y};
            size = 0.09f + 0.06f * Hash01(u + 9u);
        } else {
            // The overflow: over the lip, then down the wall, spreading at the foot.
            const float side = (i / 3) % 2 ? 1.0f : -1.0f;
            const float rim = s.radius + s.lip;
            const float drop = s.height + kBenchBelow;
            float x = rim + 0.04f + 0.18f * life * life + 0.06f * Hash01(u + 3u);
            float y = s.height + 0.03f - drop * std::min(1.0f, life * 1.25f);
            if (life > 0.8f) x += (life - 0.8f) * 2.5f * (0.3f + Hash01(u + 17u));
            local = {side * x, std::max(-kBenchBelow + 0.03f, y)};
            size = 0.07f + 0.1f * life;
        }
        const float alpha = std::min(1.0f, col.a * 0.75f * std::sin(kPi * life) * (0.4f + 0.6f * amount));
        c.SoftDot(vessel.Project(v, local), size * ppu * 1.4f, Alpha(col, alpha));
    }
}

} // namespace lab::draw

// Powder heaps in the vessel.
#include "lab/draw/DrawCommon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lab::draw {

// Draws a solid in the vessel in one of three forms: a bead skating on the liquid, a layer over
// the floor, or a mound of powder. Draw takes the age from its first drawn frame and the amount
// from the effect's live particles, and sizes the solid from them. Heaps in one vessel share its
// stack height and draw count, so a mound stands on those drawn before it and drawing order
// matters. Each form stores a flame point, which FlamePoint hands to an effect seated on the heap.
void HeapDrawable::Draw(Canvas& c, const DrawContext& context) {
    auto* fx = LiveEffect(*this);
    if (!context.view || !fx) return;
    const View& v = *context.view;
    VesselDrawable* owner = VesselFor(Owner());
    const VesselFrame vessel = owner ? owner->Frame() : VesselFrame{};
    float unused = 0;
    // Without a vessel the stack is a throwaway local, so the code below can read and raise it
    // without a test.
    float& stack = owner ? owner->heapStack_ : unused;
    // The draw count seeds the bumps, specks and darting, so a heap keeps its look between frames
    // only while it gets the same number.
    const int seed = owner ? ++owner->heapsDrawn_ : 1;
    const double time = context.time;
    if (firstSeen_ < 0) firstSeen_ = time;

    const VesselShape& s = vessel.shape;
    const float ppu = vessel.PixelsPerUnit(v);
    const float ri = s.radius - s.wall;
    const float surface = vessel.LiquidTop();
    Color colour = fx->startColor;
    // An emission colour wins, then a material colour other than white; plain white counts as
    // unset and leaves the effect's start colour.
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
    // World position turned back into vessel units, the inverse of the scaling used for
    // flamePoint_ below.
    float lx = (wp.x - vessel.base.x) / vessel.scale.x, ly = (wp.y - vessel.base.y) / vessel.scale.y;

    float grow;
    if (fromAbove) {
        // Grains pour from where the heap was dropped, then it lies still.
        float pour = 1.6f;
        // The mound waits 0.3 s for the first grains and is full at 1.5 s, just before the pour
        // ends at 1.6 s; at 0.9 s it is half grown.
        grow = Clamp01((age - 0.3f) / 1.2f);
        if (age < pour && fx->IsEmitting()) {
            int n = ParticlesToDraw(ParticleStyle::Powder, std::min(fx->LiveParticles() + 20, 70));
            // Grains fall to the top of the heaps already stacked, not to the glass floor.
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
            // The cloud thins as the layer grows: with a full amount it starts at 0.45 and is down
            // to 0.225 at 1.75 s.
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
                ParticleSample p = SampleParticle(ParticleStyle::Powder, i, time, 2.5f, surface - s.wall);
                float x = (Hash01(static_cast<uint32_t>(i) * 11u + 4u) * 2 - 1) * (ri - 0.04f) + p.offset.x;
                c.Circle(vessel.Project(v, {x, surface + p.offset.y}), std::max(1.0f, p.size * ppu),
                         Alpha(colour, colour.a * (1 - Clamp01(age / 3.5f))));
            }
        }
    }
    // Cleared on each drawn frame and set again only by a form that is really drawn. With nothing
    // to show it stays false, and a seated effect keeps its last place.
    hasFlamePoint_ = false;
    if (amount <= 0.01f || grow <= 0) return;

    if (darting && vessel.liquid && surface > s.wall + 0.03f) {
        // Afloat on its own gas: a molten bead skating over the surface, a
        // wake behind it and fizz around it, smaller as it is used up.
        const float room = std::max(0.05f, InnerHalfWidth(s, surface) - 0.09f);
        const float x = room * DartAcross(time, seed);
        // Where the bead will be 0.05 s from now, which gives the wake its direction and length.
        const float ahead = room * DartAcross(time + 0.05, seed);
        const float r = 0.025f + 0.035f * amount;
        const Vec2 at = vessel.Project(v, {x, surface + r * 0.35f});
        for (int k = 1; k <= 3; ++k) {
            // Rings trail at 4, 8 and 12 times that step: if the bead moves 0.01 in 0.05 s, they
            // lie 0.04, 0.08 and 0.12 behind it. They close up under it as it slows to turn.
            float back = x - (ahead - x) * 4.0f * static_cast<float>(k);
            back = std::clamp(back, -room, room);
            const float wr = (0.04f + 0.035f * static_cast<float>(k)) * ppu;
            c.Ellipse(vessel.Project(v, {back, surface}), wr, wr * 0.22f, Rgba(1, 1, 1, 0.22f / static_cast<float>(k)));
        }
        for (int i = 0; i < 14; ++i) {
            float life = static_cast<float>(std::fmod(time * 2.6 + Hash01(static_cast<uint32_t>(seed * 31 + i)), 1.0));
            float dx = (Hash01(static_cast<uint32_t>(seed * 17 + i)) - 0.5f) * 0.16f;
            c.Circle(vessel.Project(v, {x + dx * (0.5f + life), surface + 0.02f + 0.12f * life}),
                     std::max(1.0f, (0.006f + 0.006f * life) * ppu), Rgba(1, 1, 1, 0.6f * (1 - life)));
        }
        c.Circle(at, r * ppu, Lighter(colour, 0.1f));
        c.Circle({at.x - r * ppu * 0.3f, at.y - r * ppu * 0.35f}, r * ppu * 0.35f, Rgba(1, 1, 1, 0.75f));
        flamePoint_ = vessel.base + Vec3{x * vessel.scale.x, (surface + r) * vessel.scale.y, 0};
        hasFlamePoint_ = true;
        // Leaves the stack alone, since a floating bead takes no room on the floor.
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
            float floorY = std::max(InnerFloor(s, x), s.wall);
            float ripple = 1 + 0.12f * std::sin(static_cast<float>(i) * 1.7f + static_cast<float>(seed));
            // The top is nearly level, so where the glass floor curves up above it the layer thins
            // to nothing instead of poking through.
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
        // The flame stands at the middle of the layer's top. This form does not raise the stack
        // either.
        flamePoint_ = vessel.base + Vec3{0, (s.wall + h) * vessel.scale.y, 0};
        hasFlamePoint_ = true;
        return;
    }

    // The settled heap: a low mound, wider and higher with more powder.
    float w = ri * (0.35f + 0.45f * amount) * (0.5f + 0.5f * grow);
    float h = (0.025f + 0.07f * amount) * grow;
    // At full amount and growth w is 0.8 * ri, its largest, so the lower bound stays below the
    // upper one, as std::clamp requires, and the mound keeps inside the walls.
    float cx = fromAbove ? std::clamp(lx, -ri + w, ri - w) : 0.0f;
    float base = s.wall + stack;
    std::vector<Vec2> mound;
    const int seg = 18;
    // The outline starts at the middle of the base, then runs over the top from the left edge to
    // the right.
    mound.push_back(vessel.Project(v, {cx, base}));
    for (int i = 0; i <= seg; ++i) {
        float u = 2 * static_cast<float>(i) / seg - 1;
        float x = cx + w * u;
        float bump = 1 + 0.14f * (Hash01(static_cast<uint32_t>(seed * 97 + i)) - 0.5f);
        // The profile is highest at u = 0 and meets the base at u = -1 and 1; halfway out it is
        // still about 0.82 of h. The inner max keeps a negative base out of pow, which would give
        // NaN.
        float y = std::max(InnerFloor(s, x), base) + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * bump;
        mound.push_back(vessel.Project(v, {x, y}));
    }
    c.FillGradient(mound, Lighter(colour, 0.22f), Darker(colour, 0.22f));
    for (int i = 0; i < 16; ++i) {
        auto k = static_cast<uint32_t>(seed * 131 + i);
        float u = Hash01(k) * 1.6f - 0.8f;
        // Specks reach at most 0.8 of the profile, while the bumps lower it to no less than 0.93,
        // so they stay within the mound.
        float y = base + h * std::pow(std::max(0.0f, 1 - u * u), 0.7f) * Hash01(k + 3u) * 0.8f;
        c.Circle(vessel.Project(v, {cx + w * u, y}), std::max(0.8f, 0.006f * ppu),
                 Hash01(k + 7u) > 0.5f ? Alpha(Lighter(colour, 0.4f), 0.7f) : Alpha(Darker(colour, 0.35f), 0.6f));
    }
    flamePoint_ = vessel.base + Vec3{cx * vessel.scale.x, (base + h) * vessel.scale.y, 0};
    hasFlamePoint_ = true;
    // Just over half the height is added, so the next mound sinks into this one's crown instead of
    // balancing on its peak.
    stack += h * 0.55f;
}

// Answers from the last Draw. When it returns false, out is untouched, so the caller's own
// position survives.
bool HeapDrawable::FlamePoint(engine::Vec3& out) const {
    if (hasFlamePoint_) out = flamePoint_;
    return hasFlamePoint_;
}

float HeapDrawable::DartAcross(double time, int seed) {
    // Two incommensurate swings: it darts back and forth and never repeats.
    const auto t = static_cast<float>(time);
    const auto k = static_cast<float>(seed);
    return std::clamp(0.65f * std::sin(t * 2.3f + k * 1.7f) + 0.35f * std::sin(t * 5.9f + k * 0.6f), -1.0f, 1.0f);
}

} // namespace lab::draw
